// Fonts, CP949 text drawing, DrawText layout and the drawing context.
#include "platform/Canvas.h"
#include "platform/Cp949.h"
#include "platform/Text.h"
#include "platform/TextPicture.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace plat;

namespace {

// Counts the pixels of r that differ from the background. The rectangle is cut to the surface
// first, so callers may pass areas that run past its edges, and right and bottom are exclusive:
// {0, 0, 5, 30} covers columns 0 to 4.
int InkIn(const Surface& s, const Rect& r, u32 background = 0) {
    int n = 0;
    Rect c = r.Intersect(s.Bounds());
    for (int y = c.top; y < c.bottom; ++y)
        for (int x = c.left; x < c.right; ++x) n += s.GetPixel(x, y) != background;
    return n;
}

TEST(Font, FaceResolvesWithKoreanFallback) {
    FontPtr f = CreateFont(KR("굴림"), 12, 400);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->Height(), 12);
    EXPECT_GT(f->Ascent(), 6);
    EXPECT_LE(f->Ascent(), 12);
    EXPECT_NE(f->FaceName().find("Nanum"), std::string::npos) << f->FaceName();
    EXPECT_EQ(CreateFont(KR("굴림"), 12, 400), f);  // cached
    FontPtr fallback = CreateFont("", 14, 700);
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->Weight(), 700);
    // A blank leaves no ink but still takes the full line height and a width above zero, which
    // layout relies on to place what follows it.
    EXPECT_EQ(f->Extent(" ").cy, 12);
    EXPECT_GT(f->Extent(" ").cx, 0);
    // A height of zero gives an empty pointer rather than a font of some default size.
    EXPECT_FALSE(CreateFont("", 0));
}

TEST(Font, HangulInkStaysInsideItsExtent) {
    FontPtr f = CreateFont(KR("굴림"), 12, 400);
    ASSERT_TRUE(f);
    const std::string& text = KR("안녕하세요 가나다라");
    Size ext = f->Extent(text);
    EXPECT_EQ(ext.cy, 12);
    std::vector<int> adv;
    f->Advances(text, adv);
    // Advances come one per character, not per byte: the string is 19 bytes in CP949 (nine pairs
    // and a blank) and gives 10 entries.
    EXPECT_EQ(adv.size(), 10u);  // nine Hangul characters and a blank
    for (PixelFormat fmt : {PixelFormat::Xrgb8888, PixelFormat::Rgb565}) {
        Surface s(200, 40, fmt);
        f->Draw(s, 10, 10, text, 0xFFFFFF);
        Rect box = Rect::FromSize(10, 10, ext.cx, ext.cy);
        int inside = InkIn(s, box);
        // Counting the whole surface and comparing it with the box shows stray ink on any side,
        // since one pixel outside makes the two totals differ.
        int all = InkIn(s, s.Bounds());
        EXPECT_GT(inside, 100);
        EXPECT_EQ(all, inside) << "ink outside the extent";
        // Every character shows ink within its own advance.
        int x = 10;
        for (std::size_t i = 0; i < adv.size(); ++i) {
            // Index 5 is the blank after the first five syllables. It has no ink to find, but x
            // must still move past it.
            if (i != 5) {
                EXPECT_GT(InkIn(s, {x, 10, x + adv[i], 22}), 5) << i;
            }
            x += adv[i];
        }
    }
    // Bold puts more ink down than normal weight.
    FontPtr bold = CreateFont(KR("굴림"), 12, 700);
    Surface a(200, 40, PixelFormat::Xrgb8888), b(200, 40, PixelFormat::Xrgb8888);
    f->Draw(a, 0, 0, text, 0xFFFFFF);
    bold->Draw(b, 0, 0, text, 0xFFFFFF);
    EXPECT_GT(InkIn(b, b.Bounds()), InkIn(a, a.Bounds()));
}

