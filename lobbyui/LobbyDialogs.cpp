#include "lobbyui/LobbyDialogs.h"

#include "lobbyui/CChannelScreen.h"
#include "lobbyui/CHelpPopup.h"
#include "lobbyui/CLobbyScreen.h"
#include "lobbyui/CLoginScreen.h"
#include "lobbyui/CMakeRoomPopup.h"
#include "lobbyui/COptionPopup.h"
#include "lobbyui/CMessageBox.h"
#include "lobbyui/CRaceScreen.h"

namespace {

std::unique_ptr<CFrameDialog> MakePage(Page page, const LobbyContext& context) {
    switch (page) {
        case Page::Login: return std::make_unique<CLoginScreen>(context);
        case Page::ChannelList: return std::make_unique<CChannelScreen>(context);
        case Page::Lobby: return std::make_unique<CLobbyScreen>(context);
        case Page::Race: return std::make_unique<CRaceScreen>(context);
        // The other screens come with their own work; their slots stay empty.
        default: return nullptr;
    }
}

std::unique_ptr<CFrameDialog> MakePopup(Popup popup, const LobbyContext& context) {
    switch (popup) {
        case Popup::MessageBox: return std::make_unique<CMessageBox>(context);
        case Popup::MakeRoom: return std::make_unique<CMakeRoomPopup>(context);
        case Popup::Help: return std::make_unique<CHelpPopup>(context);
        case Popup::Options: return std::make_unique<COptionPopup>(context);
        default: return nullptr;
    }
}

}  // namespace

LobbyDialogFactory LobbyDialogs() { return {&MakePage, &MakePopup}; }
