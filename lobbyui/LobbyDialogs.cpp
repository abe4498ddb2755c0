#include "lobbyui/LobbyDialogs.h"

#include "lobbyui/CLoginScreen.h"
#include "lobbyui/CMessageBox.h"
#include "lobbyui/CRaceScreen.h"
#include "platform/Env.h"

std::unique_ptr<CFrameDialog> MakeLobbyDialog(FrameSlot kind, int index) {
    if (kind == FrameSlot::Page && index == CMainFrame::kLogin) return std::make_unique<CLoginScreen>();
    if (kind == FrameSlot::Page && index == CMainFrame::kRace) return std::make_unique<CRaceScreen>();
    if (kind == FrameSlot::Popup && index == CMainFrame::kMessageBox) return std::make_unique<CMessageBox>();
    // The other screens and popups come with their own work; their slots stay empty.
    return nullptr;
}

void InstallLobbyDialogs() {
    CMainFrame::SetDialogFactory(&MakeLobbyDialog);
    // Nobody is there to press a button in a headless run.
    CMessageBox::SetAutoAnswer(plat::env::Headless());
}
