/*
 * Moves bytes between rich-text stream buffers and a std::string whose address travels in the
 * cookie, so that string must outlive the streaming.
 */
#include "client/app/RichEditStream.h"

#include <algorithm>
#include <cstring>

std::uint32_t RichEditStreamOut(std::uintptr_t cookie, std::uint8_t* buffer, long size, long* done) {
    auto* s = reinterpret_cast<std::string*>(cookie);
    const long n = std::max(size, 0L);
    if (s && buffer) s->append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
    if (done) *done = n;
    return 0;
}

std::uint32_t RichEditStreamIn(std::uintptr_t cookie, std::uint8_t* buffer, long size, long* done) {
    auto* s = reinterpret_cast<std::string*>(cookie);
    std::size_t n = 0;
    if (s && buffer && size > 0) {
        // With 5000 bytes left and a 4096-byte buffer, two calls give 4096 and 904, and a third
        // reports 0.
        n = std::min(static_cast<std::size_t>(size), s->size());
        std::memcpy(buffer, s->data(), n);
        s->erase(0, n);
    }
    if (done) *done = static_cast<long>(n);
    return 0;
}
