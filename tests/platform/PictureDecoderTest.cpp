// The news page's pictures: files ImageMagick wrote (tests/fixtures/news),
// each a 40 x 30 picture of four quarters (red, green / blue, transparent
// or white), read and drawn; and the layouts browsers draw, written at test
// time, against ImageMagick's reading of each.
#include "platform/Files.h"
#include "platform/Picture.h"

#include "tests/fixtures/FileWrite.h"
#include "tests/fixtures/JpegWrite.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <unistd.h>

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

std::string FileText(const std::string& path) {
    std::string bytes;
    plat::ReadWholeFile(path, bytes);
    return bytes;
}

// Four bytes of CMYK a pixel, every value of each channel somewhere, as
// stored (inverted or not, the file does not say).
std::vector<std::uint8_t> InkSamples(int w, int h) {
    std::vector<std::uint8_t> s;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int v : {x * 255 / (w - 1), y * 255 / (h - 1), (x + y) * 255 / (w + h - 2), x < w / 2 ? 255 : 90 + y})
                s.push_back(static_cast<std::uint8_t>(v));
    return s;
}

TEST(PictureDecoder, ReadsTheLayoutsBrowsersDrawAsImageMagickDoes) {
    const char* convert = "/usr/bin/convert";  // ImageMagick's, not a stand-in earlier on the PATH
    if (access(convert, X_OK) != 0) GTEST_SKIP() << "ImageMagick is not installed (scripts/setup installs it)";
    fixtures::ScratchDir dir("pdpicture");
    ASSERT_FALSE(dir.path().empty());
    auto run = [&](const std::string& args) { return std::system((std::string(convert) + " " + args).c_str()) == 0; };
    // 37 x 29 (uneven passes): red across, green down, blue and alpha on
    // the diagonals, in 16 bits.
    const std::string base = dir.path() + "/base.miff";
    ASSERT_TRUE(run("-size 37x29 xc:black -channel R -fx i/w -channel G -fx j/h -channel B -fx '(i+j)/(w+h)' "
                    "-channel A -fx '1-(i*j)/(w*h)' +channel -depth 16 " + base));
    const int w = 37, h = 29;
    // The bytes of a file and what its header must say (offset, byte).
    struct Case {
        const char* name;
        std::function<bool(const std::string& path)> write;
        std::vector<std::pair<std::size_t, int>> header;
    };
    auto png16 = [&](const char* type, const char* options) {
        return [=](const std::string& path) {
            return run(base + " " + options + " -define png:bit-depth=16 -define png:color-type=" + type +
                       " -interlace PNG " + path);
        };
    };
    auto cmykJpeg = [&](bool marker) {
        return [=](const std::string& path) {
            return fixtures::WriteFile(path, fixtures::CmykJpeg(w, h, InkSamples(w, h), marker));
        };
    };
    // The PNG's bit depth (24), colour type (25) and interlacing (28); the
    // JPEG's APP14 marker (2, 3) and its transform (17: 2 YCCK, 0 CMYK).
    const Case cases[] = {
        {"gray16i.png", png16("0", "-alpha off -colorspace gray"), {{24, 16}, {25, 0}, {28, 1}}},
        {"rgb16i.png", png16("2", "-alpha off"), {{24, 16}, {25, 2}, {28, 1}}},
        {"graya16i.png", png16("4", "-colorspace gray"), {{24, 16}, {25, 4}, {28, 1}}},
        {"rgba16i.png", png16("6", ""), {{24, 16}, {25, 6}, {28, 1}}},
        {"ycck.jpg", [&](const std::string& path) { return run(base + " -alpha off -colorspace CMYK " + path); },
         {{2, 0xFF}, {3, 0xEE}, {17, 2}}},
        {"cmyk_adobe.jpg", cmykJpeg(true), {{2, 0xFF}, {3, 0xEE}, {17, 0}}},
        {"cmyk.jpg", cmykJpeg(false), {{2, 0xFF}, {3, 0xDB}}},
        {"rgb32bf.bmp",
         [](const std::string& path) {
             return fixtures::WriteFile(path, FileText(std::string(PD_SOURCE_DIR) + "/tests/fixtures/bmp/rgb32bf.bmp"));
         },
         {{30, 3}, {54, 0x00}, {57, 0xFF}, {58, 0xF0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.path() + "/" + c.name, ref = path + ".rgba";
        ASSERT_TRUE(c.write(path));
        const std::string bytes = FileText(path);
        for (auto [at, value] : c.header) {
            ASSERT_GT(bytes.size(), at);
            ASSERT_EQ(static_cast<std::uint8_t>(bytes[at]), value) << "header byte " << at;
        }
        ASSERT_TRUE(run(path + " -depth 8 rgba:" + ref));
        const std::string want = FileText(ref);
        plat::Picture p;
        std::string error;
        ASSERT_TRUE(plat::DecodePicture(bytes, 1 << 20, p, error)) << error;
        ASSERT_EQ(p.width * p.height * 4, static_cast<int>(want.size()));
        int wrong = 0;
        for (std::size_t i = 0; i < p.argb.size(); ++i) {
            const auto* q = reinterpret_cast<const std::uint8_t*>(want.data() + 4 * i);
            const std::uint32_t argb = (std::uint32_t{q[3]} << 24) | (q[0] << 16) | (q[1] << 8) | q[2];
            if (!NearArgb(p.argb[i], argb, 1) && wrong++ < 3)
                ADD_FAILURE() << "pixel " << i % p.width << "," << i / p.width << ": " << std::hex << p.argb[i]
                              << " for " << argb;
        }
        EXPECT_EQ(wrong, 0);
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
