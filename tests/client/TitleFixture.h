/*
 * Runs the title manager's handlers without a window, a network or devices. SetUp writes the tree,
 * loads the tables from it, hands the fakes over as TitleServices and calls Init. A test can then
 * call the title manager or feed it messages through Deliver, steer the answers with flags such as
 * lobbyUp, boxShown and answerYes, and read what happened from TakeLog. The box answerer is set
 * for the length of one test and taken out in TearDown.
 */
#pragma once
// A title manager over recording fakes of the frame, the lobby requests and
// the views of the screens, and a client manager built without devices as
// its session, with a small data tree of its own (text table, cars and their
// parts files, emoticon sets, map list) under the test's temporary directory.
// Every call a fake gets goes into one log, so a test sees the order of what
// the handlers did. No global is set.
#include "client/manager/CClientManager.h"
#include "client/registries/CEmoticonCache.h"
#include "client/title/CTitleManager.h"
#include "tests/client/FakeViews.h"
#include "engine/info/KInfoDatabase.h"
#include "engine/resources/KResourceManager.h"
#include "engine/text/KStringTable.h"
#include "platform/MessageBox.h"
#include "tests/fixtures/EngineData.h"
#include "tests/fixtures/FileWrite.h"
#include "tests/fixtures/LobbyMessages.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace titletest {

// Stands in for the main window. Page changes, time-outs, boxes and closing are logged; the UI
// timer calls and the plain queries leave no entry, so they don't disturb a comparison of the log.
class FakeFrame : public IMainFrame {
public:
    explicit FakeFrame(Log& log) : log_(log) {}
    bool StartUITimer() override { return true; }
    void StopUITimer() override {}
    Page CurrentPage() const override { return static_cast<Page>(page); }
    // Stores the page for CurrentPage as well as logging it. A test that assigns the page field
    // directly sets the starting page without an entry.
    void SetPage(Page p) override {
        page = ToInt(p);
        log_.push_back("page " + std::to_string(page));
    }
    bool StartLoginTimeout() override {
        log_.push_back("start-timeout");
        return true;
    }
    void StopLoginTimeout() override { log_.push_back("stop-timeout"); }
    bool IsMessageBoxShown() const override { return boxShown; }
    // Only logs: boxShown stays as it is, so a test that needs a box on screen sets that field
    // itself. The entry starts with the kind as a number, directly behind "cmb".
    void ShowMessageBox(const char* text, MessageBoxKind kind) override {
        log_.push_back("cmb" + std::to_string(ToInt(kind)) + " " + text);
    }
    bool RunModalBox(const char* text) override {
        log_.push_back(std::string("modal ") + text);
        return true;
    }
    // Closing reports true from here on, so code that asks after a close sees the state change as
    // well as the log entry.
    void Close() override {
        log_.push_back("close");
        closing = true;
    }
    bool Closing() const override { return closing; }

    u32 page = 0;  // the page number
    bool boxShown = false;
    bool closing = false;  // Close was called

private:
    Log& log_;
};

// Turns each request into one line of text with its arguments in order and sends nothing. A room
// list request for channel 2, first 0, count 8 is logged as "RoomListRequest 2 0 8".
class FakeRequests : public ITitleRequests {
public:
    explicit FakeRequests(Log& log) : log_(log) {}
    bool ConnectLobby(const char* host, int port) override {
        log_.push_back("connect " + std::string(host) + ":" + std::to_string(port));
        // The attempt is logged whether it succeeds or not; a test sets lobbyUp to false to play a
        // lobby that cannot be reached.
        return lobbyUp;
    }
    void SendLoginRequest(const char* ticket, u8 force) override {
        // to_string promotes the u8 to int, so force appears as the digit 1 and not as a character
        // with that code.
        log_.push_back("LoginRequest " + std::string(ticket) + " force " + std::to_string(force));
    }
    void SendChannelListRequest(u8 zero, u8 value) override {
        log_.push_back("ChannelListRequest " + std::to_string(zero) + " " + std::to_string(value));
    }
    void SendRoomListRequest(u8 channel, u16 first, u16 count) override {
        log_.push_back("RoomListRequest " + std::to_string(channel) + " " + std::to_string(first) + " " +
                       std::to_string(count));
    }
    void SendUserListRequest(u8 channel, u16 room, u16 first, u16 count) override {
        log_.push_back("UserListRequest " + std::to_string(channel) + " " + std::to_string(room) + " " +
                       std::to_string(first) + " " + std::to_string(count));
    }
    void SendPartsListRequest(u16 first) override { log_.push_back("PartsListRequest " + std::to_string(first)); }
    void SendEmoticonListRequest(u16 first) override {
        log_.push_back("EmoticonListRequest " + std::to_string(first));
    }
    void SendToLobby(LobbyRequest type, const void*, std::size_t length) override {
        // Records the type number and the length but not the content, so a wrong payload of the
        // right size does not show in the log.
        log_.push_back("send " + std::to_string(ToByte(type)) + " length " + std::to_string(length));
    }

