#pragma once
// The lobby tests' world: a virtual clock, the main loop, the window layer on
// a null display, the lobby bitmaps in a title directory of the build tree,
// and a main frame whose host and whose dialogs' session record what they ask
// of the client. The dialogs' context is a client manager built without
// devices (its title manager, request senders, sound, texts, resources,
// info and settings), with the session and the title manager's login
// requests recording fakes. No global is set.
#include "client/frame/CMainFrame.h"
#include "client/manager/CClientManager.h"
#include "client/title/CTitleManager.h"
#include "engine/resources/KResourceManager.h"
#include "engine/text/KStringTable.h"
#include "lobbyui/CBitmapDialog.h"
#include "lobbyui/CMessageBox.h"
#include "lobbyui/LobbyDialogs.h"
#include "tests/fixtures/EngineData.h"
#include "tests/fixtures/FileWrite.h"
#include "tests/fixtures/LobbyBitmaps.h"

#include "platform/Clock.h"
#include "platform/Display.h"
#include "platform/EventLoop.h"
#include "platform/Files.h"
#include "platform/Input.h"
#include "platform/MessageBox.h"
#include "platform/ui/Screen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lobbytest {

class LobbyTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::MainLoop().Reset();
        plat::MainLoop().ResetQuit();
        plat::MainLoop().BindToCurrentThread();
        plat::ui::TheDesktop().Reset();
        plat::GetInput().Reset();
        display = plat::CreateNullDisplay();
        display->Open("test", true);
        plat::ui::TheScreen().Attach(*display);
        plat::ClearRecordedBoxes();
        plat::SetBoxAnswerer([this](const plat::BoxRecord& b) {
            events.push_back("box:" + b.text);
            return plat::BoxAnswer::Ok;
        });
        // A short directory: a dialog keeps at most 127 bytes of its
        // background's path.
        char tmpl[] = PD_BINARY_DIR "/tl.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        base = tmpl;
        // The data tree's title directory, which the resource manager names.
        titleDir = base + "/local/austr/title";
        ASSERT_TRUE(fixtures::WriteLobbyBitmaps(titleDir));
        manager.resources->SetBaseDir(base.c_str());
        LoadTexts();
        CBitmapDialog::ResetCaptureTime(0);
    }
    void TearDown() override {
        frame.reset();
        std::filesystem::remove_all(base);
        CMessageBox::SetAutoAnswer(false);
        plat::SetBoxAnswerer(nullptr);
        plat::ui::TheScreen().Detach();
        plat::GetInput().Reset();
        plat::MainLoop().Reset();
        plat::MainLoop().ResetQuit();
        plat::ui::TheDesktop().Reset();
    }

    // What the frame asks of the client.
    class Host : public IFrameHost {
    public:
        explicit Host(LobbyTest& t) : t_(t) {}
        void CloseGame() override { t_.events.push_back("closeGame"); }
        void CloseLobby() override { t_.events.push_back("closeLobby"); }
        bool InTitle() const override { return !t_.inGame && !t_.loading; }
        bool InGame() const override { return t_.inGame; }
        std::string GetString(const char* key) const override {
            auto it = t_.strings.find(key);
            return it == t_.strings.end() ? std::string() : it->second;
        }
        void PlayEffect(const char* name, const char* file) override {
            t_.events.push_back(std::string("effect:") + name + ":" + file);
        }
        bool FriendCommand(int) override { return false; }
        bool SaveScreenshot() override { return false; }
        void WindowMoved(const plat::Rect& r) override {
            t_.events.push_back("moved " + std::to_string(r.left) + " " + std::to_string(r.top) + " " +
                                std::to_string(r.right - r.left) + " " + std::to_string(r.bottom - r.top));
        }

    private:
        LobbyTest& t_;
    };
    // What the dialogs ask of the client manager.
    class Session : public IClientSession {
    public:
        explicit Session(LobbyTest& t) : t_(t) {}
        ClientState State() const override {
            return t_.inGame ? ClientState::Game : t_.loading ? ClientState::Loading : ClientState::Title;
        }
        RoomSettings& Room() override { return room_; }
        void SetRaceSeed(u32) override {}
        bool Observer() const override { return observer; }
        u8 ObserverPresent() const override { return 0; }
        void SetObserverPresent(u8) override {}
        void ToggleDebugBits(u8) override {}
        IGameScene* Scene() override { return scene; }
        bool RaceChatOpen() const override { return raceChatOpen; }
        bool SaveScreenshot() override {
            t_.events.push_back("screenshot");
            return true;
        }
        void ToggleScreenMode() override { t_.events.push_back("toggle"); }
        CEmoticonCache* Emoticons() override { return t_.emoticonCache; }
        std::string WebShopAddress() const override { return t_.webShop; }
        IFriendManager* Friends() override { return friends; }

        bool observer = false;
        IFriendManager* friends = nullptr;
        IGameScene* scene = nullptr;
        bool raceChatOpen = false;

    private:
        LobbyTest& t_;
        RoomSettings room_;
    };
    // The login page's road through the title manager.
    class LoginRequests : public ITitleRequests {
    public:
        explicit LoginRequests(LobbyTest& t) : t_(t) {}
        bool ConnectLobby(const char*, int) override {
            t_.events.push_back("connect");
            return t_.lobbyUp;
        }
        void SendLoginRequest(const char*, u8) override { t_.events.push_back("login"); }
        void SendChannelListRequest(u8, u8) override {}
        void SendRoomListRequest(u8, u16, u16) override {}
        void SendUserListRequest(u8, u16, u16, u16) override {}
        void SendPartsListRequest(u16) override {}
        void SendEmoticonListRequest(u16) override {}
        void SendToLobby(LobbyRequest, const void*, std::size_t) override {}

    private:
        LobbyTest& t_;
    };

    // The texts of `strings` into the client's text table (again after a
    // test changed them).
    void LoadTexts() {
        std::vector<std::pair<std::string, std::string>> texts(strings.begin(), strings.end());
        ASSERT_TRUE(fixtures::WriteFile(base + "/texts.dat", fixtures::StringTableText(texts)));
        manager.strings->Load(base + "/texts.dat");
    }

    // A frame with the lobby interface's dialogs (or another factory).
    CMainFrame& MakeFrame(LobbyDialogFactory factory = LobbyDialogs()) {
        frame = std::make_unique<CMainFrame>(host);
        TitleServices s;
        s.frame = frame.get();
        s.requests = &requests;
        s.strings = manager.strings.get();
        manager.title->SetServices(s);
        context.emplace(LobbyContext{*frame, *manager.title, *manager.network, *manager.sound, *manager.strings,
                                     *manager.resources, *manager.info, manager.settings, session});
        EXPECT_TRUE(frame->CreateFrame(factory, *context));
        return *frame;
    }
    CMessageBox& Box() { return *static_cast<CMessageBox*>(frame->GetMessageBoxDialog()); }
    bool MainAlive() const { return plat::ui::TheDesktop().GetMainWindow() != nullptr; }
    std::size_t Count(const std::string& e) const {
        std::size_t n = 0;
        for (const auto& x : events) n += x == e;
        return n;
    }
    void Pump() { plat::MainLoop().DispatchPending(); }
    void Press(plat::ui::Key k) { plat::ui::TheDesktop().PressKey(k); Pump(); }

    plat::VirtualClock clock{1000};
    plat::ScopedClock scoped{clock};
    std::unique_ptr<plat::Display> display;
    std::map<std::string, std::string> strings{{"PANEL_LOGIN_TIMEOUT_LOBBY_SERVER", "login timed out"},
                                               {"PANEL_FOUND_NOT_LOBBY_SERVER", "no lobby server"},
                                               {"PD_OK", "OK"},
                                               {"PD_CANCEL", "Cancel"}};
    CClientManager manager;
    Host host{*this};
    Session session{*this};
    LoginRequests requests{*this};
    std::optional<LobbyContext> context;
    std::unique_ptr<CMainFrame> frame;
    std::string base, titleDir;
    std::vector<std::string> events;
    bool inGame = false;
    bool loading = false;
    bool lobbyUp = true;
    CEmoticonCache* emoticonCache = nullptr;
    std::string webShop = "https://webshop.example/goods";
};

}  // namespace lobbytest
