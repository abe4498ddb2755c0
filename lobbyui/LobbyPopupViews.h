#pragma once
// What the lobby screens ask of popups that are built elsewhere: a popup
// implements its interface, and a screen finds it in the frame's slot with
// dynamic_cast (an empty slot or another class: the screen does without it).
//   CRoomPasswordPopup  the room a password is asked for (SetRoom)
//   CReportPopup        opened by the report buttons of the lobby, the game
//                       room, the item shop and the profile popup
#include "client/services/ClientIds.h"

class IRoomPasswordPopup {
public:
    virtual ~IRoomPasswordPopup() = default;
    virtual void SetRoom(int room) = 0;
};

class IReportPopup {
public:
    virtual ~IReportPopup() = default;
    // A report button (which has played "lobby_ok"): below three reports
    // since start-up the popup is centred and shown, the target (null: none)
    // in its id edit, unless it shows already; from the third on the frame's
    // box says PANEL_112_NOT_NOTIFY in the kind given, unless it shows
    // already, and "lobby_ok" plays again.
    virtual void OpenOrRefuse(const char* target, MessageBoxKind refusalKind) = 0;
};
