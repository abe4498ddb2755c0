#pragma once
// BMP files: reading the backgrounds and strips of the interface (8-bit with
// a colour table, 24-bit, 32-bit; bottom-up or top-down) and writing the
// 24-bit screenshot.
//
// Contract:
//  - Readers check every size and offset against the file: header sizes, the
//    colour table, the pixel offset, rows of the declared size (padded to 4
//    bytes) inside the file, dimensions of 1..16384. A bad file gives false
//    and a short reason in *error; nothing is half-filled on failure.
//  - Accepted: uncompressed 8, 24 and 32 bits per pixel (32-bit also with
//    bit-field masks), information headers of 40 bytes or longer (the later
//    versions' extra fields are skipped).
//  - ReadBmp converts to a surface of the given format (colours truncated as
//    ColorToPixel does). ReadBmpIndexed keeps an 8-bit file's indices and
//    colour table, top row first, rows of Stride8(width) bytes.
//  - EncodeBmp24 writes: "BM", file size, two zero words, pixel offset 54;
//    information header 40, width, height (positive: bottom-up), 1 plane, 24
//    bits, compression 0, then six zero fields; rows bottom row first, blue,
//    green, red, each padded with zeros to a multiple of 4 bytes. A 640 x 480
//    frame gives exactly 921654 bytes.
#include "platform/Surface.h"

#include <string>
#include <string_view>
#include <vector>

namespace plat {

struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<u8> pixels;  // height rows of Stride8(width) bytes, top row first
    Palette256 palette;      // entries past the file's table are black
    int paletteCount = 0;    // entries the file gave
};

bool ReadBmp(const u8* data, std::size_t size, PixelFormat format, Surface& out, std::string* error = nullptr);
bool ReadBmpIndexed(const u8* data, std::size_t size, IndexedImage& out, std::string* error = nullptr);
// The same from a file (the path is looked up as Files.h does).
bool LoadBmpFile(std::string_view path, PixelFormat format, Surface& out, std::string* error = nullptr);
bool LoadBmpIndexedFile(std::string_view path, IndexedImage& out, std::string* error = nullptr);

std::vector<u8> EncodeBmp24(const Surface& surface);
// Writes EncodeBmp24 to path; false when the file cannot be written.
bool SaveBmp24(std::string_view path, const Surface& surface);

}  // namespace plat
