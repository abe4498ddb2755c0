// Fonts drawing UTF-8 text (the news page's) from its Unicode values, and
// the line room their faces need.
#include "platform/Cp949.h"
#include "platform/Surface.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

namespace {

// Puts the text at (4, 20) on a fresh 200 x 60 surface. The tests compare such pictures pixel by
// pixel, so a surface drawn by hand must use the same size, place and colour.
plat::Surface Utf8Drawn(const plat::Font& f, std::string_view utf8) {
    plat::Surface s(200, 60, plat::PixelFormat::Xrgb8888);
    f.DrawUtf8(s, 4, 20, utf8, 0xFFFFFF);
    return s;
}

// The loops run over a's size only, so b must be at least as large; here both are 200 x 60.
bool SameSurface(const plat::Surface& a, const plat::Surface& b) {
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
    return true;
}

// Ink is a pixel that is not 0. With no ink, first stays at Height() and last at -1, so 60 blank
// rows give -1 - 60 + 1 = -60.
int InkRows(const plat::Surface& s, int* first, int* last) {
    *first = s.Height();
    *last = -1;
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x)
            if (s.GetPixel(x, y) != 0) {
                *first = std::min(*first, y);
                *last = std::max(*last, y);
            }
    return *last - *first + 1;
}

TEST(FontUtf8, DrawsAsTheCp949PathWhereCp949HasTheCharacters) {
    plat::FontPtr f = plat::CreateFont("", 12, 400);
    ASSERT_TRUE(f);
    for (const char* text : {"News 2024", "새 트랙이 열렸습니다!", "똠방각하 (c)"}) {
        const std::string cp949 = plat::Utf8ToCp949(text);
        EXPECT_EQ(f->ExtentUtf8(text), f->Extent(cp949)) << text;
        plat::Surface viaCp949(200, 60, plat::PixelFormat::Xrgb8888);
        f->Draw(viaCp949, 4, 20, cp949, 0xFFFFFF);
        EXPECT_TRUE(SameSurface(Utf8Drawn(*f, text), viaCp949)) << text;
    }
}

TEST(FontUtf8, DrawsWhatCp949HasNoCodeForAndMarksWhatIsNotUtf8) {
    plat::FontPtr f = plat::CreateFont("", 12, 400);
    ASSERT_TRUE(f);
    const plat::Surface question = Utf8Drawn(*f, "?");
    const plat::Surface blank = Utf8Drawn(*f, "");
    EXPECT_TRUE(SameSurface(Utf8Drawn(*f, "\u00A0"), blank));  // a no-break space: room, no ink
    EXPECT_EQ(f->ExtentUtf8("\u00A0").cx, f->ExtentUtf8(" ").cx);
    // Each must differ from the picture of "?" and from an empty one: neither a fallback mark nor
    // nothing at all may stand in for the glyph.
    for (const char* c : {"\u2022", "\u00BB", "\u00A9"}) {
        plat::Surface s = Utf8Drawn(*f, c);
        EXPECT_FALSE(SameSurface(s, question)) << c;
        EXPECT_FALSE(SameSurface(s, blank)) << c;
    }
    // A byte that starts no UTF-8 sequence, a cut sequence, an encoded
    // surrogate and an overlong form: a replacement character a byte.
    const plat::Surface replacement = Utf8Drawn(*f, "\uFFFD");
    // One mark is expected per byte: "\xE2\x80" has two bytes, so it must be as wide as two
    // U+FFFD.
    for (std::string bad : {"\xFF", "\xE2\x80", "\xED\xA0\x80", "\xC0\xAF"}) {
        std::string marks;
        for (std::size_t i = 0; i < bad.size(); ++i) marks += "\uFFFD";
        EXPECT_EQ(f->ExtentUtf8(bad).cx, f->ExtentUtf8(marks).cx) << bad.size();
    }
    EXPECT_TRUE(SameSurface(Utf8Drawn(*f, "\xFF"), replacement));
}

TEST(FontUtf8, ALineOfTheLineRoomHoldsTheInkOfHangul) {
    // Odd heights test weight 400 and even ones weight 700, eight of each.
    for (int height = 9; height <= 24; ++height) {
        plat::FontPtr f = plat::CreateFont("", height, height % 2 ? 400 : 700);
        ASSERT_TRUE(f);
        EXPECT_GE(f->LineAscent(), f->Ascent()) << height;
        EXPECT_GE(f->LineDescent(), f->Height() - f->Ascent()) << height;
        int first = 0, last = 0;
        InkRows(Utf8Drawn(*f, "뷁똠한글 가나다 Ag|"), &first, &last);
        // Drawn with its cell's top at 20: the baseline is Ascent() below.
        const int baseline = 20 + f->Ascent();
        EXPECT_GE(first, baseline - f->LineAscent()) << height;
        // The line is half open: its bottom row, baseline + LineDescent(), already belongs to the
        // next line, hence LT here and GE above.
        EXPECT_LT(last, baseline + f->LineDescent()) << height;
    }
}

}  // namespace
