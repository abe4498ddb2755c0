#pragma once
// The shops' and their popups' tests: the lobby test world with the own
// record, the lobby connection read back on the wire, the modal boxes
// answered as a player answers them, the trace read back, and pictures of
// the composed frame saved in the build tree (build/lobby-shops/).
#include "LobbyTestEnv.h"
#include "LobbyWire.h"

#include "client/registries/CEmoticonCache.h"
#include "client/title/CTitleManager.h"
#include "engine/graphics/KSprite.h"
#include "engine/info/KInfoDatabase.h"
#include "engine/resources/KResourceManager.h"
#include "tests/fixtures/DataTree.h"
#include "lobbyui/CMessageBox.h"
#include "platform/Bitmap.h"
#include "platform/Env.h"
#include "platform/Files.h"
#include "platform/Trace.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Window.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lobbytest {

class ShopTest : public LobbyTest {
protected:
    void SetUp() override {
        LobbyTest::SetUp();
        title = manager.title.get();
        title->ownInfo = new PlayerInfo;  // the title manager owns its own record
        PlayerInfo& own = *title->ownInfo;
        std::snprintf(own.nickname, sizeof own.nickname, "%s", "tester");
        own.level = 3;
        own.money = 1000;
        for (u8& item : own.items) item = 255;
        for (s16& e : own.emoticons) e = -1;
    }
    void TearDown() override {
        frame.reset();
        if (title) title->lobbySprite = nullptr;
        cache.reset();
        lobbySprite.reset();
        if (tracing_) {
            plat::trace::Close();
            unsetenv("PDROME_TRACE");
            plat::env::Reload();
        }
        LobbyTest::TearDown();
    }

    // A test's own change to the written tree, before anything is loaded.
    virtual void ChangeDataTree(const std::string& /*dataRoot*/) {}
    // The generated data tree as the game's data (its title bitmaps, info
    // files, sprite archives and emoticon pictures), the lobby archive and an
    // emoticon cache over it; the test's own texts stay.
    void LoadGameData() {
        const std::string game = base + "/game";
        ASSERT_TRUE(fixtures::WriteDataTree(game));
        ChangeDataTree(game + "/data/local/austr");
        const std::string data = game + "/data";
        manager.resources->SetBaseDir(data.c_str());
        KInfoDatabase& info = *manager.info;
        ASSERT_TRUE(info.LoadCarInfo("CarInfo.cri", manager.resources.get()));
        ASSERT_TRUE(info.LoadItemInfo("ItemInfo.cri"));
        ASSERT_TRUE(info.LoadEmoticonInfo("EmotInfo.cre"));
        lobbySprite.reset(manager.resources->LoadSprite("lobby.nri", 0));
        title->lobbySprite = lobbySprite.get();
        KResourceManager* res = manager.resources.get();
        cache = std::make_unique<CEmoticonCache>(
            EmoticonLoader{[res](const char* name, bool quiet, bool* boxShown) {
                return res->LoadEmoticonSprite(name, 0, quiet, boxShown);
            },
                           [](KSprite* image) { delete image; }});
        emoticonCache = cache.get();
    }
    // An owned emoticon as the emoticon list gives it: the info record with
    // its worn slot (255 none).
    void Own(u16 id, u8 worn = 255) {
        const KEmoticonInfo* known = manager.info->FindEmoticon(id);
        ASSERT_NE(known, nullptr) << id;
        for (KEmoticonInfo& e : title->ownedEmoticons)
            if (e.emoticonId == 65535) {
                e = *known;
                e.wornSlot = worn;
                ++title->ownedEmoticonCount;
                if (worn < 10) title->ownInfo->emoticons[worn] = static_cast<s16>(id);
                return;
            }
    }

    plat::ui::Desktop& Desk() { return plat::ui::TheDesktop(); }
    // A click as the player clicks: on the window's point (client coordinates).
    void ClickOn(const plat::ui::Window& w, plat::Point p = {8, 8}) {
        clock.Advance(1000);  // never a double click
        Desk().Click(w.ClientToScreen(p));
        Pump();
    }
    void Type(std::string_view text) {
        Desk().TextInput(text);
        Pump();
    }

    // Once a modal dialog of that class runs, act on it (as the player does).
    template <class Dialog>
    void WhenModal(std::function<void(Dialog&)> act, int tries = 1000) {
        plat::MainLoop().Post([this, act, tries] {
            auto* d = dynamic_cast<Dialog*>(Desk().GetActiveWindow());
            if (!d || !d->IsModalRunning()) {
                ASSERT_GT(tries, 0) << "no modal dialog came";
                WhenModal<Dialog>(act, tries - 1);
                return;
            }
            act(*d);
        });
    }
    // The next modal box is answered with the command given; its text is
    // kept in boxTexts.
    void AnswerNextBox(int command) {
        WhenModal<CMessageBox>([this, command](CMessageBox& box) {
            boxTexts.push_back(box.GetText());
            box.SendCommand(command);
        });
    }

    // The frame's modeless box: its text while it is shown, else "".
    std::string Notice() {
        return frame->IsMessageBoxShown() ? std::string(Box().GetText()) : std::string();
    }
    void DismissNotice() {
        if (frame->IsMessageBoxShown()) Box().SendCommand(plat::ui::IDOK);
        Pump();
    }

    void StartTrace() {
        tracePath_ = titleDir + "/trace.txt";
        setenv("PDROME_TRACE", tracePath_.c_str(), 1);
        plat::env::Reload();
        tracing_ = true;
    }
    std::string Traced() {
        plat::trace::Close();
        std::string text;
        plat::ReadWholeFile(tracePath_, text);
        return text;
    }

    // The composed frame as the player sees it, in build/lobby-shops/.
    void SavePicture(const std::string& name) {
        Pump();
        const std::string dir = std::string(PD_BINARY_DIR) + "/lobby-shops";
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(plat::SaveBmp24(dir + "/" + name, plat::ui::TheCompositor().Compose()));
    }

    std::vector<u8> Bytes(std::initializer_list<int> v) {
        std::vector<u8> out;
        for (int b : v) out.push_back(static_cast<u8>(b));
        return out;
    }

    CTitleManager* title = nullptr;
    std::vector<std::string> boxTexts;
    std::unique_ptr<KSprite> lobbySprite;
    std::unique_ptr<CEmoticonCache> cache;

private:
    bool tracing_ = false;
    std::string tracePath_;
};

}  // namespace lobbytest
