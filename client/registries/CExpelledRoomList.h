#pragma once
// The rooms the player was expelled from during this run: the lobby refuses
// to rejoin them and invitations into them are ignored. A room is told apart
// from a re-created one with the same number by its serial. Emptied only at
// program end. One instance, reachable through g_expelledRooms while it lives.
#include "platform/Types.h"

#include <memory>
#include <vector>

struct ExpelledRoom {
    u8 channel = 0;
    s16 room = 0;
    u32 serial = 0;
};

class CExpelledRoomList {
public:
    CExpelledRoomList();
    virtual ~CExpelledRoomList();
    CExpelledRoomList(const CExpelledRoomList&) = delete;
    CExpelledRoomList& operator=(const CExpelledRoomList&) = delete;

    void Add(u8 channel, s16 room, u32 serial);
    const ExpelledRoom* Find(u8 channel, s16 room, u32 serial) const;
    void Clear();
    std::size_t Count() const { return rooms_.size(); }

private:
    std::vector<std::unique_ptr<ExpelledRoom>> rooms_;
};

extern CExpelledRoomList* g_expelledRooms;