// The Korean face's own hints round the thin strokes of its symbols away at
// the interface's sizes (the rings of the gender marks went, leaving an
// arrow and a "Y"; the box-drawing line vanished): the symbols keep every
// stroke, at the lists' sizes, in both weights.
TEST(Font, SymbolsKeepTheirStrokesAtTheListsSizes) {
    struct Case {
        const char* utf8;
        // Only whether this is above zero is compared, so it says that a closed area must exist or
        // must not, not how many there are.
        int rings;  // background that the ink closes in, away from the picture's edge
        int bars;   // separate runs of rows with ink, top to bottom (0: not counted)
    };
    const Case cases[] = {{"♂", 1, 0}, {"♀", 1, 0}, {"─", 0, 1}};
    for (int height : {11, 12, 13})
        for (int weight : {400, 700}) {
            FontPtr f = CreateFont(KR("굴림"), height, weight);
            ASSERT_TRUE(f);
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.utf8) + " " + std::to_string(height) + " px, weight " + std::to_string(weight));
                const std::string text = Utf8ToCp949(c.utf8);
                // Four extra pixels each way and drawing at 2, 2 leave a border two pixels wide
                // round the extent. The search from the edge can then pass right round the symbol,
                // and ink that touches its extent does not seal off a corner.
                Surface s(f->Extent(text).cx + 4, height + 4, PixelFormat::Xrgb8888);
                f->Draw(s, 2, 2, text, 0xFFFFFF);
                const int w = s.Width(), h = s.Height();
                // The text is white on black, so the lowest byte alone tells how strongly a pixel
                // is covered. Values up to 48 count as background, which keeps faint smoothing
                // from passing for a stroke: a ring that has faded that far is open.
                auto ink = [&](int x, int y) { return (s.GetPixel(x, y) & 0xFF) > 48; };
                std::string picture;
                for (int y = 0; y < h; ++y) {
                    for (int x = 0; x < w; ++x) picture += ink(x, y) ? '#' : '.';
                    picture += '\n';
                }
                SCOPED_TRACE("\n" + picture);
                // The background reached from the edge without crossing ink.
                std::vector<char> open(static_cast<std::size_t>(w) * h, 0);
                std::vector<Point> todo;
                // The search starts from each edge pixel without ink, so it does not depend on one
                // particular corner being free.
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        if ((x == 0 || y == 0 || x == w - 1 || y == h - 1) && !ink(x, y)) todo.push_back({x, y});
                while (!todo.empty()) {
                    // This has to be a copy: pop_back ends the element's life, and the insert
                    // below may move the vector's storage.
                    const Point p = todo.back();
                    todo.pop_back();
                    // Neighbours are pushed unchecked and sorted out here. The bounds tests come
                    // first because ink() and the index into open are only meaningful for a pixel
                    // on the surface.
                    if (p.x < 0 || p.y < 0 || p.x >= w || p.y >= h || ink(p.x, p.y)) continue;
                    char& seen = open[static_cast<std::size_t>(p.y) * w + p.x];
                    if (seen) continue;
                    seen = 1;
                    // Steps go in four directions only, not diagonally. Two ink pixels that touch
                    // just at a corner therefore still hold the background back, as the slanted
                    // parts of a small ring need.
                    todo.insert(todo.end(), {{p.x + 1, p.y}, {p.x - 1, p.y}, {p.x, p.y + 1}, {p.x, p.y - 1}});
                }
                int closedIn = 0, bars = 0;
                bool last = false;
                for (int y = 0; y < h; ++y) {
                    bool row = false;
                    for (int x = 0; x < w; ++x) {
                        // A pixel that is neither ink nor reached from the edge lies inside a
                        // closed stroke. Each one adds 1, so closedIn is an area in pixels and not
                        // a number of rings.
                        closedIn += !ink(x, y) && !open[static_cast<std::size_t>(y) * w + x];
                        row = row || ink(x, y);
                    }
                    // A run is counted at its first row only: rows empty, ink, ink, empty, ink
                    // give 2. The line symbol must give exactly 1, so both a vanished stroke and a
                    // split one fail.
                    bars += row && !last;
                    last = row;
                }
                EXPECT_EQ(closedIn > 0, c.rings > 0);
                if (c.bars) {
                    EXPECT_EQ(bars, c.bars);
                }
            }
        }
}