    bool lobbyUp = true;

private:
    Log& log_;
};

// The tree: cars 1 (car01.nri: parts 1, 2, 3), 2 (car02.nri: parts 1, 4) and
// 3 (car03.nri, without a parts file),
// emoticons 1 to 600 in three sets, three maps.
inline fixtures::PartRecord TreePart(std::uint8_t id, std::uint8_t order, std::uint8_t flags = 0) {
    fixtures::PartRecord p;
    p.partId = id;
    p.order = order;
    // The key follows from the number, so part 4 gets "PART_4". The string table of this tree has
    // no PART_, CAR_ or EMOT_ entries.
    p.nameKey = "PART_" + std::to_string(id);
    p.flags = flags;
    return p;
}

// Returns void because the ASSERT macros leave the function with a plain return when a file cannot
// be written.
inline void WriteTitleTree(const std::string& root) {
    auto car = [](std::uint16_t id, const char* sprite, std::uint8_t classColour) {
        fixtures::CarRecord c;
        c.carId = id;
        c.nameKey = "CAR_" + std::to_string(id);
        c.spriteFile = sprite;
        c.classColour = classColour;
        return c;
    };
    ASSERT_TRUE(fixtures::WriteFile(root + "/info/CarInfo.cri",
                                    fixtures::CarInfoFile({car(1, "car01.nri", 0x10), car(2, "car02.nri", 0x23), car(3, "car03.nri", 0x30)})));
    // Part 2 has the lowest order and so differs from the file's sequence, while parts 1 and 3
    // share order 5 and give a tie. Part 2 is also the only one with flags set.
    ASSERT_TRUE(fixtures::WriteFile(root + "/info/car01.cri",
                                    fixtures::PartInfoFile({TreePart(1, 5), TreePart(2, 1, 0x80), TreePart(3, 5)})));
    // Part 1 occurs in both cars, here with order 2 instead of 5, so a part number alone does not
    // identify a record. Part 4 is listed last but has the lower order.
    ASSERT_TRUE(fixtures::WriteFile(root + "/info/car02.cri", fixtures::PartInfoFile({TreePart(1, 2), TreePart(4, 1)})));
    std::vector<fixtures::EmoticonSetRecord> sets;
    for (std::uint32_t s = 0; s < 3; ++s) {
        fixtures::EmoticonSetRecord set;
        set.setId = s + 1;
        set.name = "set";
        set.count = 200;
        for (std::uint16_t i = 1; i <= 200; ++i) {
            fixtures::EmoticonRecord e;
            // Numbers run on across the sets: set 1 holds 1 to 200, set 2 holds 201 to 400 and set
            // 3 ends at 2 * 200 + 200 = 600.
            e.emoticonId = static_cast<std::uint16_t>(s * 200 + i);
            e.price = 10;
            e.nameKey = "EMOT_" + std::to_string(e.emoticonId);
            set.entries.push_back(e);
        }
        sets.push_back(set);
    }
    ASSERT_TRUE(fixtures::WriteFile(root + "/info/EmotInfo.cre", fixtures::EmoticonInfoFile(sets)));
    ASSERT_TRUE(fixtures::WriteFile(
        root + "/info/stringtable.dat",
        fixtures::StringTableText({{"PANEL_WRONG_VERSION", "old version"},
                                   {"PANEL_FOUND_NOT_ID", "no such id"},
                                   {"PANEL_WRONG_PASSWORD", "wrong password"},
                                   {"PANEL_DB_ERROR", "database error"},
                                   {"PANEL_REPETITION_USER", "already logged in?"},
                                   {"PANEL_MAINTAIN_EXISTUSER", "keeping the other login"},
                                   {"PANEL_WRONG_CAR_DATA", "wrong car data"},
                                   {"PANEL_FOUND_NOT_MAPLIST", "no map list"},
                                   {"SERVER_KEY", "the server's own text"},
                                   {"LONG_KEY", std::string(140, 'x')},
                                   {"MAP_T1", "Track one"},
                                   {"MAP_S1", "first"},
                                   {"MAP_T2", "Goal field"},
                                   {"MAP_S2", "second"}})));
    // The maps differ in number, file, the column 0, 1, 2 and the letter, which comes as Y, N and
    // a small n. The first and third share the title key MAP_T1, so a title alone does not tell
    // them apart.
    ASSERT_TRUE(fixtures::WriteFile(root + "/map/maplist.dat",
                                    fixtures::MapListText({{1, "track01", "MAP_T1", "MAP_S1", 0, "Y"},
                                                           {11, "soccer01", "MAP_T2", "MAP_S2", 1, "N"},
                                                           {21, "battle01", "MAP_T1", "MAP_S2", 2, "n"}})));
}

