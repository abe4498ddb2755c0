#pragma once
// BMP files: reading the backgrounds and strips of the interface, every
// variant the Windows loader reads, and writing the 24-bit screenshot.
//
// Contract:
//  - Readers check every size and offset of the headers against the file:
//    header sizes, the colour table, the masks, the pixel offset, rows of
//    the declared size (padded to 4 bytes) inside the file for uncompressed
//    pixels, dimensions of 1..16384. A bad file gives false and a short
//    reason in *error; nothing is half-filled on failure.
//  - Accepted (decoded by SDL's reader; 32-bit masks by the layer's own):
//    the OS/2 core header of 12 bytes and information headers of 40 bytes
//    or longer (V4, V5: their extra fields are skipped); 1, 4 and 8 bits
//    with a colour table, uncompressed or run-length encoded (RLE4, RLE8;
//    pixels a cursor move or a row's early end passes over take entry 0);
//    16 bits (plain: 5-5-5; bit-field masks of 5-6-5, 5-5-5 or 1-5-5-5,
//    after a 40-byte header or inside a longer one), 24 bits, 32 bits
//    (plain, or with bit-field masks, each one run of bits at any place and
//    in any order, none overlapping another); bottom-up or top-down
//    (uncompressed only). A file's alpha is dropped: every pixel keeps its
//    colour.
//  - ReadBmp converts to a surface of the given format (channels of fewer
//    than 8 bits widened to 8 by repeating their top bits, wider ones cut
//    to their top 8 bits, then truncated as ColorToPixel does). ReadBmpIndexed keeps a paletted file's indices (one
//    byte each) and colour table (entries past the file's table are black),
//    top row first, rows of Stride8(width) bytes.
//  - LoadBmpFile and LoadBmpIndexedFile: a file that cannot be read also
//    writes one line on standard error ("path: the picture cannot be read
//    (reason)") and one trace event (image, path, reason), once per path
//    for the program's life; an empty path names no picture and says
//    nothing.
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
