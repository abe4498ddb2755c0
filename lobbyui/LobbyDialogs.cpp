#include "lobbyui/LobbyDialogs.h"

#include "lobbyui/CEmoticonShopScreen.h"
#include "lobbyui/CItemShopScreen.h"
#include "lobbyui/CLoginScreen.h"
#include "lobbyui/CMessageBox.h"
#include "lobbyui/CRaceScreen.h"
#include "lobbyui/CReportPopup.h"

namespace {

std::unique_ptr<CFrameDialog> MakePage(Page page, const LobbyContext& context) {
    switch (page) {
        case Page::Login: return std::make_unique<CLoginScreen>(context);
        case Page::Race: return std::make_unique<CRaceScreen>(context);
        case Page::ItemShop: return std::make_unique<CItemShopScreen>(context);
        case Page::EmoticonShop: return std::make_unique<CEmoticonShopScreen>(context);
        // The other screens come with their own work; their slots stay empty.
        default: return nullptr;
    }
}

std::unique_ptr<CFrameDialog> MakePopup(Popup popup, const LobbyContext& context) {
    switch (popup) {
        case Popup::MessageBox: return std::make_unique<CMessageBox>(context);
        case Popup::Report: return std::make_unique<CReportPopup>(context);
        default: return nullptr;
    }
}

}  // namespace

LobbyDialogFactory LobbyDialogs() { return {&MakePage, &MakePopup}; }
