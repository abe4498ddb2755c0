// The news address comes from a file the patch server sends: whatever it
// holds, only an http or https address without blanks or control bytes,
// within the caller's buffer, is taken.
#include "launcher/CLauncherDlg.h"
#include "platform/Cp949.h"
#include "platform/Files.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // The first byte is the size of the caller's buffer.
    int bufferSize = data[0] + 1;
    std::string text = plat::TextModeFilter(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    std::string url(static_cast<std::size_t>(bufferSize), '\x7F');
    if (!NewsAddressFromText(text, url.data(), bufferSize)) return 0;
    std::size_t n = strnlen(url.data(), url.size());
    if (n >= url.size()) std::abort();
    std::string lower = plat::Cp949AsciiLower(std::string(url.data(), n));
    if (lower.rfind("http://", 0) != 0 && lower.rfind("https://", 0) != 0) std::abort();
    for (std::size_t i = 0; i < n; ++i)
        if (static_cast<unsigned char>(url[i]) <= 0x20 || url[i] == 0x7F) std::abort();
    if (text.compare(0, n, url.data(), n) != 0) std::abort();  // the file's own first bytes
    return 0;
}
