// The locator's answer, one receive of at most 260 bytes from the network:
// anything that is taken is a host without TAB that fits its field and a
// port in 1..65535; anything else changes nothing.
#include "launcher/CServerLocator.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > patch::kLocatorBufferSize) size = patch::kLocatorBufferSize;
    CServerLocator locator;
    // From a buffer of exactly the received size, so a read past it is seen.
    std::string exact(reinterpret_cast<const char*>(data), size);
    bool taken = locator.TakeAnswer(reinterpret_cast<const unsigned char*>(exact.data()), static_cast<int>(size));
    std::size_t n = strnlen(locator.Host(), patch::kNameSize);
    if (!taken) {
        if (n != 0 || locator.Port() != 0) std::abort();
        return 0;
    }
    if (n == 0 || n >= patch::kNameSize || std::strchr(locator.Host(), '\t')) std::abort();
    if (locator.Port() < 1 || locator.Port() > 65535) std::abort();
    return 0;
}
