/*
 * Expulsions are kept in order and searched linearly for an exact match of channel, room and
 * serial.
 */
#include "client/registries/CExpelledRoomList.h"

CExpelledRoomList* g_expelledRooms = nullptr;

CExpelledRoomList::CExpelledRoomList() { g_expelledRooms = this; }

CExpelledRoomList::~CExpelledRoomList() {
    if (g_expelledRooms == this) g_expelledRooms = nullptr;
}

// Duplicates are not filtered. Each entry has its own allocation, so pointers from Find survive
// later additions until Clear.
void CExpelledRoomList::Add(u8 channel, s16 room, u32 serial) {
    rooms_.push_back(std::make_unique<ExpelledRoom>(ExpelledRoom{channel, room, serial}));
}

const ExpelledRoom* CExpelledRoomList::Find(u8 channel, s16 room, u32 serial) const {
    for (const auto& r : rooms_)
        if (r->channel == channel && r->room == room && r->serial == serial) return r.get();
    return nullptr;
}

void CExpelledRoomList::Clear() { rooms_.clear(); }
