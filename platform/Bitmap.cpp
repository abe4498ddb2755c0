#include "platform/Bitmap.h"

#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Trace.h"

#include <bit>
#include <cstring>
#include <mutex>
#include <set>

namespace plat {

// sdl/SdlBmp.cpp
bool DecodeBmpPixels(const u8* data, std::size_t size, IndexedImage& indexed, Surface& rgb, bool& paletted,
                     std::string* error);

namespace {

u32 Le32(const u8* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<u32>(p[3]) << 24); }
u16 Le16(const u8* p) { return static_cast<u16>(p[0] | (p[1] << 8)); }

bool Fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}

// What the checks of the headers found.
struct Layout {
    int bits = 0;
    int tableCount = 0;        // entries of the colour table the file gives (paletted files)
    std::size_t tableAt = 0;   // where the table starts
    std::size_t entry = 4;     // bytes an entry
    std::size_t offBits = 0;
    int width = 0;
    int height = 0;            // negative: top-down
    bool masked32 = false;     // 32 bits with bit-field masks
    u32 masks[3] = {};         // red, green, blue
};

// The checks of the headers against the file, before any pixel is decoded.
bool Check(const u8* d, std::size_t size, Layout& L, std::string* error) {
    if (!d || size < 14 + 12) return Fail(error, "file too short for the headers");
    if (d[0] != 'B' || d[1] != 'M') return Fail(error, "not a BMP file");
    const u32 offBits = Le32(d + 10);
    const u32 hdr = Le32(d + 14);
    // 12: the OS/2 core header; 40 and longer: the information header and
    // its later versions.
    if ((hdr != 12 && hdr < 40) || hdr > size - 14) return Fail(error, "bad information header size");
    s32 w, h;
    u16 planes, bits;
    u32 compression = 0, clrUsed = 0;
    std::size_t entry = 4;
    if (hdr == 12) {
        w = Le16(d + 18);
        h = Le16(d + 20);
        planes = Le16(d + 22);
        bits = Le16(d + 24);
        entry = 3;
    } else {
        w = static_cast<s32>(Le32(d + 18));
        h = static_cast<s32>(Le32(d + 22));
        planes = Le16(d + 26);
        bits = Le16(d + 28);
        compression = Le32(d + 30);
        clrUsed = Le32(d + 46);
    }
    if (planes != 1) return Fail(error, "bad plane count");
    if (w < 1 || w > 16384 || h == 0 || h < -16384 || h > 16384) return Fail(error, "bad dimensions");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return Fail(error, "unsupported bits per pixel");
    const bool rle = compression == 1 || compression == 2;
    if (compression > 3) return Fail(error, "unsupported compression");
    if ((compression == 1 && bits != 8) || (compression == 2 && bits != 4) ||
        (compression == 3 && bits != 16 && bits != 32))
        return Fail(error, "compression does not fit the bits per pixel");
    if (rle && h < 0) return Fail(error, "a compressed bitmap cannot be top-down");
    std::size_t tableAt = 14 + static_cast<std::size_t>(hdr);
    if (compression == 3 && hdr == 40) {
        // The masks follow a 40-byte header; a longer one holds them.
        if (tableAt + 12 > size) return Fail(error, "masks outside the file");
        tableAt += 12;
    }
    // A header of 41 to 51 bytes holds only part of them.
    if (compression == 3 && 14 + 40 + 12 > size) return Fail(error, "masks outside the file");
    L.bits = bits;
    L.tableCount = 0;
    L.tableAt = tableAt;
    L.entry = entry;
    L.offBits = offBits;
    L.width = w;
    L.height = h;
    L.masked32 = compression == 3 && bits == 32;
    if (L.masked32)
        for (int i = 0; i < 3; ++i) L.masks[i] = Le32(d + 14 + 40 + 4 * i);
    if (bits <= 8) {
        u32 count = clrUsed == 0 ? 1u << bits : clrUsed;
        if (count > 256) return Fail(error, "bad colour count");
        if (tableAt + count * entry > size) return Fail(error, "colour table outside the file");
        if (offBits < tableAt + count * entry) return Fail(error, "pixel data overlaps the colour table");
        L.tableCount = static_cast<int>(count < (1u << bits) ? count : 1u << bits);
    }
    if (offBits < 14 + hdr || offBits > size) return Fail(error, "bad pixel offset");
    if (!rle) {
        const std::size_t rowBytes = ((static_cast<std::size_t>(w) * bits + 31) / 32) * 4;
        const std::size_t rows = static_cast<std::size_t>(h < 0 ? -h : h);
        if (rowBytes * rows > size - offBits) return Fail(error, "pixel data outside the file");
    }
    return true;
}

