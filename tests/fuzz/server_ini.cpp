// server.ini is edited by hand: any text parses or is refused with a text,
// what is taken is well formed, and no value ever appears in the error.
#include "platform/ServerIni.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

bool WebAddress(const std::string& s) {
    if (s.rfind("http://", 0) != 0 && s.rfind("https://", 0) != 0) return false;
    for (unsigned char c : s)
        if (c <= 0x20 || c == 0x7F) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    plat::ServerSettings s;
    std::string error;
    if (plat::ParseServerIni(text, s, error)) {
        if (s.hasPatchHost && s.patchHost.empty()) std::abort();
        for (char c : s.patchHost)
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '-' ||
                  c == '_'))
                std::abort();
        if (!WebAddress(s.portalUrl) || !WebAddress(s.webShopUrl)) std::abort();
        return 0;
    }
    if (error.empty()) std::abort();
    // The keys and the pass are shared with the servers: a refusal names the
    // line or the key, never a value of their form (hexadecimal digits)
    // that stood after the '='.
    std::vector<std::pair<std::string, std::string>> pairs;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string value = line.substr(eq + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.erase(0, 1);
        while (!value.empty() && static_cast<unsigned char>(value.back()) <= ' ') value.pop_back();
        pairs.emplace_back(line.substr(0, eq), value);
    }
    for (const auto& [unused, value] : pairs) {
        bool hex = value.size() >= 8;
        for (char c : value)
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ' ') hex = false;
        // An unknown key is named in the error, and a key may hold anything.
        for (const auto& [key, unusedValue] : pairs)
            if (key.find(value) != std::string::npos) hex = false;
        if (hex && error.find(value) != std::string::npos) std::abort();
    }
    return 0;
}