TEST(Font, DrawingHonoursTheClip) {
    FontPtr f = CreateFont("", 14, 400);
    Surface s(100, 30, PixelFormat::Xrgb8888);
    // The text starts at 0 and the clip at 5, so the first character is cut through on its left,
    // and the seven syllables run on past 30 on the other side.
    f->Draw(s, 0, 0, KR("가나다라마바사"), 0xFFFFFF, Rect{5, 0, 30, 30});
    EXPECT_GT(InkIn(s, {5, 0, 30, 30}), 10);
    EXPECT_EQ(InkIn(s, {0, 0, 5, 30}) + InkIn(s, {30, 0, 100, 30}), 0);
}

TEST(TextLayout, PrefixesLineBreaksAndAlignment) {
    FontPtr f = CreateFont("", 12);
    ASSERT_TRUE(f);
    std::vector<TextLine> lines;
    const Rect wide{0, 0, 300, 100};

    // A doubled ampersand stands for one literal ampersand and marks nothing, hence an underline
    // of -1. With kTextNoPrefix the text passes through untouched.
    LayoutText(*f, "a&&b", wide, kTextSingleLine, lines);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "a&b");
    EXPECT_EQ(lines[0].underline, -1);
    LayoutText(*f, "a&&b", wide, kTextSingleLine | kTextNoPrefix, lines);
    EXPECT_EQ(lines[0].text, "a&&b");
    LayoutText(*f, "&Open", wide, kTextSingleLine, lines);
    EXPECT_EQ(lines[0].text, "Open");
    EXPECT_EQ(lines[0].underline, 0);
    // Starting from 7 proves that StripPrefixes itself writes -1 when nothing is marked. An
    // ampersand at the very end has no character to mark and is dropped.
    int marked = 7;
    EXPECT_EQ(StripPrefixes("x&", &marked), "x");
    EXPECT_EQ(marked, -1);
    EXPECT_EQ(StripPrefixes(KR("가&나")), KR("가나"));

    // Both "\n" and "\r\n" count as one break. The result is the total height, 3 lines of 12, and
    // the third line starts at 2 * 12 = 24.
    int h = LayoutText(*f, "one\ntwo\r\nthree", wide, kTextLeft, lines);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(h, 36);
    EXPECT_EQ(lines[1].text, "two");
    EXPECT_EQ(lines[2].y, 24);
    // In single-line mode the break is removed and no blank takes its place.
    LayoutText(*f, "one\ntwo", wide, kTextSingleLine, lines);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "onetwo");

    // The rectangle is 100 by 40 and away from the origin, so a layout that forgot to add left or
    // top would show. Centred, the line starts at y = 20 + 14 = 34; at the bottom, at 60 - 12 =
    // 48.
    const Rect r{10, 20, 110, 60};
    int w = f->Extent("mid").cx;
    LayoutText(*f, "mid", r, kTextCenter | kTextVCenter | kTextSingleLine, lines);
    EXPECT_EQ(lines[0].x, 10 + (100 - w) / 2);
    EXPECT_EQ(lines[0].y, 20 + (40 - 12) / 2);
    LayoutText(*f, "mid", r, kTextRight | kTextBottom | kTextSingleLine, lines);
    EXPECT_EQ(lines[0].x, 110 - w);
    EXPECT_EQ(lines[0].y, 48);
    LayoutText(*f, "mid", r, kTextVCenter, lines);  // vertical centring needs a single line
    EXPECT_EQ(lines[0].y, 20);
}

