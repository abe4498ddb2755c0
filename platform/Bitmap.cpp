#include "platform/Bitmap.h"

#include "platform/Files.h"

#include <cstring>

namespace plat {

namespace {

u32 Le32(const u8* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<u32>(p[3]) << 24); }
u16 Le16(const u8* p) { return static_cast<u16>(p[0] | (p[1] << 8)); }

bool Fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}

// The checked layout of a file.
struct BmpLayout {
    int width = 0;
    int height = 0;  // always positive
    bool topDown = false;
    int bits = 0;
    std::size_t rowBytes = 0;
    std::size_t pixelOffset = 0;
    Palette256 palette;
    int paletteCount = 0;
    u32 masks[3] = {0xFF0000, 0x00FF00, 0x0000FF};
};

bool Parse(const u8* d, std::size_t size, BmpLayout& L, std::string* error) {
    if (!d || size < 14 + 40) return Fail(error, "file too short for the headers");
    if (d[0] != 'B' || d[1] != 'M') return Fail(error, "not a BMP file");
    u32 offBits = Le32(d + 10);
    u32 hdr = Le32(d + 14);
    if (hdr < 40 || hdr > size - 14) return Fail(error, "bad information header size");
    s32 w = static_cast<s32>(Le32(d + 18));
    s32 h = static_cast<s32>(Le32(d + 22));
    u16 planes = Le16(d + 26);
    u16 bits = Le16(d + 28);
    u32 compression = Le32(d + 30);
    u32 clrUsed = Le32(d + 46);
    if (planes != 1) return Fail(error, "bad plane count");
    if (w < 1 || w > 16384 || h == 0 || h < -16384 || h > 16384) return Fail(error, "bad dimensions");
    L.width = w;
    L.topDown = h < 0;
    L.height = h < 0 ? -h : h;
    L.bits = bits;
    if (bits != 8 && bits != 24 && bits != 32) return Fail(error, "unsupported bits per pixel");
    std::size_t tableAt = 14 + static_cast<std::size_t>(hdr);
    if (compression == 3 && bits == 32) {
        // Bit fields: the masks follow a 40-byte header, or sit inside a longer one.
        std::size_t at = 14 + 40;
        if (hdr == 40) tableAt += 12;
        if (at + 12 > size) return Fail(error, "masks outside the file");
        for (int i = 0; i < 3; ++i) L.masks[i] = Le32(d + at + 4 * i);
        for (u32 m : L.masks)
            if (m == 0) return Fail(error, "bad bit-field mask");
    } else if (compression != 0) {
        return Fail(error, "compressed bitmaps are not supported");
    }
    if (bits == 8) {
        u32 count = clrUsed == 0 ? 256 : clrUsed;
        if (count > 256) return Fail(error, "bad colour count");
        if (tableAt + static_cast<std::size_t>(count) * 4 > size) return Fail(error, "colour table outside the file");
        if (offBits < tableAt + count * 4) return Fail(error, "pixel data overlaps the colour table");
        for (u32 i = 0; i < count; ++i) {
            const u8* q = d + tableAt + i * 4;
            L.palette.colour[i] = Rgb(q[2], q[1], q[0]);
        }
        L.paletteCount = static_cast<int>(count);
    }
    L.rowBytes = ((static_cast<std::size_t>(L.width) * bits + 31) / 32) * 4;
    if (offBits < 14 + 40 || offBits > size) return Fail(error, "bad pixel offset");
    L.pixelOffset = offBits;
    if (L.rowBytes * static_cast<std::size_t>(L.height) > size - L.pixelOffset)
        return Fail(error, "pixel data outside the file");
    return true;
}

const u8* RowOf(const u8* d, const BmpLayout& L, int y) {
    int fileRow = L.topDown ? y : L.height - 1 - y;
    return d + L.pixelOffset + static_cast<std::size_t>(fileRow) * L.rowBytes;
}

