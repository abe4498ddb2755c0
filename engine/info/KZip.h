#pragma once
// The compressed files of the data tree (info files and track maps): a u32
// little-endian raw size, then one zlib stream that inflates to exactly that
// many bytes. Failures show an unowned box captioned "Kistu Error Messaging
// System", as the engine always reported them.
#include <string_view>
#include <vector>

class KZip {
public:
    // On success out holds exactly the raw bytes. On failure out is empty
    // and everything allocated is freed. A file whose stream inflates to
    // more or fewer bytes than its header says, or that ends early, is an
    // extraction error.
    bool Decompress(std::string_view path, std::vector<unsigned char>& out);
    // The same over bytes already read (the file's whole content).
    bool DecompressBytes(const unsigned char* data, std::size_t size, std::vector<unsigned char>& out);
};
