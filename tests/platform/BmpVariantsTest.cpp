// Every BMP variant the Windows loader reads, as real tools wrote them
// (tests/fixtures/bmp, written by its make.py with ImageMagick): each read
// as ImageMagick's own decoding of it has it; and a picture that cannot be
// read, which says so once.
#include "platform/Bitmap.h"
#include "platform/Env.h"
#include "platform/Files.h"
#include "platform/Trace.h"

#include "tests/fixtures/FileWrite.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace plat;

namespace {

std::string Fixture(const std::string& name) { return std::string(PD_SOURCE_DIR) + "/tests/fixtures/bmp/" + name; }

std::vector<u8> FileBytes(const std::string& path) {
    std::vector<u8> bytes;
    EXPECT_TRUE(ReadWholeFile(path, bytes)) << path;
    return bytes;
}

// The channel bits of a 16-bit file: ImageMagick widens them by scaling,
// the reader by repeating their top bits, so the two agree within what the
// bits leave out.
struct Bits {
    int r, g, b;
};
constexpr Bits kExact{8, 8, 8}, k565{5, 6, 5}, k555{5, 5, 5};
// 10-bit channels: ImageMagick's reading falls up to one short of the 8
// bits the file was written from, which the reader keeps.
constexpr Bits k10{7, 7, 7};

struct Variant {
    const char* name;
    Bits bits;
    int paletteCount;  // 0: not paletted
};

const Variant kVariants[] = {
    // ImageMagick's: the default paletted BMP3 (RLE8), its V5 form, uncompressed
    // 8, 4 and 1 bits, the OS/2 core header at 24 and 8 bits, 16-bit masks in
    // a V5 header (5-6-5, 5-5-5, 1-5-5-5 with transparent pixels), 32-bit
    // masks of the usual order in a V5 header, with transparent pixels.
    {"rle8", kExact, 256},
    {"rle8_v5", kExact, 256},
    {"pal8", kExact, 256},
    {"pal4", kExact, 16},
    {"pal1", kExact, 2},
    {"os2_24", kExact, 0},
    {"os2_8", kExact, 256},
    {"rgb565_v5", k565, 0},
    {"rgb555_v5", k555, 0},
    {"argb1555_v5", k555, 0},
    {"argb32_v5", kExact, 0},
    // Laid out as the paint programs of the time wrote them: RLE8 with
    // absolute runs, a cursor move and a row ended early; RLE4 likewise; a
    // 4-bit table whose length the bit count gives; plain 16 bits; masks
    // after a 40-byte header and in a V4 header; top-down rows; 32 bits with
    // masks in another order (red ff000000, green 00000ff0, blue 00ff0000)
    // after a 40-byte header and in a V5 header beside an alpha mask; 10 bits
    // a channel in a V5 header.
    {"rle8_absolute", kExact, 256},
    {"rle4", kExact, 16},
    {"pal4_count0", kExact, 16},
    {"rgb555_plain", k555, 0},
    {"rgb565_info40", k565, 0},
    {"rgb565_v4", k565, 0},
    {"pal8_topdown", kExact, 256},
    {"rgb565_topdown", k565, 0},
    {"rgb32bf", kExact, 0},
    {"rgb32bf_v5", kExact, 0},
    {"rgb32_101010_v5", k10, 0},
};

bool Near(u32 got, const u8* want, Bits bits) {
    const int shifts[3] = {16, 8, 0};
    const int widths[3] = {bits.r, bits.g, bits.b};
    for (int i = 0; i < 3; ++i) {
        int d = static_cast<int>((got >> shifts[i]) & 0xFF) - want[i];
        if (d < 0) d = -d;
        if (d >= (1 << (8 - widths[i]))) return false;
    }
    return true;
}

TEST(BmpVariants, EachReadsAsImageMagickDecodesIt) {
    for (const Variant& v : kVariants) {
        SCOPED_TRACE(v.name);
        std::vector<u8> file = FileBytes(Fixture(std::string(v.name) + ".bmp"));
        std::vector<u8> want = FileBytes(Fixture(std::string(v.name) + ".rgb"));
        Surface s;
        std::string why;
        ASSERT_TRUE(ReadBmp(file.data(), file.size(), PixelFormat::Xrgb8888, s, &why)) << why;
        ASSERT_EQ(s.Width(), 45);
        ASSERT_EQ(s.Height(), 21);
        ASSERT_EQ(want.size(), 45u * 21u * 3u);
        int wrong = 0;
        for (int y = 0; y < 21; ++y)
            for (int x = 0; x < 45; ++x)
                if (!Near(s.GetPixel(x, y), &want[(y * 45 + x) * 3], v.bits) && wrong++ < 3)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << s.GetPixel(x, y);
        EXPECT_EQ(wrong, 0);
        // The 16-bit surfaces hold the same colours, truncated.
        for (PixelFormat f : {PixelFormat::Rgb565, PixelFormat::Rgb555}) {
            Surface t;
            ASSERT_TRUE(ReadBmp(file.data(), file.size(), f, t));
            EXPECT_EQ(t.GetRaw(44, 20), ColorToPixel(f, s.GetPixel(44, 20)));
            EXPECT_EQ(t.GetRaw(17, 3), ColorToPixel(f, s.GetPixel(17, 3)));
        }
        // A paletted file keeps its indices and its own table.
        IndexedImage img;
        EXPECT_EQ(ReadBmpIndexed(file.data(), file.size(), img), v.paletteCount > 0);
        if (v.paletteCount > 0) {
            EXPECT_EQ(img.paletteCount, v.paletteCount);
            int off = 0;
            for (int y = 0; y < 21; ++y)
                for (int x = 0; x < 45; ++x) {
                    u8 i = img.pixels[static_cast<std::size_t>(y * Stride8(45) + x)];
                    off += i >= img.paletteCount || img.palette.colour[i] != s.GetPixel(x, y);
                }
            EXPECT_EQ(off, 0);
            for (int i = img.paletteCount; i < 256; ++i) ASSERT_EQ(img.palette.colour[i], 0u) << i;
        }
    }
}

TEST(BmpVariants, DamagedVariantsAreRefused) {
    const std::vector<u8> rle8 = FileBytes(Fixture("rle8_absolute.bmp"));
    const std::vector<u8> rle4 = FileBytes(Fixture("rle4.bmp"));
    const std::vector<u8> os2 = FileBytes(Fixture("os2_8.bmp"));
    const std::vector<u8> info40 = FileBytes(Fixture("rgb565_info40.bmp"));
    const std::vector<u8> bf32 = FileBytes(Fixture("rgb32bf.bmp"));
    auto patch = [](std::vector<u8> b, std::size_t at, u32 v, int n = 4) {
        for (int i = 0; i < n; ++i) b[at + i] = static_cast<u8>(v >> (8 * i));
        return b;
    };
    auto cut = [](const std::vector<u8>& b, std::size_t n) { return std::vector<u8>(b.begin(), b.begin() + n); };
    struct Case {
        const char* what;
        std::vector<u8> bytes;
    } cases[] = {
        {"RLE8 without its end", cut(rle8, rle8.size() - 2)},
        {"RLE4 cut short", cut(rle4, rle4.size() / 2)},
        {"RLE8 top-down", patch(rle8, 22, static_cast<u32>(-21))},
        {"RLE8 on 4 bits", patch(rle8, 28, 4, 2)},
        {"RLE4 on 8 bits", patch(rle8, 30, 2)},
        {"OS/2 table cut", cut(os2, 26 + 100)},
        {"OS/2 header of 16 bytes", patch(os2, 14, 16)},
        {"masks after the header cut", cut(info40, 14 + 40 + 6)},
        {"unknown 16-bit masks", patch(info40, 54, 0xF000)},
        {"32-bit masks that overlap", patch(bf32, 58, 0x0FF00000)},
        {"32-bit mask in two runs", patch(bf32, 58, 0x0000F0F0)},
        {"32-bit mask of nothing", patch(bf32, 58, 0)},
        {"compression 4", patch(rle8, 30, 4)},
    };
    for (const Case& c : cases) {
        Surface s;
        std::string why;
        EXPECT_FALSE(ReadBmp(c.bytes.data(), c.bytes.size(), PixelFormat::Xrgb8888, s, &why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
        EXPECT_FALSE(s.Valid()) << c.what;
    }
}

TEST(BmpVariants, APictureThatCannotBeReadSaysSoOnceOnStderrAndInTheTrace) {
    fixtures::ScratchDir scratch("pdbmp");
    const std::string trace = scratch.path() + "/trace.txt";
    const std::string path = scratch.path() + "/bg_short.bmp";
    std::vector<u8> head = FileBytes(Fixture("pal8.bmp"));
    head.resize(30);
    ASSERT_TRUE(WriteFileAtomic(path, std::string_view(reinterpret_cast<const char*>(head.data()), head.size())));
    setenv("PDROME_TRACE", trace.c_str(), 1);
    env::Reload();
    testing::internal::CaptureStderr();
    Surface s;
    std::string why;
    EXPECT_FALSE(LoadBmpFile(path, PixelFormat::Xrgb8888, s, &why));
    EXPECT_FALSE(LoadBmpFile(path, PixelFormat::Rgb565, s));
    IndexedImage img;
    EXPECT_FALSE(LoadBmpIndexedFile(path, img));
    EXPECT_FALSE(s.Valid());
    const std::string err = testing::internal::GetCapturedStderr();
    trace::Close();
    unsetenv("PDROME_TRACE");
    env::Reload();
    EXPECT_EQ(why, "bad information header size");
    EXPECT_EQ(err, path + ": the picture cannot be read (bad information header size)\n");
    std::string events;
    ASSERT_TRUE(ReadWholeFile(trace, events));
    EXPECT_EQ(events, "image\t" + path + "\tbad information header size\n");
}

}  // namespace
