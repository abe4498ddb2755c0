/*
 * Turns a page or popup id into a newly built dialog, and separately lists the static descriptions
 * of the dialogs' pictures. The two halves share no state: LobbyDialogs hands out two functions
 * that build one dialog per call from the context they are given, while the layout lists are read
 * from the classes without making any dialog. The factory switches and the layout table are kept
 * by hand and do not check each other, so a new dialog needs its case in a switch and, when it has
 * a layout, its row in the table.
 */
#include "lobbyui/LobbyDialogs.h"

#include "lobbyui/CCarListPopup.h"
#include "lobbyui/CCarShopScreen.h"
#include "lobbyui/CChannelScreen.h"
#include "lobbyui/CEmoticonShopScreen.h"
#include "lobbyui/CExpulsionRequestPopup.h"
#include "lobbyui/CExpulsionVotePopup.h"
#include "lobbyui/CFirstCarScreen.h"
#include "lobbyui/CGameRoomScreen.h"
#include "lobbyui/CGarageScreen.h"
#include "lobbyui/CHelpPopup.h"
#include "lobbyui/CInvitationPopup.h"
#include "lobbyui/CInviteListPopup.h"
#include "lobbyui/CInviteRefusedPopup.h"
#include "lobbyui/CInviteRequestPopup.h"
#include "lobbyui/CItemShopScreen.h"
#include "lobbyui/CLobbyScreen.h"
#include "lobbyui/CLoginScreen.h"
#include "lobbyui/CMakeRoomPopup.h"
#include "lobbyui/CMapListPopup.h"
#include "lobbyui/CMessageBox.h"
#include "lobbyui/COptionPopup.h"
#include "lobbyui/CProfilePopup.h"
#include "lobbyui/CRaceScreen.h"
#include "lobbyui/CReportPopup.h"
#include "lobbyui/CRoomPasswordPopup.h"
#include "lobbyui/CWebShopPopup.h"
#include "lobbyui/CWhisperPopup.h"

namespace {

// Builds a fresh screen on each call and keeps no reference to it, so calling twice for one page
// gives two independent screens. The caller owns the result and has to test it, since an id
// without a case yields null instead of an error.
std::unique_ptr<CFrameDialog> MakePage(Page page, const LobbyContext& context) {
    switch (page) {
        case Page::Login: return std::make_unique<CLoginScreen>(context);
        case Page::FirstCar: return std::make_unique<CFirstCarScreen>(context);
        case Page::ChannelList: return std::make_unique<CChannelScreen>(context);
        case Page::Lobby: return std::make_unique<CLobbyScreen>(context);
        case Page::GameRoom: return std::make_unique<CGameRoomScreen>(context);
        case Page::ItemShop: return std::make_unique<CItemShopScreen>(context);
        case Page::EmoticonShop: return std::make_unique<CEmoticonShopScreen>(context);
        case Page::Garage: return std::make_unique<CGarageScreen>(context);
        case Page::CarShop: return std::make_unique<CCarShopScreen>(context);
        case Page::Race: return std::make_unique<CRaceScreen>(context);
        // The other screens come with their own work; their slots stay empty.
        default: return nullptr;
    }
}

// Works as MakePage does, for the popups. CWebShopPopup has no case here although its layout is in
// the table below, so the table cannot be used to tell which popups this function makes.
std::unique_ptr<CFrameDialog> MakePopup(Popup popup, const LobbyContext& context) {
    switch (popup) {
        case Popup::MessageBox: return std::make_unique<CMessageBox>(context);
        case Popup::Whisper: return std::make_unique<CWhisperPopup>(context);
        case Popup::Invitation: return std::make_unique<CInvitationPopup>(context);
        case Popup::Profile: return std::make_unique<CProfilePopup>(context);
        case Popup::InviteList: return std::make_unique<CInviteListPopup>(context);
        case Popup::ExpulsionVote: return std::make_unique<CExpulsionVotePopup>(context);
        case Popup::ExpulsionRequest: return std::make_unique<CExpulsionRequestPopup>(context);
        case Popup::InviteRequest: return std::make_unique<CInviteRequestPopup>(context);
        case Popup::RoomPassword: return std::make_unique<CRoomPasswordPopup>(context);
        case Popup::InviteRefused: return std::make_unique<CInviteRefusedPopup>(context);
        case Popup::MapList: return std::make_unique<CMapListPopup>(context);
        case Popup::MakeRoom: return std::make_unique<CMakeRoomPopup>(context);
        case Popup::Help: return std::make_unique<CHelpPopup>(context);
        case Popup::Options: return std::make_unique<COptionPopup>(context);
        case Popup::Report: return std::make_unique<CReportPopup>(context);
        case Popup::CarList: return std::make_unique<CCarListPopup>(context);
        default: return nullptr;
    }
}

}  // namespace

