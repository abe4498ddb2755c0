/*
 * Decodes scrambled word lists and searches texts for their words. Load reads a whole file and
 * hands the bytes to LoadBytes, which fills the public header fields and appends each decoded word
 * to the chosen list. Contains stops at the first word that begins on a character boundary.
 */
#include "engine/text/KWordFilter.h"

#include "platform/Files.h"

#include <cstring>

bool KWordFilter::Load(const char* path, int toSecondList) {
    if (!path) return false;
    std::vector<unsigned char> bytes;
    if (!plat::ReadWholeFile(path, bytes)) return false;
    return LoadBytes(bytes.data(), bytes.size(), toSecondList);
}

bool KWordFilter::LoadBytes(const unsigned char* data, std::size_t size, int toSecondList) {
    std::size_t pos = 0;
    auto u32At = [&](std::size_t at) {
        return static_cast<u32>(data[at]) | (static_cast<u32>(data[at + 1]) << 8) |
               (static_cast<u32>(data[at + 2]) << 16) | (static_cast<u32>(data[at + 3]) << 24);
    };
    if (!data || size < 20) return false;
    headerA = u32At(0);
    wordCount = static_cast<s32>(u32At(4));
    keyStart = u32At(8);
    keyStep = u32At(12);
    headerB = u32At(16);
    pos = 20;
    auto& list = toSecondList ? second_ : first_;
    u8 key = static_cast<u8>(keyStart & 0xFF);
    const u8 step = static_cast<u8>(keyStep & 0xFF);
    for (s32 w = 0; w < wordCount; ++w) {
        // Since pos never passes size, this unsigned subtraction cannot wrap.
        if (size - pos < 2) return false;
        auto length = static_cast<s16>(data[pos] | (data[pos + 1] << 8));
        pos += 2;
        if (length < 0 || static_cast<std::size_t>(length) > size - pos) return false;
        std::string word(reinterpret_cast<const char*>(data + pos), static_cast<std::size_t>(length));
        pos += static_cast<std::size_t>(length);
        for (char& ch : word) {
            // With a start key of 5 and a step of 3, successive bytes are XORed with 5, 8 and 11;
            // the u8 key wraps at 256.
            ch = static_cast<char>(static_cast<u8>(ch) ^ key);
            key = static_cast<u8>(key + step);
        }
        list.push_back(std::move(word));
    }
    return true;
}

bool KWordFilter::Contains(const char* text) {
    if (!text) return false;
    std::size_t textLength = std::strlen(text);
    for (const std::string& word : first_) {
        // A word is a terminated text: it ends at its first zero byte.
        const char* hit = std::strstr(text, word.c_str());
        if (!hit) continue;
        auto offset = static_cast<std::size_t>(hit - text);
        lastMatch_ = static_cast<int>(offset);
        if (offset == 0) return true;
        // The walk from the start steps two bytes over a lead byte with its high bit set, one
        // otherwise. If a two-byte character fills offsets 0 and 1 and the hit is at 1, i goes
        // from 0 to 2, misses 1, and the word does not count.
        std::size_t i = 0;
        while (i < offset && i < textLength) i += (static_cast<u8>(text[i]) & 0x80) ? 2 : 1;
        if (i == offset) return true;
    }
    return false;
}
