#include "lobbyui/CLoginScreen.h"

#include "client/frame/CMainFrame.h"
#include "lobbyui/CMessageBox.h"

namespace {
const plat::ui::DialogTemplate kTemplate{true, {640, 480}, 0, {}, plat::ui::kUnitsSansSerif8, true, false};
}  // namespace

CLoginScreen::CLoginScreen() : CBitmapDialog(&kTemplate, kIdd) {}

bool CLoginScreen::Create(unsigned idd, plat::ui::Window* parent, int cx, int cy, int nCmdShow) {
    SetBackgroundPath(TitlePath("bg_login.bmp"));
    return CBitmapDialog::Create(idd, parent, cx, cy, nCmdShow);
}

bool CLoginScreen::ConnectAndLogin() {
    CMainFrame* frame = Frame();
    if (!frame) return false;
    const FrameHooks& h = frame->Hooks();
    const bool connected = h.connectLobby && h.connectLobby();
    if (!connected && !frame->IsMessageBoxShown()) {
        const std::string text = frame->GetString("PANEL_FOUND_NOT_LOBBY_SERVER");
        frame->ShowMessageBox(text.c_str(), CMessageBox::kCloses);
    }
    if (h.sendLoginRequest) h.sendLoginRequest();
    return frame->StartLoginTimeout();
}
