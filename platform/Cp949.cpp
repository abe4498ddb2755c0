#include "platform/Cp949.h"

#include <iconv.h>

#include <cerrno>
#include <map>
#include <memory>
#include <mutex>

namespace plat {
namespace {

// Bytes of the UTF-8 sequence starting at p (1 for a stray byte).
std::size_t Utf8Length(const char* p, std::size_t left) {
    unsigned char c = static_cast<unsigned char>(*p);
    std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (n > left) return 1;
    for (std::size_t i = 1; i < n; ++i)
        if ((static_cast<unsigned char>(p[i]) & 0xC0) != 0x80) return 1;
    return n;
}

// One pass of iconv over a text from its initial state, appending what it
// makes; false at the first character that does not convert.
bool ConvertRun(iconv_t cd, std::string_view in, std::string& out) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char buf[512];
    while (srcLeft > 0) {
        char* dst = buf;
        std::size_t dstLeft = sizeof buf;
        const std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buf, static_cast<std::size_t>(dst - buf));
        if (r == static_cast<std::size_t>(-1) && errno != E2BIG) return false;
    }
    char* dst = buf;
    std::size_t dstLeft = sizeof buf;
    iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    out.append(buf, static_cast<std::size_t>(dst - buf));
    return true;
}

// Converts with iconv; a character that does not convert becomes one '?' so a
// bad server text never loses the rest of a line. Where a character fails,
// the text is converted again a character at a time: the place iconv stops
// at cannot say where to go on, as glibc's CP949 converter consumes some
// invalid pairs (A2 E8 among them) before it reports them.
std::string Convert(const char* to, const char* from, std::string_view in, char replacement) {
    std::string out;
    if (in.empty()) return out;
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
    out.reserve(in.size() * 2);
    if (!ConvertRun(cd, in, out)) {
        out.clear();
        const bool fromUtf8 = std::string_view(from) == "UTF-8";
        for (std::size_t i = 0; i < in.size();) {
            const std::size_t n = fromUtf8 ? Utf8Length(in.data() + i, in.size() - i) : Cp949CharLen(in, i);
            std::string one;
            if (ConvertRun(cd, in.substr(i, n), one))
                out += one;
            else
                out += replacement;
            i += n;
        }
    }
    iconv_close(cd);
    return out;
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

template <class F>
std::string MapAscii(std::string_view s, F f) {
    std::string out(s);
    for (std::size_t i = 0; i < out.size();) {
        std::size_t n = Cp949CharLen(s, i);
        if (n == 1) out[i] = f(out[i]);
        i += n;
    }
    return out;
}

}  // namespace

// ASCII is the same in both encodings, and most texts are ASCII.
static bool IsAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

std::string Cp949ToUtf8(std::string_view cp949) {
    if (IsAscii(cp949)) return std::string(cp949);
    return Convert("UTF-8", "CP949", cp949, '?');
}

std::string Utf8ToCp949(std::string_view utf8) {
    if (IsAscii(utf8)) return std::string(utf8);
    return Convert("CP949", "UTF-8", utf8, '?');
}

bool CharsetToUtf8(std::string_view text, std::string_view charset, std::string& out) {
    // A label from outside: only the letters encoding names are made of.
    if (charset.empty() || charset.size() > 40) return false;
    for (char c : charset)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
              c == '.' || c == ':'))
            return false;
    const std::string name(charset);
    iconv_t cd = iconv_open("UTF-8", name.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    iconv_close(cd);
    out = Convert("UTF-8", name.c_str(), text, '?');
    return true;
}

bool IsValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t n = Utf8Length(text.data() + i, text.size() - i);
        // A lone continuation byte or a lead without its trail is no UTF-8.
        if (n == 1 || c < 0xC2 || c > 0xF4) return false;
        i += n;
    }
    return true;
}

const std::string& KR(const char* utf8Literal) {
    static std::mutex mutex;
    static std::map<const char*, std::unique_ptr<std::string>> cache;
    std::lock_guard<std::mutex> lock(mutex);
    auto& slot = cache[utf8Literal];
    if (!slot) slot = std::make_unique<std::string>(Utf8ToCp949(utf8Literal));
    return *slot;
}

std::size_t Cp949CharLen(std::string_view s, std::size_t i) {
    if (i >= s.size()) return 0;
    if (Cp949IsLead(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) return 2;
    return 1;
}

std::size_t Cp949FitLength(std::string_view s, std::size_t maxBytes) {
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t n = Cp949CharLen(s, i);
        if (i + n > maxBytes) break;
        i += n;
    }
    return i;
}

std::size_t Cp949Count(std::string_view s) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < s.size(); i += Cp949CharLen(s, i)) ++count;
    return count;
}

std::string Cp949AsciiLower(std::string_view s) { return MapAscii(s, LowerAscii); }
std::string Cp949AsciiUpper(std::string_view s) { return MapAscii(s, UpperAscii); }

int Cp949CaseCompare(std::string_view a, std::string_view b) {
    std::string la = Cp949AsciiLower(a), lb = Cp949AsciiLower(b);
    int c = la.compare(lb);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace plat