// The file with its colour table made as long as its bits allow, the new
// entries black: SDL refuses a pixel past the table, which the loader drew
// in black.
std::vector<u8> WithWholeTable(const u8* d, std::size_t size, const Layout& L) {
    const std::size_t have = static_cast<std::size_t>(L.tableCount) * L.entry;
    const std::size_t whole = (std::size_t{1} << L.bits) * L.entry;
    std::vector<u8> out(d, d + L.tableAt + have);
    out.resize(L.tableAt + whole, 0);
    const std::size_t offBits = out.size();
    out.insert(out.end(), d + L.offBits, d + size);
    auto put32 = [&](std::size_t at, std::size_t v) {
        for (int i = 0; i < 4; ++i) out[at + i] = static_cast<u8>(v >> (8 * i));
    };
    put32(2, out.size());
    put32(10, offBits);
    put32(46, std::size_t{1} << L.bits);  // colours used: information headers only, as the core one gives all
    return out;
}

// A channel's mask: its place and width, when its bits are one run.
bool MaskPlace(u32 mask, int& shift, int& width) {
    if (mask == 0) return false;
    shift = std::countr_zero(mask);
    width = std::countr_one(mask >> shift);
    return width == 32 || (mask >> shift >> width) == 0;
}

// 32-bit pixels packed by bit-field masks in any order and of any width
// (SDL reads only the usual orders): a channel of fewer than 8 bits widened
// by repeating its top bits, as the 16-bit ones are, a wider one cut to its
// top 8 bits.
bool DecodeMasked32(const u8* d, const Layout& L, Surface& rgb, std::string* error) {
    int shift[3], width[3];
    for (int i = 0; i < 3; ++i)
        if (!MaskPlace(L.masks[i], shift[i], width[i])) return Fail(error, "bad bit-field masks");
    if ((L.masks[0] & L.masks[1]) || (L.masks[0] & L.masks[2]) || (L.masks[1] & L.masks[2]))
        return Fail(error, "bad bit-field masks");
    const int rows = L.height < 0 ? -L.height : L.height;
    Surface out(L.width, rows, PixelFormat::Xrgb8888);
    for (int y = 0; y < rows; ++y) {
        const u8* from = d + L.offBits + static_cast<std::size_t>(L.height < 0 ? y : rows - 1 - y) * L.width * 4;
        for (int x = 0; x < L.width; ++x) {
            const u32 v = Le32(from + 4 * x);
            u32 colour = 0;
            for (int i = 0; i < 3; ++i) {
                const u32 bits = (v & L.masks[i]) >> shift[i];
                u32 c = 0;
                if (width[i] >= 8)
                    c = bits >> (width[i] - 8);
                else
                    for (int have = 0; have < 8; have += width[i]) c |= (bits << (8 - width[i])) >> have;
                colour |= c << (16 - 8 * i);
            }
            out.SetPixel(x, y, colour);
        }
    }
    rgb = std::move(out);
    return true;
}