class TitleTest : public testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the path, so tests with different names do not write into
        // each other's tree.
        base_ = testing::TempDir() + "/title_" + testing::UnitTest::GetInstance()->current_test_info()->name();
        root_ = base_ + "/local/austr";
        WriteTitleTree(root_);
        // Has to come before the loads: the info directory and the car table are found through
        // resources.
        resources.SetBaseDir(base_.c_str());
        std::string info = resources.GetInfoDir();
        strings.Load(info + "\\stringtable.dat");
        ASSERT_TRUE(database.LoadCarInfo("CarInfo.cri", &resources));
        ASSERT_TRUE(database.LoadEmoticonInfo("EmotInfo.cre"));
        plat::ClearRecordedBoxes();
        // answerYes is read when a box appears, not here, so a test may change it between two
        // questions. Boxes of other kinds get Ok whatever the flag says.
        plat::SetBoxAnswerer([this](const plat::BoxRecord& b) {
            log.push_back("box " + b.caption + " " + b.text);
            if (b.kind != plat::BoxKind::YesNo) return plat::BoxAnswer::Ok;
            return answerYes ? plat::BoxAnswer::Yes : plat::BoxAnswer::No;
        });
        title = std::make_unique<CTitleManager>();
        TitleServices s;
        s.frame = &frame;
        s.requests = &requests;
        s.session = &manager;
        s.settings = &manager.settings;
        s.info = &database;
        s.strings = &strings;
        s.resources = &resources;
        // Logs the file and the keep flag but not the id. Without a cache the answer is simply
        // imagesExist, and boxShown is then left unwritten.
        s.acquireEmoticon = [this](const char* file, s32 id, u8 keep, bool* boxShown) {
            log.push_back(std::string("acquire ") + file + " keep " + std::to_string(keep));
            if (pictures) return pictures->Acquire(file, id, keep, boxShown) != nullptr;
            return imagesExist;
        };
        // The services and the views are in place before Init runs. Entries logged during Init
        // stay in the log until the first TakeLog.
        title->SetServices(s);
        views.Register(title->Views());
        title->SetLaunchValues("127.0.0.1", 9000, "TICKET");
        ASSERT_TRUE(title->Init(nullptr, nullptr));
    }
    // The answerer holds a pointer to this fixture object, so it must be gone before the object is
    // destroyed.
    void TearDown() override { plat::SetBoxAnswerer(nullptr); }

    // Hands one message to the dispatch from a buffer of exactly its size, so
    // a read past the payload is caught by the address sanitizer.
    bool Deliver(u8 type, const std::string& payload) {
        // An empty payload still allocates one byte but is passed on as a null pointer with size
        // 0. The buffer is freed on return, so a handler has to copy whatever it wants to keep.
        std::unique_ptr<u8[]> exact(new u8[payload.size() ? payload.size() : 1]);
        std::copy(payload.begin(), payload.end(), exact.get());
        return title->OnPacket(type, payload.empty() ? nullptr : exact.get(), static_cast<u32>(payload.size()));
    }
    Log TakeLog() {
        // The swap leaves the log empty, so each call returns only what was logged since the one
        // before.
        Log out;
        out.swap(log);
        return out;
    }

    std::string base_, root_;
    // Declared before the three fakes, which are built with a reference to it and must not outlive
    // it.
    Log log;
    FakeFrame frame{log};
    FakeRequests requests{log};
    FakeViews views{log};
    CClientManager manager;
    KResourceManager resources;
    KStringTable strings;
    KInfoDatabase database;
    // Declared after the frame, requests, session and tables that its services point to, so it is
    // destroyed before them.
    std::unique_ptr<CTitleManager> title;
    bool answerYes = true;
    bool imagesExist = true;
    // When a test makes one, the emoticon pictures come from this cache
    // (over the data tree, which has none) instead of imagesExist.
    std::unique_ptr<CEmoticonCache> pictures;
};

// Payload builders of the login messages.
using fixtures::CarList;
using fixtures::ChannelList;
using fixtures::EmoticonList;
using fixtures::LoginOk;
using fixtures::PartsList;
using fixtures::WireChannel;
using fixtures::WirePart;

}  // namespace titletest