// MakePage and MakePopup are private to this file; their addresses are the one way out. Both are
// stateless, so copies of the factory behave alike.
LobbyDialogFactory LobbyDialogs() { return {&MakePage, &MakePopup}; }

// The table is rebuilt on each call, but its entries are only pointers: the names are string
// literals and the layouts are the objects the Layout() functions refer to, so those must outlive
// every user of the list. The row order is what callers receive, and LobbyDialogLayouts passes it
// on unchanged.
std::vector<NamedDialogLayout> NamedLobbyDialogLayouts() {
    return {
        {"CLoginScreen", &CLoginScreen::Layout()},
        {"CFirstCarScreen", &CFirstCarScreen::Layout()},
        {"CChannelScreen", &CChannelScreen::Layout()},
        {"CLobbyScreen", &CLobbyScreen::Layout()},
        {"CGameRoomScreen", &CGameRoomScreen::Layout()},
        {"CGarageScreen", &CGarageScreen::Layout()},
        {"CItemShopScreen", &CItemShopScreen::Layout()},
        {"CCarShopScreen", &CCarShopScreen::Layout()},
        {"CEmoticonShopScreen", &CEmoticonShopScreen::Layout()},
        {"CWhisperPopup", &CWhisperPopup::Layout()},
        {"CInvitationPopup", &CInvitationPopup::Layout()},
        {"CProfilePopup", &CProfilePopup::Layout()},
        {"CInviteListPopup", &CInviteListPopup::Layout()},
        {"CExpulsionVotePopup", &CExpulsionVotePopup::Layout()},
        {"CExpulsionRequestPopup", &CExpulsionRequestPopup::Layout()},
        {"CMakeRoomPopup", &CMakeRoomPopup::Layout()},
        {"CHelpPopup", &CHelpPopup::Layout()},
        {"COptionPopup", &COptionPopup::Layout()},
        {"CInviteRequestPopup", &CInviteRequestPopup::Layout()},
        {"CRoomPasswordPopup", &CRoomPasswordPopup::Layout()},
        {"CInviteRefusedPopup", &CInviteRefusedPopup::Layout()},
        {"CMessageBox", &CMessageBox::Layout()},
        {"CReportPopup", &CReportPopup::Layout()},
        {"CMapListPopup", &CMapListPopup::Layout()},
        {"CCarListPopup", &CCarListPopup::Layout()},
        {"CWebShopPopup", &CWebShopPopup::Layout()},
    };
}

// Derived from the named table so that there is a single list to maintain; index i here is the
// same dialog as index i there.
std::vector<const DialogLayout*> LobbyDialogLayouts() {
    std::vector<const DialogLayout*> layouts;
    // The temporary table lives until the loop ends. Only the layout pointers are kept, and they
    // do not point into it, so they stay valid afterwards.
    for (const NamedDialogLayout& named : NamedLobbyDialogLayouts()) layouts.push_back(named.layout);
    return layouts;
}
