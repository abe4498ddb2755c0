/*
 * Loads a whole settings text into memory, looks up values by key, converts them, and writes the
 * player's switches back in a fixed layout. Open fills the text; a lookup then goes through
 * FindValue, which cuts out one value, to Scan, which splits it into tokens and converts them by
 * the format letters. ReadInto takes that path once per switch. Nothing is indexed, so each lookup
 * walks the text from its start. Saving works from a ClientSettings alone and does not touch the
 * loaded text.
 */
#include "client/settings/CSettingsFile.h"

#include "platform/Files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The value's integer as the C library's atoi reads it, without its overflow.
int AtoiBounded(const char* s) {
    while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    long long v = 0;
    while (*s >= '0' && *s <= '9') {
        v = v * 10 + (*s++ - '0');
        // Clamping at 2^31 on every digit keeps v from overflowing however long the number is, and
        // still lets "-2147483648" through. A positive value is cut once more below, so
        // "3000000000" gives 2147483647.
        if (v > 0x80000000LL) v = 0x80000000LL;
    }
    if (negative) v = -v;
    if (v > 0x7FFFFFFFLL) v = 0x7FFFFFFFLL;
    return static_cast<int>(v);
}

// Reads hexadecimal digits up to the first other character. There is no "0x" prefix: "0x1F" stops
// at the x and gives 0. More than eight digits keep the low 32 bits, and a minus negates modulo
// 2^32, so "-1" gives 0xFFFFFFFF.
u32 HexValue(const char* s) {
    bool negative = false;
    if (*s == '-') {
        negative = true;
        ++s;
    }
    u32 v = 0;
    for (;; ++s) {
        int d;
        if (*s >= '0' && *s <= '9') d = *s - '0';
        else if (*s >= 'a' && *s <= 'f') d = *s - 'a' + 10;
        else if (*s >= 'A' && *s <= 'F') d = *s - 'A' + 10;
        else break;
        v = v * 16 + static_cast<u32>(d);
    }
    return negative ? 0u - v : v;
}

}  // namespace

bool CSettingsFile::Open(const char* path) {
    // Closing first means a failed open leaves IsOpen false instead of showing the previous file
    // as open.
    Close();
    if (!path || !plat::ReadWholeFile(path, text_)) return false;
    // The text ends at its first zero byte, as the whole-file buffer did.
    auto nul = text_.find('\0');
    if (nul != std::string::npos) text_.resize(nul);
    open_ = true;
    return true;
}

void CSettingsFile::Close() {
    text_.clear();
    text_.shrink_to_fit();
    open_ = false;
}

bool CSettingsFile::FindValue(const char* key, char* value) const {
    if (!key || !value) return false;
    const std::size_t keyLen = std::strlen(key);
    std::size_t pos = 0;
    const std::size_t n = text_.size();
    while (pos < n) {
        std::size_t end = text_.find('\n', pos);
        if (end == std::string::npos) end = n;
        std::size_t w = pos;
        while (w < end && !IsBlank(text_[w])) ++w;
        // The length test makes the match whole, so "BGM2" is not BGM. The first matching line
        // wins; later lines with the same key are not reached.
        if (w > pos && w - pos == keyLen && text_.compare(pos, keyLen, key) == 0) {
            std::size_t eq = text_.find('=', pos);
            // An "=" found beyond the line end belongs to another line. A key without its own "="
            // counts as found, with an empty value.
            std::size_t v = (eq == std::string::npos || eq >= end) ? end : eq + 1;
            while (v < end && IsBlank(text_[v])) ++v;
            std::size_t e = v;
            while (e < end && text_[e] != '\r' && text_[e] != '\n') ++e;
            std::size_t len = std::min(e - v, kValueBytes - 1);
            std::memcpy(value, text_.data() + v, len);
            value[len] = '\0';
            return true;
        }
        pos = end + 1;
    }
    return false;
}

// Only the "%" letters of the format matter; other characters in it are passed over and not
// compared with the value. A missing key and an empty value both return 0.
int CSettingsFile::Scan(const char* key, const char* format, const Out* outs, std::size_t count) const {
    char value[kValueBytes];
    if (!format || !FindValue(key, value)) return 0;
    const char* v = value;
    std::size_t next = 0;
    int taken = 0;
    for (const char* f = format; *f; ++f) {
        if (*f != '%') continue;
        while (*v && IsBlank(*v)) ++v;
        if (!*v) break;
        char token[kTokenBytes];
        std::size_t len = 0;
        while (v[len] && !IsBlank(v[len]) && len < kTokenBytes - 1) {
            token[len] = v[len];
            ++len;
        }
        if (len == 0) break;
        token[len] = '\0';
        // A token longer than its buffer ends at the next blank all the same.
        v += len;
        while (*v && !IsBlank(*v)) ++v;
        ++taken;
        const char letter = f[1];
        // Stepping over the letter keeps "%%" from being read as two conversions. A "%" at the
        // very end has no letter, and f stays put so that the loop still meets the terminator.
        if (letter) ++f;
        const Out* out = next < count ? &outs[next] : nullptr;
        // An output is used up only when its kind fits the letter. On a mismatch the token is
        // still counted, and the same output is offered to the next conversion.
        auto take = [&](OutKind k) -> const Out* {
            if (!out || out->kind != k) return nullptr;
            ++next;
            return out;
        };
        switch (letter) {
        case 'd': case 'D': case 'u': case 'U':
            if (const Out* o = take(OutKind::Int)) *static_cast<s32*>(o->target) = AtoiBounded(token);
            break;
        case 'x': case 'X':
            if (const Out* o = take(OutKind::Int)) *static_cast<u32*>(o->target) = HexValue(token);
            break;
        case 'f': case 'F': case 'g': case 'G':
            if (const Out* o = take(OutKind::Float)) *static_cast<float*>(o->target) = static_cast<float>(std::atof(token));
            break;
        case 's': case 'S':
            if (const Out* o = take(OutKind::Text)) {
                // One byte is held back for the terminator: a char[8] takes at most 7 characters
                // of the token.
                std::size_t l = std::min(len, o->size - 1);
                std::memcpy(o->target, token, l);
                static_cast<char*>(o->target)[l] = '\0';
            }
            break;
        default:
            break;
        }
    }
    return taken;
}

std::string CSettingsFile::Format(const ClientSettings& s) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer,
                  "WHISPER_FLAG = %d\r\nINVITE_FLAG  = %d\r\nWINDOW_SCREEN = %d\r\nBGM = %d\r\nSFX = %d\r\n"
                  "AUTO_READY = %d\r\n",
                  static_cast<int>(s.whisperRefusal), static_cast<int>(s.inviteRefusal), s.windowed, s.musicOn,
                  s.effectsOn, s.autoReady);
    return buffer;
}

bool CSettingsFile::Save(const char* path, const ClientSettings& values) {
    if (!path) return false;
    return plat::WriteFileAtomic(path, Format(values));
}

void CSettingsFile::ReadInto(ClientSettings& s) const {
    int n = 0;
    auto read = [&](const char* key, auto& field) {
        // The count guards the field: a missing key or an empty value leaves it alone. "BGM = 2"
        // stores 1, and "BGM = on" stores 0, since a token without digits converts to 0.
        if (GetValue(key, "%d", &n) > 0) field = n != 0 ? 1 : 0;
    };
    read("WHISPER_FLAG", s.whisperRefusal);
    read("INVITE_FLAG", s.inviteRefusal);
    read("WINDOW_SCREEN", s.windowed);
    read("BGM", s.musicOn);
    read("SFX", s.effectsOn);
    read("AUTO_READY", s.autoReady);
}