TEST(TextLayout, WordBreakAtBlanksAndDoubleByteCharacters) {
    FontPtr f = CreateFont("", 12);
    std::vector<TextLine> lines;
    // The width holds the first two words with one pixel to spare. The blank at which the line
    // breaks ends up in neither line.
    int w = f->Extent("aaa bbb").cx;
    LayoutText(*f, "aaa bbb ccc", {0, 0, w + 1, 100}, kTextWordBreak, lines);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "aaa bbb");
    EXPECT_EQ(lines[1].text, "ccc");

    // Hangul without blanks breaks between characters and never splits one.
    const std::string& han = KR("가나다라마바사아자차카타파하");
    int cw = f->Extent(KR("가나다")).cx;
    LayoutText(*f, han, {0, 0, cw, 200}, kTextWordBreak, lines);
    ASSERT_GE(lines.size(), 4u);
    std::string joined;
    for (const TextLine& l : lines) {
        EXPECT_LE(l.width, cw);
        EXPECT_EQ(l.text.size() % 2, 0u);
        // An even length alone would not reveal a line that starts on a trail byte, so the
        // characters are counted as well. The joined text below then shows that no character was
        // lost, doubled or moved.
        EXPECT_EQ(Cp949Count(l.text) * 2, l.text.size());
        joined += l.text;
    }
    EXPECT_EQ(joined, han);

    // A word longer than the line is cut at a character.
    int aw = f->Extent("abcd").cx;
    LayoutText(*f, "abcdefghij", {0, 0, aw, 200}, kTextWordBreak, lines);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "abcd");
}

TEST(TextLayout, EndEllipsisCutsAtACharacter) {
    FontPtr f = CreateFont("", 12);
    std::vector<TextLine> lines;
    const std::string& text = KR("가나다라마바사아자차");
    // The limit would hold four syllables without dots. The dots count towards the width, so some
    // syllables have to give way, and what is left before the dots must be an unbroken start of
    // the text in whole byte pairs.
    int limit = f->Extent(KR("가나다라")).cx;
    LayoutText(*f, text, {0, 0, limit, 20}, kTextSingleLine | kTextEndEllipsis, lines);
    ASSERT_EQ(lines.size(), 1u);
    const std::string& t = lines[0].text;
    ASSERT_GE(t.size(), 3u);
    EXPECT_EQ(t.substr(t.size() - 3), "...");
    EXPECT_EQ((t.size() - 3) % 2, 0u);
    EXPECT_EQ(text.compare(0, t.size() - 3, t, 0, t.size() - 3), 0);
    EXPECT_LE(lines[0].width, limit);
    LayoutText(*f, "fits", {0, 0, 300, 20}, kTextSingleLine | kTextEndEllipsis, lines);
    EXPECT_EQ(lines[0].text, "fits");
}

