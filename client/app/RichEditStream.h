#pragma once
// The two stream callbacks that carry a chat log from one rich-text pane to
// another through a byte string (the cookie): out appends every byte it is
// given (zero bytes too); in hands out the front of the string and removes
// it, so a stream that starts on an empty string ends at once. Both return 0.
#include <cstdint>
#include <string>

std::uint32_t RichEditStreamOut(std::uintptr_t cookie, std::uint8_t* buffer, long size, long* done);
std::uint32_t RichEditStreamIn(std::uintptr_t cookie, std::uint8_t* buffer, long size, long* done);
