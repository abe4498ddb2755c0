#pragma once
// The framework's serialisation archive, as far as the chat word-list
// archive uses it: little-endian integers, framework strings (a length byte,
// 0xFF then a u16, or 0xFF 0xFFFF then a u32, then the bytes), element
// counts, and object references (a new class as 0xFFFF, schema, name length
// and name; a class seen before as 0x8000 | its index; indexes count classes
// and objects together from 1).
//
// Loading is bounded: a read past the end, or a reference the archive cannot
// hold, marks the archive failed and yields zero or an empty text.
#include "platform/Types.h"

#include <string>
#include <string_view>
#include <vector>

class CArchive {
public:
    // A storing archive that writes into its own buffer.
    CArchive();
    // A loading archive over bytes the caller keeps alive.
    CArchive(const unsigned char* data, std::size_t size);

    bool IsStoring() const { return storing_; }
    bool IsLoading() const { return !storing_; }
    bool Failed() const { return failed_; }
    void Fail() { failed_ = true; }
    const std::vector<unsigned char>& Bytes() const { return out_; }

    void WriteU16(u16 v);
    void WriteU32(u32 v);
    void WriteString(std::string_view s);
    void WriteCount(std::size_t n);
    // The reference that precedes a new object's data.
    void WriteNewObject(const char* className, u16 schema);

    u16 ReadU16();
    u32 ReadU32();
    std::string ReadString();
    std::size_t ReadCount();
    // Reads the reference before an object's data; true when it introduces a
    // new object of exactly this class and schema. Null references and
    // references to objects already read fail the archive: the lists that use
    // it own their elements.
    bool ReadNewObject(const char* className, u16 schema);

private:
    u8 ReadU8();
    bool Need(std::size_t n);

    bool storing_;
    bool failed_ = false;
    std::vector<unsigned char> out_;
    const unsigned char* in_ = nullptr;
    std::size_t size_ = 0;
    std::size_t pos_ = 0;
    // Entry i of the archive's map: the class name for a class, empty for an
    // object. Entry 0 stands for the null reference.
    std::vector<std::string> map_;
};
