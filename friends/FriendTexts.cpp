/*
 * Builds the tree's labels and icon numbers and reads names back out of labels. The two directions
 * depend on each other: the label builders put a blank after the name, and the readers cut there,
 * so a change to one format needs the matching change in its reader.
 */
#include "friends/FriendTexts.h"

#include "friends/CFriendTable.h"
#include "platform/Cp949.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace friendtext {

namespace {
constexpr std::size_t kGroupLabelName = 13;
constexpr char kBlank = ' ';
}  // namespace

const char* DefaultGroup() { return plat::KR("친구").c_str(); }

// Prints twice: once without a buffer to learn the length, then into one of that length plus the
// terminator. The first pass uses up its argument list, hence the copy. An empty or failed result
// returns an empty string.
std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out;
    if (n > 0) {
        std::vector<char> buffer(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        out.assign(buffer.data(), static_cast<std::size_t>(n));
    }
    va_end(args);
    return out;
}

int IconFor(s16 presence, int relation) {
    switch (relation) {
    case CFriendTable::kFriend:
        if (presence < 0) return kIconOffline;
        // Presence 0 to 4 maps to icons 4 to 8; anything higher falls back to the group icon.
        return presence <= 4 ? kIconOnline + presence : kIconGroup;
    case CFriendTable::kDeleteAsked: return kIconDeleteAsked;
    case CFriendTable::kRequestSent: return kIconRequestSent;
    default: return kIconGroup;
    }
}

std::string FriendLabel(std::string_view nameView, s16 presence, int relation) {
    // The view need not end in a zero byte, which %s requires, so the name is copied first.
    const std::string name(nameView);
    switch (relation) {
    case CFriendTable::kFriend:
        switch (presence) {
        case -1: return Format("%s%c%s", name.c_str(), kBlank, plat::KR("(오프라인)").c_str());
        case 0: return Format("%s%c(%s)", name.c_str(), kBlank, plat::KR("꾸루").c_str());
        case 1: return Format("%s%c(%s)", name.c_str(), kBlank, plat::KR("카레").c_str());
        case 2: case 3: case 4: return Format("%s%c(%s)", name.c_str(), kBlank, "Unknowned");
        default: return {};
        }
    case CFriendTable::kDeleteAsked: return Format("%s%c%s", name.c_str(), kBlank, plat::KR("(삭제요청옴)").c_str());
    case CFriendTable::kRequestSent: return Format("%s%c%s", name.c_str(), kBlank, plat::KR("(친구요청함)").c_str());
    default: return {};
    }
}

std::string GroupLabel(std::string_view name, int online, int total) {
    const std::string shown = plat::Cp949Cut(name, kGroupLabelName);
    return Format("%s%c(%d/%d)", shown.c_str(), kBlank, online, total);
}

// Without a blank, find returns npos and the whole label is the name.
std::string NameFromLabel(std::string_view label) { return std::string(label.substr(0, label.find(kBlank))); }

std::string GroupNameFromLabel(std::string_view label) {
    // Searching from the end keeps a name that itself contains " (": "A (b) (1/3)" gives "A (b)".
    // A label without counts comes back whole.
    const std::size_t counts = label.rfind(" (");
    return std::string(label.substr(0, counts));
}

}  // namespace friendtext