u32 Channel(u32 pixel, u32 mask) {
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    int width = 0;
    while (shift + width < 32 && ((mask >> (shift + width)) & 1)) ++width;
    u32 v = (pixel & mask) >> shift;
    if (width >= 8) return v >> (width - 8);
    return v << (8 - width);
}

}  // namespace

bool ReadBmp(const u8* data, std::size_t size, PixelFormat format, Surface& out, std::string* error) {
    BmpLayout L;
    if (!Parse(data, size, L, error)) return false;
    Surface s(L.width, L.height, format);
    for (int y = 0; y < L.height; ++y) {
        const u8* r = RowOf(data, L, y);
        for (int x = 0; x < L.width; ++x) {
            u32 c;
            if (L.bits == 8) {
                c = L.palette.colour[r[x]];
            } else if (L.bits == 24) {
                c = Rgb(r[x * 3 + 2], r[x * 3 + 1], r[x * 3]);
            } else {
                u32 p = Le32(r + x * 4);
                c = Rgb(Channel(p, L.masks[0]), Channel(p, L.masks[1]), Channel(p, L.masks[2]));
            }
            s.SetPixel(x, y, c);
        }
    }
    out = std::move(s);
    return true;
}

bool ReadBmpIndexed(const u8* data, std::size_t size, IndexedImage& out, std::string* error) {
    BmpLayout L;
    if (!Parse(data, size, L, error)) return false;
    if (L.bits != 8) return Fail(error, "not an 8-bit bitmap");
    IndexedImage img;
    img.width = L.width;
    img.height = L.height;
    img.palette = L.palette;
    img.paletteCount = L.paletteCount;
    const int stride = Stride8(L.width);
    img.pixels.assign(static_cast<std::size_t>(stride) * L.height, 0);
    for (int y = 0; y < L.height; ++y)
        std::memcpy(img.pixels.data() + static_cast<std::size_t>(y) * stride, RowOf(data, L, y), L.width);
    out = std::move(img);
    return true;
}

bool LoadBmpFile(std::string_view path, PixelFormat format, Surface& out, std::string* error) {
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(path, bytes)) return Fail(error, "cannot read the file");
    return ReadBmp(bytes.data(), bytes.size(), format, out, error);
}

bool LoadBmpIndexedFile(std::string_view path, IndexedImage& out, std::string* error) {
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(path, bytes)) return Fail(error, "cannot read the file");
    return ReadBmpIndexed(bytes.data(), bytes.size(), out, error);
}

std::vector<u8> EncodeBmp24(const Surface& s) {
    if (!s.Valid()) return {};
    const std::size_t row = (static_cast<std::size_t>(s.Width()) * 3 + 3) & ~static_cast<std::size_t>(3);
    const std::size_t image = row * s.Height();
    std::vector<u8> out;
    out.reserve(54 + image);
    auto u16le = [&](u32 v) {
        out.push_back(static_cast<u8>(v));
        out.push_back(static_cast<u8>(v >> 8));
    };
    auto u32le = [&](u32 v) {
        u16le(v & 0xFFFF);
        u16le(v >> 16);
    };
    out.push_back('B');
    out.push_back('M');
    u32le(static_cast<u32>(54 + image));
    u16le(0);
    u16le(0);
    u32le(54);
    u32le(40);
    u32le(static_cast<u32>(s.Width()));
    u32le(static_cast<u32>(s.Height()));
    u16le(1);
    u16le(24);
    for (int i = 0; i < 6; ++i) u32le(0);  // compression, image size, resolutions, colours used and important
    for (int y = s.Height() - 1; y >= 0; --y) {
        std::size_t start = out.size();
        for (int x = 0; x < s.Width(); ++x) {
            u32 c = s.GetPixel(x, y);
            out.push_back(static_cast<u8>(c));
            out.push_back(static_cast<u8>(c >> 8));
            out.push_back(static_cast<u8>(c >> 16));
        }
        out.resize(start + row, 0);
    }
    return out;
}

bool SaveBmp24(std::string_view path, const Surface& surface) {
    std::vector<u8> bytes = EncodeBmp24(surface);
    if (bytes.empty()) return false;
    return WriteFileAtomic(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace plat
