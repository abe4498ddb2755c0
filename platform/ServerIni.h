#pragma once
// server.ini: the values the programs share with the servers, lines of
// "KEY = value" in the game directory:
//   PACKET_KEYS     = 100 hexadecimal numbers separated by blanks, entry 0 first
//   INVITATION_PASS = 8 hexadecimal digits (four bytes in wire order)
//   PATCH_HOST      = a host name or dotted address
//   PORTAL_URL      = the web portal's start page (optional): an http or https
//                     address without blanks or control characters
//   WEBSHOP_URL     = the web shop's page (optional), likewise
// Lines starting with '#' or ';' and blank lines are ignored. A missing file,
// a line that is not KEY = value, or a malformed value is an error with a text
// that names the problem; the values themselves never appear in that text.
#include <array>
#include <cstdint>
#include <string>

namespace plat {

// The portal start page used when server.ini names none.
inline constexpr const char* kDefaultPortalUrl = "https://portal.example/";
// The web shop's page used when server.ini names none.
inline constexpr const char* kDefaultWebShopUrl = "https://webshop.example/";

struct ServerSettings {
    std::array<std::uint32_t, 100> packetKeys{};
    std::array<std::uint8_t, 4> invitationPass{};
    std::string patchHost;
    std::string portalUrl = kDefaultPortalUrl;
    std::string webShopUrl = kDefaultWebShopUrl;
    bool hasPacketKeys = false;
    bool hasInvitationPass = false;
    bool hasPatchHost = false;
    bool hasPortalUrl = false;
    bool hasWebShopUrl = false;
};

// An http or https address without blanks or control characters.
bool IsWebAddress(const std::string& value);
// Parses the text of a server.ini. On failure returns false and sets error.
bool ParseServerIni(const std::string& text, ServerSettings& out, std::string& error);
// Reads server.ini from a directory (the game directory when empty).
bool LoadServerIni(ServerSettings& out, std::string& error, const std::string& directory = {});

}  // namespace plat
