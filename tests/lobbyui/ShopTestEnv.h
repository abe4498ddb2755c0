#pragma once
// The shops' and their popups' tests: the lobby test world with the own
// record, the lobby connection read back on the wire, the modal boxes
// answered as a player answers them, the trace read back, and pictures of
// the composed frame saved in the build tree (build/lobby-shops/).
#include "LobbyTestEnv.h"
#include "LobbyWire.h"

#include "client/title/CTitleManager.h"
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
        if (tracing_) {
            plat::trace::Close();
            unsetenv("PDROME_TRACE");
            plat::env::Reload();
        }
        LobbyTest::TearDown();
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

    // The next modal box (a CMessageBox) is answered with the command given
    // once it runs; its text is kept in boxTexts.
    void AnswerNextBox(int command, int tries = 1000) {
        plat::MainLoop().Post([this, command, tries] {
            auto* box = dynamic_cast<CMessageBox*>(Desk().GetActiveWindow());
            if (!box || !box->IsModalRunning()) {
                ASSERT_GT(tries, 0) << "no modal box came";
                AnswerNextBox(command, tries - 1);
                return;
            }
            boxTexts.push_back(box->GetText());
            box->SendCommand(command);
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

private:
    bool tracing_ = false;
    std::string tracePath_;
};

}  // namespace lobbytest
