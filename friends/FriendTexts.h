#pragma once
// The friend list's shared texts and the labels of its tree, in CP949.
//
// A friend's label is its name, a blank and its state; a group's label is
// its name (at most 13 bytes), a blank and "(online/all)". The icon index of
// an item is also its sort key: higher icons (online friends) come first.
#include "platform/Types.h"

#include <string>
#include <string_view>

namespace friendtext {

// "친구": the default group, which can be neither renamed nor deleted.
const char* DefaultGroup();

// printf into a std::string (CP949 in, CP949 out).
std::string Format(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// Icons: 0 group (or a friend of an unknown relation), 1 delete asked,
// 2 request waiting, 3 offline, 4 + presence online.
enum Icon : int { kIconGroup = 0, kIconDeleteAsked = 1, kIconRequestSent = 2, kIconOffline = 3, kIconOnline = 4 };
int IconFor(s16 presence, int relation);

std::string FriendLabel(std::string_view name, s16 presence, int relation);
std::string GroupLabel(std::string_view name, int online, int total);
// A friend's name: the label's text before its first blank.
std::string NameFromLabel(std::string_view label);
// A group's name: the label without its " (n/m)" counts, so that names with
// a blank ("새 그룹") read back whole.
std::string GroupNameFromLabel(std::string_view label);

}  // namespace friendtext
