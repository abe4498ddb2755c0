#pragma once
// What every screen, popup and message box of the lobby interface is built
// with: the references of the running client that the lobby dialogs use. The
// client's composition root (CClientApp) makes one LobbyContext and hands it
// to the lobby's dialog factory, which passes it to each dialog's
// constructor; CBitmapDialog keeps it (Context()) and its controls get what
// they use from their dialog. Nothing of the lobby interface reaches the
// client through a global.
//
//   frame     the main frame: pages (SetPage, GetPage), popups (ShowPopup,
//             GetPopup, SetOverlayDialog, RecenterPopups), the modeless
//             message box, the fonts, the lobby effects (PlayEffect) and the
//             interface animation frame
//   title     the title manager: its tables and records, read directly
//             (rooms, users, roomSlots, ownInfo, ownedCars, mapTable ...),
//             its operations (ProcessChatInput, GetLevel, LoadOwnCarSprite,
//             HasPart ...) and its views: a screen or popup registers itself
//             as its view there (title.Views().lobby = this; LobbyViews.h),
//             which replaces the stand-in of the trace
//   network   the lobby request senders (SendJoinRoomRequest ...) and
//             SendToLobby for the requests a caller lays out itself
//   sound     the sound manager (PlayEffect, the music and effect switches)
//   strings   the text table
//   resources the data directories (GetTitleDir) and the sprite archives
//             (LoadSprite; the caller owns what it loads)
//   info      the info database (cars, parts, items, emoticons)
//   settings  the player's six switches of drome.ini
//   session   the client manager's state, room settings, screenshot and
//             screen mode (IClientSession)
// Every referenced object exists from start-up until after the dialogs are
// destroyed, except that the client manager goes first at exit: a dialog's
// destructor touches none of them.
#include <functional>
#include <memory>

#include "client/services/ClientIds.h"

class CMainFrame;
class CFrameDialog;
class CTitleManager;
class CNetworkDevice;
class KSoundManager;
class KStringTable;
class KResourceManager;
class KInfoDatabase;
class IClientSession;
struct ClientSettings;

struct LobbyContext {
    CMainFrame& frame;
    CTitleManager& title;
    CNetworkDevice& network;
    KSoundManager& sound;
    KStringTable& strings;
    KResourceManager& resources;
    KInfoDatabase& info;
    ClientSettings& settings;
    IClientSession& session;
};

// How the main frame gets its pages and popups: the lobby interface's factory
// (lobbyui/LobbyDialogs.h), given to the composition root by the program's
// main. A slot it leaves empty (null) stays empty.
struct LobbyDialogFactory {
    std::function<std::unique_ptr<CFrameDialog>(Page page, const LobbyContext& context)> page;
    std::function<std::unique_ptr<CFrameDialog>(Popup popup, const LobbyContext& context)> popup;
};