TEST(CanvasTest, OriginClipAndState) {
    Surface s(64, 64, PixelFormat::Xrgb8888);
    // The clip is given in surface coordinates, while ClipBox and the drawing calls use
    // coordinates relative to the origin: 10..30 on the surface is 0..20 here. The oversized fill
    // below is thus cut to 20 * 20 = 400 pixels.
    Canvas c(&s, {10, 10}, {10, 10, 30, 30});
    EXPECT_EQ(c.ClipBox(), (Rect{0, 0, 20, 20}));
    c.FillRect({-100, -100, 100, 100}, 0xFF0000);
    EXPECT_EQ(InkIn(s, s.Bounds()), 400);
    EXPECT_EQ(s.GetPixel(10, 10), 0xFF0000u);
    EXPECT_EQ(c.GetPixel(0, 0), 0xFF0000u);
    // Canvas x = 25 is surface x = 35, beyond the clip's edge at 30. Reading there gives
    // 0xFFFFFFFF, which no 24-bit colour can equal, and writing there changes nothing.
    EXPECT_EQ(c.GetPixel(25, 0), 0xFFFFFFFFu);
    c.SetPixel(25, 0, 0x00FF00);
    EXPECT_EQ(s.GetPixel(35, 10), 0u);

    // Save covers the clip and the text colour alike. The narrowed clip 0..5 is 10..15 on the
    // surface, so the blue fill reaches pixel 14 and leaves 15 red.
    c.Save();
    c.IntersectClip({0, 0, 5, 5});
    c.SetTextColor(0x123456);
    c.FillRect({0, 0, 20, 20}, 0x0000FF);
    c.Restore();
    EXPECT_EQ(c.GetTextColor(), 0u);
    EXPECT_EQ(s.GetPixel(14, 14), 0x0000FFu);
    EXPECT_EQ(s.GetPixel(15, 15), 0xFF0000u);

    c.MoveTo(0, 19);
    c.LineTo(20, 19, 0xFFFFFF);
    EXPECT_EQ(s.GetPixel(29, 29), 0xFFFFFFu);
    // The first colour draws the border and the second the inside: canvas 2, 2 is the corner, and
    // 3, 3 is already filled.
    c.Rectangle({2, 2, 6, 6}, 0x000001, 0x000002);
    EXPECT_EQ(s.GetPixel(12, 12), 0x000001u);
    EXPECT_EQ(s.GetPixel(13, 13), 0x000002u);

    // A canvas without a surface accepts drawing calls and ignores them, so callers need not test
    // Valid() before each one.
    Canvas none;
    none.FillRect({0, 0, 10, 10}, 0);
    none.TextOut(0, 0, "x");
    EXPECT_FALSE(none.Valid());
}

TEST(CanvasTest, TextModesAndDrawTextClip) {
    Surface s(200, 60, PixelFormat::Xrgb8888);
    Canvas c(&s);
    FontPtr f = CreateFont("", 12);
    EXPECT_EQ(c.GetTextExtent("x"), (Size{0, 0}));  // no font yet
    EXPECT_FALSE(c.SelectFont(f));
    c.SetBkColor(0x0000FF);
    c.TextOut(0, 0, "ab");  // opaque: the extent is filled first
    Size e = c.GetTextExtent("ab");
    // The last column and last row of the extent carry the background colour, and the first column
    // past it stays black, so the fill is exactly as large as the measured text.
    EXPECT_EQ(s.GetPixel(e.cx - 1, 11), 0x0000FFu);
    EXPECT_EQ(s.GetPixel(e.cx, 0), 0u);

    EXPECT_EQ(c.SetBkMode(BkMode::Transparent), BkMode::Opaque);
    c.SetTextColor(0xFFFFFF);
    Rect r{20, 20, 60, 40};
    // Eight syllables are wider than the 40 pixels of r, so the same string shows the cut at x =
    // 60 here and runs past it with kTextNoClip.
    c.DrawText(KR("가나다라마바사아"), r, kTextSingleLine);
    EXPECT_GT(InkIn(s, r), 10);
    EXPECT_EQ(InkIn(s, {60, 0, 200, 60}) + InkIn(s, {0, 40, 200, 60}), 0);
    c.DrawText(KR("가나다라마바사아"), r, kTextSingleLine | kTextNoClip);
    EXPECT_GT(InkIn(s, {60, 0, 200, 60}), 10);

    // With kTextCalcRect the rectangle is also a result: the bottom grows from 5 to 5 + 2 * 12 =
    // 29, and the right edge shrinks from 1000 to the widest line.
    Rect calc{5, 5, 1000, 5};
    int h = c.DrawText("one\ntwo", calc, kTextCalcRect);
    EXPECT_EQ(h, 24);
    EXPECT_EQ(calc.bottom, 29);
    EXPECT_EQ(calc.right, 5 + std::max(f->Extent("one").cx, f->Extent("two").cx));
}

