// The news page's pictures: files ImageMagick wrote (tests/fixtures/news),
// each a 40 x 30 picture of four quarters (red, green / blue, transparent
// or white), read and drawn.
#include "platform/Picture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

std::string ReadPictureFixture(const std::string& name) {
    std::ifstream f(std::string(PD_SOURCE_DIR) + "/tests/fixtures/news/" + name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

bool NearArgb(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (int shift : {0, 8, 16, 24})
        if (std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255)) > tolerance)
            return false;
    return true;
}

TEST(PictureDecoder, ReadsEachFormatAsTheToolWroteIt) {
    struct Case {
        const char* file;
        std::uint32_t lastQuarter;  // the bottom-right quarter
        int tolerance;              // JPEG is lossy
    } cases[] = {
        {"quad.png", 0x00000000, 0},             // alpha
        {"quad8.png", 0x00000000, 0},            // palette with a transparent entry
        {"quad.gif", 0x00000000, 0},             // the first of two frames, its transparent colour
        {"quad-interlaced.gif", 0x00000000, 0},  // rows in four passes
        {"quad.jpg", 0xFFFFFFFF, 8},
        {"quad-progressive.jpg", 0xFFFFFFFF, 8},
        {"quad.bmp", 0xFFFFFFFF, 0},
    };
    for (const Case& c : cases) {
        std::string bytes = ReadPictureFixture(c.file);
        ASSERT_FALSE(bytes.empty()) << c.file;
        plat::Picture p;
        std::string error;
        ASSERT_TRUE(plat::DecodePicture(bytes, 1 << 20, p, error)) << c.file << ": " << error;
        ASSERT_EQ(p.width, 40) << c.file;
        ASSERT_EQ(p.height, 30) << c.file;
        ASSERT_EQ(p.argb.size(), 40u * 30u) << c.file;
        // The middle of each quarter, and a pixel beside each inner edge.
        const struct {
            int x, y;
            std::uint32_t argb;
        } probes[] = {{10, 7, 0xFFFF0000}, {30, 7, 0xFF00FF00}, {10, 22, 0xFF0000FF}, {30, 22, c.lastQuarter},
                      {18, 13, 0xFFFF0000}, {21, 13, 0xFF00FF00}, {18, 16, 0xFF0000FF}, {21, 16, c.lastQuarter}};
        for (const auto& pr : probes) {
            std::uint32_t got = p.argb[static_cast<std::size_t>(pr.y) * 40 + pr.x];
            if (c.lastQuarter == 0 && pr.argb == 0) got &= 0xFF000000;  // a transparent pixel's colour is anything
            EXPECT_TRUE(NearArgb(got, pr.argb, c.tolerance))
                << c.file << " at " << pr.x << "," << pr.y << ": " << std::hex << got << " for " << pr.argb;
        }
    }
}

TEST(PictureDecoder, AGifsFirstFrameShowsOnItsLogicalScreen) {
    // A 20 x 15 red frame at (20, 15) of a 40 x 30 screen.
    plat::Picture p;
    std::string error;
    ASSERT_TRUE(plat::DecodePicture(ReadPictureFixture("offset.gif"), 1 << 20, p, error)) << error;
    ASSERT_EQ(p.width, 40);
    ASSERT_EQ(p.height, 30);
    EXPECT_EQ(p.argb[0] >> 24, 0u);
    EXPECT_EQ(p.argb[14 * 40 + 39] >> 24, 0u);
    EXPECT_EQ(p.argb[15 * 40 + 20], 0xFFFF0000u);
    EXPECT_EQ(p.argb.back(), 0xFFFF0000u);
}

TEST(PictureDecoder, RefusesWhatIsNotAPictureItReadsAndHugeOnesBeforeDecoding) {
    std::string png = ReadPictureFixture("quad.png");
    std::string gif = ReadPictureFixture("quad.gif");
    std::string jpg = ReadPictureFixture("quad.jpg");
    // A header that claims 30000 x 30000 pixels (IHDR's width and height;
    // the chunk's checksum no longer matters: nothing gets that far).
    std::string hugePng = png;
    for (int at : {16, 20}) hugePng.replace(static_cast<std::size_t>(at), 4, std::string("\x00\x00\x75\x30", 4));
    std::string wideGif = gif;
    wideGif[6] = '\x10';  // logical screen 4112 pixels wide
    wideGif[7] = '\x10';
    struct Case {
        const char* what;
        std::string bytes;
        std::size_t maxPixels;
    } cases[] = {
        {"empty", "", 1 << 20},
        {"text", "<html>not a picture</html>", 1 << 20},
        {"TGA", std::string("\0\0\2\0\0\0\0\0\0\0\0\0\2\0\2\0\x18\0", 18) + std::string(12, '\x7F'), 1 << 20},
        {"PNG cut short", png.substr(0, png.size() / 2), 1 << 20},
        {"GIF cut before its picture", gif.substr(0, 13), 1 << 20},
        {"JPEG cut before its frame", jpg.substr(0, 20), 1 << 20},
        {"PNG of 30000 x 30000", hugePng, std::size_t(1) << 40},
        {"GIF wider than the largest side", wideGif, std::size_t(1) << 40},
        {"PNG over the pixel budget", png, 40 * 30 - 1},
        // A fuzzer's GIF whose picture data is garbage (it made a GIF
        // reader free a pointer it never had).
        {"damaged GIF", ReadPictureFixture("damaged.gif"), 1 << 20},
    };
    for (const Case& c : cases) {
        plat::Picture p;
        std::string error;
        EXPECT_FALSE(plat::DecodePicture(c.bytes, c.maxPixels, p, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_FALSE(p.Valid()) << c.what;
    }
}

TEST(PictureDecoder, DrawsScaledThroughItsTransparencyAndClipped) {
    plat::Picture p;
    std::string error;
    ASSERT_TRUE(plat::DecodePicture(ReadPictureFixture("quad.png"), 1 << 20, p, error)) << error;
    for (plat::PixelFormat f : {plat::PixelFormat::Xrgb8888, plat::PixelFormat::Rgb565}) {
        plat::Surface s(100, 100, f);
        plat::Fill(s, s.Bounds(), plat::Rgb(200, 200, 200));
        // Twice its size at (10, 10), cut at x = 70 by the clip.
        plat::DrawPicture(s, plat::Rect::FromSize(10, 10, 80, 60), p, plat::Rect{0, 0, 70, 100});
        auto at = [&](int x, int y) { return s.GetPixel(x, y); };
        auto as = [&](std::uint32_t rgb) { return plat::PixelToColor(f, plat::ColorToPixel(f, rgb)); };
        EXPECT_EQ(at(10, 10), as(0xFF0000));
        EXPECT_EQ(at(49, 39), as(0xFF0000));
        EXPECT_EQ(at(50, 39), as(0x00FF00));
        EXPECT_EQ(at(49, 40), as(0x0000FF));
        EXPECT_EQ(at(69, 10), as(0x00FF00));
        const std::uint32_t grey = as(plat::Rgb(200, 200, 200));
        EXPECT_EQ(at(60, 60), grey);  // the transparent quarter
        EXPECT_EQ(at(75, 20), grey);  // clipped
        EXPECT_EQ(at(9, 9), grey);    // outside
        EXPECT_EQ(at(20, 70), grey);
    }
}

}  // namespace
