#include "engine/util/ScanKey.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>

namespace scankey {
namespace {

bool EndsToken(char c) { return static_cast<unsigned char>(c) <= 32 || c == '*'; }

// atoi: optional sign, then digits; anything else ends the number. Values
// beyond 32 bits saturate instead of overflowing.
s32 ParseInt(const char* b, const char* e) {
    bool negative = false;
    if (b < e && (*b == '+' || *b == '-')) negative = *b++ == '-';
    std::int64_t v = 0;
    for (; b < e && *b >= '0' && *b <= '9'; ++b) {
        v = v * 10 + (*b - '0');
        if (v > std::int64_t{1} << 32) v = std::int64_t{1} << 32;
    }
    if (negative) v = -v;
    if (v > std::numeric_limits<s32>::max()) v = std::numeric_limits<s32>::max();
    if (v < std::numeric_limits<s32>::min()) v = std::numeric_limits<s32>::min();
    return static_cast<s32>(v);
}

// atof in the "C" locale: the longest prefix that is a decimal number, as a
// double, then rounded once to float.
float ParseFloat(const char* b, const char* e) {
    bool negative = false;
    if (b < e && (*b == '+' || *b == '-')) negative = *b++ == '-';
    // from_chars takes a minus of its own; atof takes one sign only.
    if (b < e && (*b == '+' || *b == '-')) return 0.0f;
    double v = 0.0;
    std::from_chars(b, e, v, std::chars_format::general);
    return static_cast<float>(negative ? -v : v);
}

void StoreInt(const Out& o, s32 v) {
    switch (o.size) {
    case 1: { u8 b = static_cast<u8>(v); std::memcpy(o.target, &b, 1); break; }
    case 2: { u16 h = static_cast<u16>(v); std::memcpy(o.target, &h, 2); break; }
    case 4: std::memcpy(o.target, &v, 4); break;
    case 8: {
        std::int64_t w = o.kind == Kind::Signed ? std::int64_t{v} : std::int64_t{static_cast<u32>(v)};
        std::memcpy(o.target, &w, 8);
        break;
    }
    default: break;
    }
}

}  // namespace

bool Scan(const char* const* text, const char* key, const char* format, const Out* outs, std::size_t count) {
    if (!text || !*text || !key || !*key) return false;
    const char* at = std::strstr(*text, key);
    if (!at) return false;
    const char* pos = at + std::strlen(key);
    if (!format) return true;

    std::size_t next = 0;
    for (const char* f = format; *f; ++f) {
        if (*f != '%') continue;
        char letter = f[1];
        if (letter == '\0') break;
        ++f;

        while (*pos == ' ' || *pos == '\t') ++pos;
        const char* begin = pos;
        const char* end = pos;
        if (!EndsToken(*pos)) {
            while (!EndsToken(*end)) ++end;
        }
        // The read position moves behind the character that ended the token,
        // but never past the terminator.
        pos = *end ? end + 1 : end;

        bool number = letter == 'd' || letter == 'D' || letter == 'u' || letter == 'U';
        bool real = letter == 'f' || letter == 'F' || letter == 'g' || letter == 'G';
        bool word = letter == 's' || letter == 'S';
        if (!number && !real && !word) continue;
        if (next >= count) continue;
        const Out& o = outs[next++];
        if (!o.target) continue;
        if (number && (o.kind == Kind::Signed || o.kind == Kind::Unsigned)) {
            StoreInt(o, ParseInt(begin, end));
        } else if (real && o.kind == Kind::Float) {
            float v = ParseFloat(begin, end);
            std::memcpy(o.target, &v, sizeof v);
        } else if (word && o.kind == Kind::Text && o.size > 0) {
            std::size_t n = static_cast<std::size_t>(end - begin);
            if (n > o.size - 1) n = o.size - 1;
            char* dst = static_cast<char*>(o.target);
            std::memcpy(dst, begin, n);
            dst[n] = '\0';
        }
        // A directive whose output has another type leaves that output alone.
    }
    return true;
}

}  // namespace scankey