// A text picture writes what drawing its passes one by one writes: over
// backgrounds of every kind (so that every blend shows), in each pixel
// format, at positions that clip it on every side, for outlines of eight
// and of four neighbours, a shadow, a plain pass, and glyphs that overlap.
TEST(TextPicture, WritesWhatItsPassesWrite) {
    FontPtr f12 = CreateFont(KR("굴림"), 12, 400), f14 = CreateFont(KR("굴림"), 14, 400);
    ASSERT_TRUE(f12 && f14);
    // Order matters within a style: the outline or shadow passes come first and the fill last, so
    // that the fill covers them where they meet.
    const std::vector<TextPicture::Pass> styles[] = {
        {{-1, -1, 0}, {0, -1, 0}, {1, -1, 0}, {-1, 0, 0}, {1, 0, 0}, {-1, 1, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 0x4AFF00}},
        {{0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}, {0, 0, 0xFFFFFF}},
        {{1, 1, 0}, {0, 0, 0xFFFF00}},
        {{0, 0, 0xE72C4A}},
        {{0, 0, 0x80FF20}, {3, 0, 0x2040FF}, {0, 0, 0x112233}},  // passes over each other
    };
    const std::string texts[] = {KR("가나다 watch the bend!"), "Wjgy|_", KR("피디롬"), " "};
    // Measured against the 150 by 60 clip used below: one place inside, then ones over the left,
    // top and right edges, one far to the left, and one over the bottom. At 150, 50 only a pass
    // shifted to the left can still reach the clip.
    const Point at[] = {{20, 10}, {-9, 3}, {70, -6}, {150, 50}, {-200, 5}, {40, 57}};
    std::uint32_t seed = 99;
    for (PixelFormat format : {PixelFormat::Xrgb8888, PixelFormat::Rgb565, PixelFormat::Rgb555}) {
        Surface background(160, 64, format);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 160; ++x) {
                // The fixed seed makes the noise the same on every run, so a failure can be
                // repeated. Unsigned arithmetic wraps, and the low bits, the least random of such
                // a generator, are shifted away below.
                seed = seed * 1664525u + 1013904223u;
                // Plain areas, gradients and noise.
                const u32 c = x < 40 ? 0x000000 : x < 80 ? Rgb(x * 3, y * 4, 255 - x) : (seed >> 8);
                background.SetPixel(x, y, c & 0xFFFFFF);
            }
        for (const FontPtr& font : {f12, f14})
            for (const auto& passes : styles)
                for (const std::string& text : texts) {
                    TextPicture picture;
                    picture.Build(*font, text, passes.data(), static_cast<int>(passes.size()), format);
                    for (const Point& p : at) {
                        // Each position starts from fresh copies, as blending depends on what is
                        // already there and ink from an earlier position would alter the result.
                        Surface want = background, got = background;
                        for (const TextPicture::Pass& pass : passes)
                            font->Draw(want, p.x + pass.dx, p.y + pass.dy, text, pass.rgb, Rect{0, 0, 150, 60});
                        // The clip is smaller than the 160 by 64 surface, and the comparison
                        // covers the whole buffer, so a write into the strip outside the clip
                        // fails too. Draw must report true even when the text is a blank or lies
                        // wholly outside.
                        ASSERT_TRUE(picture.Draw(got, p.x, p.y, Rect{0, 0, 150, 60}));
                        ASSERT_EQ(std::memcmp(want.Data(), got.Data(), want.ByteSize()), 0)
                            << "format " << int(format) << " font " << font->Height() << " passes " << passes.size()
                            << " at " << p.x << "," << p.y << " text " << text.size();
                    }
                }
    }
    TextPicture picture;
    const TextPicture::Pass plain{0, 0, 0xFFFFFF};
    picture.Build(*f12, "A", &plain, 1, PixelFormat::Rgb565);
    Surface other(16, 16, PixelFormat::Xrgb8888);
    EXPECT_FALSE(picture.Draw(other, 0, 0, other.Bounds()));  // another format: nothing
    // A fresh surface of the same size and format serves as the reference for "untouched". The
    // temporary lives until the end of the full expression, so its data stays valid during memcmp.
    EXPECT_EQ(std::memcmp(other.Data(), Surface(16, 16, PixelFormat::Xrgb8888).Data(), other.ByteSize()), 0);
}

}  // namespace
