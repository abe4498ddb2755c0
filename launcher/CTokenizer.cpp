/*
 * Splits a byte buffer into fields by moving position_ towards length_; the derived classes supply
 * the bytes, one pointing at the caller's memory and the other holding its own copy. Setting new
 * data puts the position back to 0. ParseInt and TrimText work separately on terminated strings.
 */
#include "launcher/CTokenizer.h"

#include "launcher/TextUtil.h"

#include <cstdint>
#include <cstring>
#include <new>

CTokenizer::~CTokenizer() = default;

namespace {

bool IsDelimiter(char c, const char* delimiters, int count) {
    for (int i = 0; i < count; ++i)
        if (delimiters[i] == c) return true;
    return false;
}

}  // namespace

// With outSize 4 the field "abcdef" leaves "abc" in out and returns 6, so a result of outSize or
// more tells the caller that the field was cut.
int CTokenizer::ReadToken(char* out, std::size_t outSize, const char* delimiters, int count) {
    if (outSize > 0) out[0] = '\0';
    const char* data = GetData();
    if (!data) return 0;
    int n = 0;
    std::size_t kept = 0;
    while (position_ < length_) {
        char c = data[position_++];
        if (IsDelimiter(c, delimiters, count)) break;
        if (kept + 1 < outSize) out[kept++] = c;
        ++n;
    }
    if (outSize > 0) out[kept] = '\0';
    return n;
}

int CTokenizer::ReadNextToken(char* out, std::size_t outSize, const char* delimiters, int count) {
    while (position_ < length_) {
        int n = ReadToken(out, outSize, delimiters, count);
        if (n != 0) return n;
    }
    return 0;
}

// "a,b,c" counts 3, but "a,b," counts 2, since a separator in the last byte opens no further
// field.
int CTokenizer::CountFields(int start, char ch) const {
    const char* data = GetData();
    if (!data || start < 0) return 0;
    int n = start < length_ ? 1 : 0;
    for (int i = start; i < length_ - 1; ++i)
        if (data[i] == ch) ++n;
    return n;
}

// Only the pointer is kept, so the caller's bytes must outlive the reading.
bool CRefTokenizer::SetData(const char* data, int length) {
    if (!data) return false;
    data_ = data;
    length_ = length < 0 ? 0 : length;
    position_ = 0;
    return true;
}

CCopyTokenizer::~CCopyTokenizer() { delete[] buffer_; }

bool CCopyTokenizer::Assign(const void* bytes, int length) {
    if (!bytes || length < 1) return false;
    // The buffer grows but never shrinks; a shorter assignment reuses it.
    if (length > capacity_) {
        delete[] buffer_;
        buffer_ = new (std::nothrow) char[static_cast<std::size_t>(length)];
        capacity_ = buffer_ ? length : 0;
        if (!buffer_) {
            // With no buffer the length must be 0 as well, or the read loops would run on a null
            // pointer.
            length_ = 0;
            position_ = 0;
            return false;
        }
    }
    std::memcpy(buffer_, bytes, static_cast<std::size_t>(length));
    length_ = length;
    position_ = 0;
    return true;
}

// Takes an optional '-' and digits; a blank, a '+' or any other character gives the default.
int ParseInt(const char* text, int defaultValue) {
    if (!text || !text[0]) return defaultValue;
    for (const char* p = text + 1; *p; ++p)
        if (*p < '0' || *p > '9') return defaultValue;
    bool negative = text[0] == '-';
    if (!negative && (text[0] < '0' || text[0] > '9')) return defaultValue;
    std::uint32_t v = 0;
    // Unsigned arithmetic makes an over-long number wrap modulo 2^32 instead of overflowing a
    // signed int.
    for (const char* p = negative ? text + 1 : text; *p; ++p) v = v * 10u + static_cast<std::uint32_t>(*p - '0');
    if (negative) v = 0u - v;
    return static_cast<int>(v);
}

char* TrimText(char* text) {
    if (!text) return text;
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    std::size_t len = std::strlen(text);
    std::size_t begin = 0;
    while (begin < len && blank(text[begin])) ++begin;
    std::size_t end = len;
    while (end > begin && blank(text[end - 1])) --end;
    // Source and destination overlap in the same string, which memmove allows.
    std::memmove(text, text + begin, end - begin);
    text[end - begin] = '\0';
    return text;
}
