#pragma once
// The lobby tests' world: a virtual clock, the main loop, the window layer on
// a null display, the lobby bitmaps in a title directory of the build tree,
// and a main frame whose hooks record what the frame asks of the client.
#include "client/frame/CMainFrame.h"
#include "lobbyui/CBitmapDialog.h"
#include "lobbyui/CMessageBox.h"
#include "lobbyui/LobbyDialogs.h"
#include "tests/fixtures/LobbyBitmaps.h"

#include "platform/Clock.h"
#include "platform/Display.h"
#include "platform/EventLoop.h"
#include "platform/Files.h"
#include "platform/Input.h"
#include "platform/MessageBox.h"
#include "platform/ui/Screen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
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
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        titleDir = std::string(PD_BINARY_DIR) + "/test-lobbyui/" + info->test_suite_name() + "." + info->name();
        std::filesystem::remove_all(titleDir);
        ASSERT_TRUE(fixtures::WriteLobbyBitmaps(titleDir));
        CBitmapDialog::ResetCaptureTime(0);
    }
    void TearDown() override {
        frame.reset();
        CMainFrame::SetDialogFactory(nullptr);
        CMessageBox::SetAutoAnswer(false);
        plat::SetBoxAnswerer(nullptr);
        plat::ui::TheScreen().Detach();
        plat::GetInput().Reset();
        plat::MainLoop().Reset();
        plat::MainLoop().ResetQuit();
        plat::ui::TheDesktop().Reset();
    }

    FrameHooks Hooks() {
        FrameHooks h;
        h.closeGame = [this] { events.push_back("closeGame"); };
        h.closeLobby = [this] { events.push_back("closeLobby"); };
        h.inGame = [this] { return inGame; };
        h.inTitle = [this] { return !inGame && !loading; };
        h.getString = [this](const char* key) {
            auto it = strings.find(key);
            return it == strings.end() ? std::string() : it->second;
        };
        h.titleDir = [this] { return titleDir; };
        h.playEffect = [this](const char* name, const char* file) {
            events.push_back(std::string("effect:") + name + ":" + file);
        };
        h.saveScreenshot = [this] { events.push_back("screenshot"); };
        h.toggleScreenMode = [this] { events.push_back("toggle"); };
        h.advanceAnimation = [this] { ++animation; };
        h.connectLobby = [this] {
            events.push_back("connect");
            return lobbyUp;
        };
        h.sendLoginRequest = [this] { events.push_back("login"); };
        h.clientParts = [this] { return parts; };
        return h;
    }

    // A frame with the lobby interface's dialogs (or another factory).
    CMainFrame& MakeFrame(FrameDialogFactory factory = &MakeLobbyDialog) {
        CMainFrame::SetDialogFactory(std::move(factory));
        frame = std::make_unique<CMainFrame>(Hooks());
        EXPECT_TRUE(frame->CreateFrame());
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
    std::unique_ptr<CMainFrame> frame;
    std::string titleDir;
    std::vector<std::string> events;
    std::map<std::string, std::string> strings{{"PANEL_LOGIN_TIMEOUT_LOBBY_SERVER", "login timed out"},
                                               {"PANEL_FOUND_NOT_LOBBY_SERVER", "no lobby server"},
                                               {"PD_OK", "OK"},
                                               {"PD_CANCEL", "Cancel"}};
    FrameClientParts parts;  // what the controls get of the client
    bool inGame = false;
    bool loading = false;
    bool lobbyUp = true;
    int animation = 0;
};

}  // namespace lobbytest
