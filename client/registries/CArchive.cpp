/*
 * Stores and loads numbers, strings and tagged objects as a little-endian byte stream in memory.
 * Storing appends to a buffer; loading moves a position over bytes the caller keeps alive. A
 * failed read sets a lasting flag and later reads yield zero or empty values, so a caller may
 * check once at the end. Both directions number classes and objects alike in one table, so objects
 * must be read in the order they were written.
 */
#include "client/registries/CArchive.h"

namespace {
constexpr u16 kNewClassTag = 0xFFFF;
constexpr u16 kClassTag = 0x8000;
constexpr u16 kBigObjectTag = 0x7FFF;
constexpr u32 kBigClassTag = 0x80000000u;
}  // namespace

// Entry 0 is reserved for the null reference, so real indexes start at 1.
CArchive::CArchive() : storing_(true), map_(1) {}

CArchive::CArchive(const unsigned char* data, std::size_t size)
    : storing_(false), in_(data), size_(data ? size : 0), map_(1) {}

void CArchive::WriteU16(u16 v) {
    out_.push_back(static_cast<unsigned char>(v & 0xFF));
    out_.push_back(static_cast<unsigned char>(v >> 8));
}

void CArchive::WriteU32(u32 v) {
    WriteU16(static_cast<u16>(v & 0xFFFF));
    WriteU16(static_cast<u16>(v >> 16));
}

void CArchive::WriteString(std::string_view s) {
    if (s.size() < 0xFF) {
        // Lengths up to 254 take one byte; 255 is written as FF FF 00. The next limit stops below
        // 0xFFFE because the reader takes that value as the wide-string mark.
        out_.push_back(static_cast<unsigned char>(s.size()));
    } else if (s.size() < 0xFFFE) {
        out_.push_back(0xFF);
        WriteU16(static_cast<u16>(s.size()));
    } else {
        out_.push_back(0xFF);
        WriteU16(0xFFFF);
        WriteU32(static_cast<u32>(s.size()));
    }
    out_.insert(out_.end(), s.begin(), s.end());
}

void CArchive::WriteCount(std::size_t n) {
    if (n < 0xFFFF) {
        WriteU16(static_cast<u16>(n));
    } else {
        WriteU16(0xFFFF);
        WriteU32(static_cast<u32>(n));
    }
}

// The first object of a class writes its name and takes two entries, class 1 and object 2. The
// next one of that class writes just 0x8001 and becomes entry 3.
void CArchive::WriteNewObject(const char* className, u16 schema) {
    std::size_t cls = 0;
    for (std::size_t i = 1; i < map_.size(); ++i)
        if (map_[i] == className) cls = i;
    if (cls == 0) {
        WriteU16(kNewClassTag);
        WriteU16(schema);
        std::string_view name(className);
        WriteU16(static_cast<u16>(name.size()));
        out_.insert(out_.end(), name.begin(), name.end());
        map_.emplace_back(className);
    } else if (cls < kBigObjectTag) {
        WriteU16(static_cast<u16>(kClassTag | cls));
    } else {
        WriteU16(kBigObjectTag);
        WriteU32(kBigClassTag | static_cast<u32>(cls));
    }
    map_.emplace_back();  // the object
}

bool CArchive::Need(std::size_t n) {
    // Subtracting from the size, rather than adding to the position, keeps a huge length from
    // wrapping round and passing the test.
    if (failed_ || size_ - pos_ < n) {
        failed_ = true;
        return false;
    }
    return true;
}

u8 CArchive::ReadU8() { return Need(1) ? in_[pos_++] : 0; }

u16 CArchive::ReadU16() {
    if (!Need(2)) return 0;
    u16 v = static_cast<u16>(in_[pos_] | (in_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
}

u32 CArchive::ReadU32() {
    // Separate statements fix the order: the low half is read first.
    u32 lo = ReadU16();
    return lo | (static_cast<u32>(ReadU16()) << 16);
}

std::string CArchive::ReadString() {
    std::size_t n = ReadU8();
    if (n == 0xFF) {
        n = ReadU16();
        if (n == 0xFFFE) {  // a wide-character string: not written by this program
            failed_ = true;
            return {};
        }
        if (n == 0xFFFF) n = ReadU32();
    }
    if (!Need(n)) return {};
    std::string s(reinterpret_cast<const char*>(in_ + pos_), n);
    pos_ += n;
    return s;
}

std::size_t CArchive::ReadCount() {
    std::size_t n = ReadU16();
    if (n == 0xFFFF) n = ReadU32();
    return n;
}

bool CArchive::ReadNewObject(const char* className, u16 schema) {
    u16 tag = ReadU16();
    if (failed_) return false;
    if (tag == kNewClassTag) {
        u16 fileSchema = ReadU16();
        u16 length = ReadU16();
        if (!Need(length)) return false;
        std::string name(reinterpret_cast<const char*>(in_ + pos_), length);
        pos_ += length;
        if (name != className || fileSchema != schema) {
            failed_ = true;
            return false;
        }
        map_.push_back(name);
    } else {
        u32 index;
        bool isClass;
        if (tag == kBigObjectTag) {
            u32 big = ReadU32();
            isClass = (big & kBigClassTag) != 0;
            index = big & ~kBigClassTag;
        } else {
            isClass = (tag & kClassTag) != 0;
            index = tag & static_cast<u16>(~kClassTag);
        }
        // Only a class seen before may be named; a null reference or an
        // object read before cannot become a second owned element.
        if (!isClass || failed_ || index == 0 || index >= map_.size() || map_[index] != className) {
            failed_ = true;
            return false;
        }
    }
    // The object takes an entry as well, or later class indexes would no longer match the
    // writer's.
    map_.emplace_back();
    return true;
}
