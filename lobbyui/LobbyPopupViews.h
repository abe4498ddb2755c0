#pragma once
// What the lobby screens ask of popups that are built elsewhere: a popup
// implements its interface, and a screen finds it in the frame's slot with
// dynamic_cast (an empty slot or another class: the screen does without it).
//   CRoomPasswordPopup  the room a password is asked for (SetRoom)
//   CReportPopup        how many reports were sent since start-up, and the
//                       player the profile popup reports
#include "client/services/ClientIds.h"

struct LobbyContext;

class IRoomPasswordPopup {
public:
    virtual ~IRoomPasswordPopup() = default;
    virtual void SetRoom(int room) = 0;
};

class IReportPopup {
public:
    virtual ~IReportPopup() = default;
    virtual int ReportCount() const = 0;
    virtual void SetReportTarget(const char* /*name*/) {}
};

// The report buttons of the lobby, the room and the profile: while fewer than
// 3 reports were sent the report popup opens (about target, when one is
// given), unless it is open already; after 3 the frame's box says
// PANEL_112_NOT_NOTIFY (kind Ok, wherever the button is: a page switch hides
// it with the popup it came from), and lobby_ok sounds once more. Without a
// report popup nothing happens.
void OpenReportPopup(const LobbyContext& context, const char* target);
