#pragma once
// The values the client shares with the lobby server, read from server.ini in
// the game directory: the frame scrambling table (PACKET_KEYS) and the pass an
// invited player sends for a locked room (INVITATION_PASS). They are never
// logged or shown.
//
// Start-up calls LoadWireSettings once, before any connection is made, and
// refuses to start when it fails; the values do not change afterwards.
#include "platform/Types.h"

#include <array>
#include <string>

class PacketKeyTable {
public:
    static constexpr int kEntries = 100;

    // Installs the table (entry 0 is never used by a frame).
    static void Set(const std::array<u32, kEntries>& entries);
    // The scrambling byte of a key index: the low byte of its entry; 0 for an
    // index outside the table.
    static u8 Key(u32 index) { return index < kEntries ? keys_[index] : 0; }

private:
    static std::array<u8, kEntries> keys_;
};

// The four bytes of the invitation pass, in wire order.
const std::array<u8, 4>& InvitationPass();
void SetInvitationPass(const std::array<u8, 4>& pass);

// Reads PACKET_KEYS and INVITATION_PASS from server.ini in directory (the
// game directory when empty) and installs them. Both must be present and the
// pass must have four non-zero bytes; otherwise false, with a text that names
// the problem (never a value).
bool LoadWireSettings(std::string& error, const std::string& directory = {});
