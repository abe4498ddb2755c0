#pragma once
// Shared by the lobby-message files of the title manager (Title*Messages.cpp,
// by subject: channel and lobby, room, race, chat, shops, votes, notices):
// the services in force, or do-nothing stand-ins when a service is not there
// (a request without a connection is lost), and the small wire helpers.
// Views that are not there do nothing through ViewOr (LobbyViews.h).
#include "client/services/ClientSession.h"
#include "client/services/FrameServices.h"
#include "client/services/RaceServices.h"
#include "client/title/LobbyViews.h"
#include "client/title/TitleServices.h"
#include "client/title/TitleText.h"
#include "engine/info/KCarInfo.h"
#include "engine/util/ByteBuffer.h"

#include <cstddef>

namespace lobbymsg {

IRoomRequests& RequestsOr(IRoomRequests* r);
ILobbyClient& ClientOr(ILobbyClient* c);

// A car's part records in display order (ComparePartOrder), stable.
void SortParts(KPartInfo* first, KPartInfo* last);

// An i16 field (emoticon ids: -1 or 0xFFFF is none).
inline ByteReader GetS16(ByteReader r, s16* out) {
    u16 v = 0;
    r = GetU16(r, &v);
    if (out) *out = static_cast<s16>(v);
    return r;
}

// The 23-byte car loadout of a room member.
struct CarLoadout {
    static constexpr std::size_t kBytes = 23;
    u16 carId = 0;
    u8 colour = 0;
    u8 parts[20] = {};
};
inline ByteReader GetLoadout(ByteReader r, CarLoadout* c) {
    r = GetU16(r, &c->carId);
    r = GetU8(r, &c->colour);
    return GetBytes(r, c->parts, 20);
}

// A count of records of a fixed size that cannot fit the rest of the payload
// is refused before anything is allocated for it.
inline bool Fits(const ByteReader& r, std::size_t count, std::size_t recordBytes) {
    return !r.Overrun() && count * recordBytes <= r.Remaining();
}

}  // namespace lobbymsg
