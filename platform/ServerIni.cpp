/*
 * Turns the text of server.ini into a ServerSettings. LoadServerIni finds and reads the file, then
 * hands the text to ParseServerIni, which goes through it line by line, splits off the key and
 * checks the value by the rule for that key before marking it as set. The first bad line ends the
 * parse, so after a failure out may hold the settings of the lines before it; callers have to go
 * by the returned bool.
 */
#include "platform/ServerIni.h"

#include "platform/Files.h"

#include <cctype>
#include <sstream>

namespace plat {
namespace {

std::string Trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

// Takes one to eight digits of either case, with no sign or 0x prefix. Eight digits are exactly 32
// bits, so v cannot overflow. "1F" gives 1 * 16 + 15 = 31. out is written only on success.
bool ParseHex(const std::string& word, std::uint32_t& out) {
    if (word.empty() || word.size() > 8) return false;
    std::uint32_t v = 0;
    for (char c : word) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        v = v * 16 + static_cast<std::uint32_t>(d);
    }
    out = v;
    return true;
}

}  // namespace

bool IsWebAddress(const std::string& value) {
    // The address goes to the browser as one argument; still, only a plain
    // web address is accepted, so no setting can make the desktop open a
    // local file or another scheme.
    bool ok = value.rfind("http://", 0) == 0 || value.rfind("https://", 0) == 0;
    // The cast matters where char is signed: bytes from 0x80 up would be negative there and fail
    // the test for blanks.
    for (char c : value)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) ok = false;
    return ok;
}

bool ParseServerIni(const std::string& text, ServerSettings& out, std::string& error) {
    // Back to the defaults first, so a second parse into the same object keeps nothing of the
    // first.
    out = ServerSettings{};
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines count too, so the number matches what an editor shows.
        ++number;
        std::string t = Trim(line);
        if (t.empty() || t[0] == '#' || t[0] == ';') continue;
        // Only the first '=' splits the line; an address ending in "?a=1" stays whole in the
        // value.
        auto eq = t.find('=');
        if (eq == std::string::npos) {
            error = "server.ini line " + std::to_string(number) + " is not KEY = value";
            return false;
        }
        std::string key = Trim(t.substr(0, eq));
        std::string value = Trim(t.substr(eq + 1));
        if (key == "PACKET_KEYS") {
            std::istringstream words(value);
            std::string w;
            std::size_t n = 0;
            while (words >> w) {
                std::uint32_t v;
                // The count is tested before the store, so a 101st word is refused instead of
                // being written past the array.
                if (n >= out.packetKeys.size() || !ParseHex(w, v)) {
                    error = "server.ini: PACKET_KEYS must be 100 hexadecimal numbers";
                    return false;
                }
                out.packetKeys[n++] = v;
            }
            if (n != out.packetKeys.size()) {
                error = "server.ini: PACKET_KEYS must be 100 hexadecimal numbers";
                return false;
            }
            out.hasPacketKeys = true;
        } else if (key == "INVITATION_PASS") {
            std::uint32_t v;
            // ParseHex also accepts shorter words, so the exact length is tested here.
            if (value.size() != 8 || !ParseHex(value, v)) {
                error = "server.ini: INVITATION_PASS must be 8 hexadecimal digits";
                return false;
            }
            // Two digits make one byte, from the left: "0A1B2C3D" becomes 0A, 1B, 2C, 3D. The
            // whole word has already parsed, so each pair must parse too.
            for (int i = 0; i < 4; ++i) {
                std::uint32_t byte;
                ParseHex(value.substr(static_cast<std::size_t>(i) * 2, 2), byte);
                out.invitationPass[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(byte);
            }
            out.hasInvitationPass = true;
        } else if (key == "PATCH_HOST") {
            bool ok = !value.empty();
            for (char c : value)
                if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_')) ok = false;
            if (!ok) {
                error = "server.ini: PATCH_HOST must be a host name or dotted address";
                return false;
            }
            out.patchHost = value;
            out.hasPatchHost = true;
        } else if (key == "PORTAL_URL" || key == "WEBSHOP_URL") {
            if (!IsWebAddress(value)) {
                error = "server.ini: " + key + " must be an http or https address";
                return false;
            }
            if (key == "PORTAL_URL") {
                out.portalUrl = value;
                out.hasPortalUrl = true;
            } else {
                out.webShopUrl = value;
                out.hasWebShopUrl = true;
            }
        } else {
            // A misspelt key fails here instead of quietly leaving a default in place; keys are
            // case-sensitive.
            error = "server.ini line " + std::to_string(number) + ": unknown key " + key;
            return false;
        }
    }
    return true;
}

bool LoadServerIni(ServerSettings& out, std::string& error, const std::string& directory) {
    std::string dir = directory.empty() ? GameDirectory() : directory;
    std::string text;
    // When the file cannot be read, out keeps its old content; a failed parse has already reset
    // it.
    if (!ReadTextFile(JoinPath(dir, "server.ini"), text)) {
        error = "server.ini is missing from " + dir;
        return false;
    }
    return ParseServerIni(text, out, error);
}

}  // namespace plat