// Either an indexed image (a paletted file: 1, 4 or 8 bits) or an Xrgb8888
// surface.
bool Decode(const u8* data, std::size_t size, IndexedImage& indexed, Surface& rgb, bool& paletted,
            std::string* error) {
    Layout L;
    if (!Check(data, size, L, error)) return false;
    if (L.masked32) {
        paletted = false;
        return DecodeMasked32(data, L, rgb, error);
    }
    std::vector<u8> whole;
    if (L.bits <= 8 && L.tableCount < (1 << L.bits)) {
        whole = WithWholeTable(data, size, L);
        data = whole.data();
        size = whole.size();
    }
    if (!DecodeBmpPixels(data, size, indexed, rgb, paletted, error)) return false;
    if (paletted) {
        // SDL reads a table as long as an 8-bit file's when the count is
        // left to the bit count; the file's own entries are kept, the rest
        // are black.
        if (indexed.paletteCount > L.tableCount) indexed.paletteCount = L.tableCount;
        for (int i = indexed.paletteCount; i < 256; ++i) indexed.palette.colour[i] = 0;
    }
    return true;
}

std::mutex g_reportedMutex;
std::set<std::string, std::less<>> g_reported;

// A picture that cannot be read says so once per file: the call still fails
// as the loader's did, and the page goes on without it.
void ReportUnreadable(std::string_view path, const std::string& why) {
    {
        std::lock_guard<std::mutex> lock(g_reportedMutex);
        if (!g_reported.emplace(path).second) return;
    }
    WriteFailure("", std::string(path) + ": the picture cannot be read (" + why + ")");
    trace::Event("image", {path, why});
}

template <class Read>
bool LoadFile(std::string_view path, std::string* error, Read read) {
    std::vector<unsigned char> bytes;
    std::string why;
    bool ok = ReadWholeFile(path, bytes) ? read(bytes, &why) : Fail(&why, "cannot read the file");
    // An empty path names no picture (a dialog that has none): nothing to report.
    if (!ok && !path.empty()) ReportUnreadable(path, why);
    if (!ok && error) *error = why;
    return ok;
}

}  // namespace

bool ReadBmp(const u8* data, std::size_t size, PixelFormat format, Surface& out, std::string* error) {
    IndexedImage indexed;
    Surface rgb;
    bool paletted = false;
    if (!Decode(data, size, indexed, rgb, paletted, error)) return false;
    if (!paletted && format == PixelFormat::Xrgb8888) {
        out = std::move(rgb);
        return true;
    }
    if (!paletted) {
        Surface s(rgb.Width(), rgb.Height(), format);
        for (int y = 0; y < s.Height(); ++y)
            for (int x = 0; x < s.Width(); ++x) s.SetPixel(x, y, rgb.GetPixel(x, y));
        out = std::move(s);
        return true;
    }
    Surface s(indexed.width, indexed.height, format);
    const int stride = Stride8(indexed.width);
    for (int y = 0; y < s.Height(); ++y) {
        const u8* r = indexed.pixels.data() + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < s.Width(); ++x) s.SetPixel(x, y, indexed.palette.colour[r[x]]);
    }
    out = std::move(s);
    return true;
}

bool ReadBmpIndexed(const u8* data, std::size_t size, IndexedImage& out, std::string* error) {
    IndexedImage indexed;
    Surface rgb;
    bool paletted = false;
    if (!Decode(data, size, indexed, rgb, paletted, error)) return false;
    if (!paletted) return Fail(error, "not a paletted bitmap");
    out = std::move(indexed);
    return true;
}

bool LoadBmpFile(std::string_view path, PixelFormat format, Surface& out, std::string* error) {
    return LoadFile(path, error, [&](const std::vector<unsigned char>& bytes, std::string* why) {
        return ReadBmp(bytes.data(), bytes.size(), format, out, why);
    });
}

bool LoadBmpIndexedFile(std::string_view path, IndexedImage& out, std::string* error) {
    return LoadFile(path, error, [&](const std::vector<unsigned char>& bytes, std::string* why) {
        return ReadBmpIndexed(bytes.data(), bytes.size(), out, why);
    });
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
