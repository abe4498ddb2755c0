#pragma once
// The car screens' world: the lobby tests' frame over a whole generated data
// tree (cars, parts files, car sprites and palette sets, the text table, the
// lobby bitmaps), the title manager wired as the running client wires it,
// and its lobby connection on a loopback wire, so a test reads the exact
// requests and feeds the lobby's answers through the title manager.
#include "LobbyTestEnv.h"
#include "LobbyWire.h"

#include "client/net/LobbyProtocol.h"
#include "engine/graphics/KPaletteSet.h"
#include "engine/graphics/KSprite.h"
#include "engine/info/KInfoDatabase.h"
#include "lobbyui/CMessageBox.h"
#include "tests/fixtures/DataTree.h"

#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace lobbytest {

class CarScreensTest : public LobbyTest {
protected:
    static void SetUpTestSuite() {
        char tmpl[] = PD_BINARY_DIR "/ct.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        treeDir() = tmpl;
        ASSERT_TRUE(fixtures::WriteDataTree(treeDir()));
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(treeDir()); }
    static std::string& treeDir() {
        static std::string dir;
        return dir;
    }

    void SetUp() override {
        LobbyTest::SetUp();
        const std::string data = treeDir() + "/data";
        manager.resources->SetBaseDir(data.c_str());
        ASSERT_TRUE(manager.strings->Load(data + "/local/austr/info/stringtable.dat"));
        ASSERT_TRUE(manager.info->LoadCarInfo(carInfoFile.c_str(), manager.resources.get()));
        MakeFrame();
        TitleServices s = manager.TitleServicesOf();
        s.frame = frame.get();
        title().SetServices(s);
        ASSERT_TRUE(title().Init(nullptr, nullptr));
        wire.emplace(*manager.network);
        own().level = 1;
        own().money = 100000;
    }
    void TearDown() override {
        wire.reset();
        LobbyTest::TearDown();
    }

    CTitleManager& title() { return *manager.title; }
    PlayerInfo& own() { return *manager.title->ownInfo; }
    KInfoDatabase& info() { return *manager.info; }
    std::string Text(const char* key) { return manager.strings->GetString(key); }

    // The owned cars, in order, with their colours; the current car is the
    // owned car of index current (-1: the current id names no owned car).
    void Own(std::initializer_list<std::pair<u16, u8>> cars, int current) {
        title().ClearOwnedCars();
        int i = 0;
        for (auto [id, colour] : cars) {
            KCarInfo& car = title().ownedCars[i++];
            car = *info().FindCar(id);
            car.classColour = static_cast<u8>((car.classColour & 0xF0) | colour);
        }
        title().ownedCarCount = i;
        if (current >= 0) own().car = title().ownedCars[current];
        own().currentCarId = current >= 0 ? title().ownedCars[current].carId : 999;
    }
    // The part of the car's parts file into the owned car's next free slot.
    void GivePart(int owned, u8 partId, bool equipped) {
        KCarInfo& car = title().ownedCars[owned];
        info().ResetParts();
        ASSERT_TRUE(info().LoadPartInfo((std::string(car.spriteFile, std::strlen(car.spriteFile) - 4) + ".cri").c_str()));
        for (KPartInfo& p : car.parts)
            if (p.partId == 255) {
                p = *info().FindPart(partId);
                p.flags = static_cast<u8>((p.flags & ~0x40) | (equipped ? 0x40 : 0));
                return;
            }
    }

    // A complete click at a point of the window (the clock moves on, so two
    // clicks never make a double click).
    void ClickOn(plat::ui::Window& w, plat::Point at = {6, 6}) {
        clock.Advance(1000);
        plat::ui::TheDesktop().Click(w.ClientToScreen(at));
        Pump();
    }
    // A click that may open a modal box, which is answered with the command
    // (IDOK, IDCANCEL); the box's text is kept in modalTexts.
    void ClickAnswering(plat::ui::Window& w, int command) {
        clock.Advance(1000);
        plat::MainLoop().Post([this, command] {
            // The frame's own (modeless) box is not a question.
            auto* box = dynamic_cast<CMessageBox*>(plat::ui::TheDesktop().GetActiveWindow());
            if (!box || box == &Box()) return;
            modalTexts.push_back(box->GetText());
            box->SendCommand(command);
        });
        plat::ui::TheDesktop().Click(w.ClientToScreen({6, 6}));
        Pump();
    }
    // A lobby message through the title manager's dispatch.
    void Receive(LobbyMessage type, std::initializer_list<u8> payload) {
        const std::vector<u8> bytes(payload);
        title().OnPacket(static_cast<u8>(type), bytes.data(), static_cast<u32>(bytes.size()));
        Pump();
    }
    // The next request on the wire: type, then payload.
    std::vector<u8> Sent() { return wire->Next(); }
    bool NothingSent() { return wire->Quiet(); }
    // The frame's one modeless box: its text while it shows, else "".
    std::string Notice() { return Box().IsWindowVisible() ? Box().GetText() : std::string(); }

    // The car information the test runs with, in the tree's info directory.
    std::string carInfoFile = "CarInfo.cri";
    std::optional<Wire> wire;
    std::vector<std::string> modalTexts;
};

}  // namespace lobbytest
