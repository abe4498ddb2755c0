#pragma once
// What the lobby screens ask of popups that are built elsewhere: a popup
// implements its interface, and a screen finds it in the frame's slot with
// dynamic_cast (an empty slot or another class: the screen does without it).
//   CRoomPasswordPopup  the room a password is asked for (SetRoom)
//   CReportPopup        how many reports were sent since start-up
class IRoomPasswordPopup {
public:
    virtual ~IRoomPasswordPopup() = default;
    virtual void SetRoom(int room) = 0;
};

class IReportPopup {
public:
    virtual ~IReportPopup() = default;
    virtual int ReportCount() const = 0;
};
