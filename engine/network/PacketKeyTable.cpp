/*
 * Holds the process-wide key table and invitation pass, and fills both from server.ini once every
 * check has passed.
 */
#include "engine/network/PacketKeyTable.h"

#include "platform/ServerIni.h"

std::array<u8, PacketKeyTable::kEntries> PacketKeyTable::keys_{};

namespace {
std::array<u8, 4> g_invitationPass{};
}

void PacketKeyTable::Set(const std::array<u32, kEntries>& entries) {
    // Only the low byte is kept: 300 is stored as 44, and 256 as 0, which leaves a body
    // unscrambled.
    for (int i = 0; i < kEntries; ++i) keys_[static_cast<std::size_t>(i)] = static_cast<u8>(entries[static_cast<std::size_t>(i)]);
}

const std::array<u8, 4>& InvitationPass() { return g_invitationPass; }
void SetInvitationPass(const std::array<u8, 4>& pass) { g_invitationPass = pass; }

bool LoadWireSettings(std::string& error, const std::string& directory) {
    plat::ServerSettings s;
    if (!plat::LoadServerIni(s, error, directory)) return false;
    if (!s.hasPacketKeys) {
        error = "server.ini has no PACKET_KEYS";
        return false;
    }
    if (!s.hasInvitationPass) {
        error = "server.ini has no INVITATION_PASS";
        return false;
    }
    // One zero byte refuses the whole pass: 1, 2, 0, 4 fails.
    for (u8 b : s.invitationPass) {
        if (b == 0) {
            error = "server.ini: INVITATION_PASS must be four non-zero bytes";
            return false;
        }
    }
    // Both installs follow the last check, so a failed load leaves the earlier table and pass in
    // place together.
    PacketKeyTable::Set(s.packetKeys);
    SetInvitationPass(s.invitationPass);
    return true;
}
