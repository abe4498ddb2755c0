/*
 * Unpacks a file made of a 4-byte little-endian raw size followed by a zlib stream. Decompress
 * reads the whole file into memory and hands it to DecompressBytes, which inflates it in one
 * buffer and accepts it only if the stream yields exactly the size stated. The output is cleared
 * at the start and is left empty on failure.
 */
#include "engine/info/KZip.h"

#include "platform/Files.h"
#include "platform/MessageBox.h"

#include <zlib.h>

#include <cstdio>
#include <memory>

namespace {

constexpr const char* kCaption = "Kistu Error Messaging System";

void Fail(const char* text) { plat::ShowMessageBox(plat::BoxKind::Ok, kCaption, text); }

// deflate cannot expand more than about 1032 : 1, so a header that claims more
// is a damaged file, refused before anything that large is allocated.
constexpr unsigned long long kMaxRatio = 1032;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

bool KZip::Decompress(std::string_view path, std::vector<unsigned char>& out) {
    out.clear();
    std::unique_ptr<std::FILE, FileCloser> f(plat::OpenFile(path, "rb"));
    if (!f) {
        Fail("KZip:file open failed!!");
        return false;
    }
    // A failed seek or size query returns false without a box, unlike a failed open or read.
    if (std::fseek(f.get(), 0, SEEK_END) != 0) return false;
    long size = std::ftell(f.get());
    if (size < 0 || std::fseek(f.get(), 0, SEEK_SET) != 0) return false;
    std::vector<unsigned char> data(static_cast<std::size_t>(size));
    if (size > 0 && std::fread(data.data(), 1, data.size(), f.get()) != data.size()) {
        Fail("KZip:Extract process Error!!");
        return false;
    }
    // The file is closed before inflating, since its bytes are now in memory.
    f.reset();
    return DecompressBytes(data.data(), data.size(), out);
}

bool KZip::DecompressBytes(const unsigned char* data, std::size_t size, std::vector<unsigned char>& out) {
    out.clear();
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) {
        Fail("KZip:Compress Initialize Failed!!!!");
        return false;
    }
    auto fail = [&](const char* text) {
        inflateEnd(&zs);
        // Swapping with an empty vector releases the memory, which clear() would keep.
        std::vector<unsigned char>().swap(out);
        Fail(text);
        return false;
    };
    if (size < 4) return fail("KZip:Extract process Error!!");
    unsigned long long raw = static_cast<unsigned long long>(data[0]) | (static_cast<unsigned long long>(data[1]) << 8) |
                             (static_cast<unsigned long long>(data[2]) << 16) |
                             (static_cast<unsigned long long>(data[3]) << 24);
    // The size check above keeps size - 4 from wrapping. A 104-byte file may claim at most 100 *
    // 1032 + 64 = 103264 bytes.
    if (raw > (size - 4) * kMaxRatio + 64) return fail("KZip:Extract process Error!!");

    // One byte more than the header says, so that a stream that goes on past
    // the raw size is seen instead of silently cut.
    out.resize(static_cast<std::size_t>(raw) + 1);
    zs.next_in = const_cast<Bytef*>(data + 4);
    zs.avail_in = static_cast<uInt>(size - 4);
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    for (;;) {
        int ret = inflate(&zs, Z_NO_FLUSH);
        if (ret == Z_STREAM_END) break;
        // For a raw size of 10 the buffer holds 11, so a full buffer means the stream is too long.
        // A stream cut short ends here too, because inflate stops returning Z_OK once it can make
        // no progress.
        if (ret != Z_OK || zs.avail_out == 0) return fail("KZip:Extract process Error!!");
    }
    // Catches a stream that ends properly but yields fewer bytes than the header states.
    if (zs.total_out != raw) return fail("KZip:Extract process Error!!");
    if (inflateEnd(&zs) != Z_OK) {
        // Cleans up by hand because fail would call inflateEnd a second time.
        std::vector<unsigned char>().swap(out);
        Fail("KZip:Extract process close Error!!");
        return false;
    }
    // Drops the spare byte.
    out.resize(static_cast<std::size_t>(raw));
    return true;
}
