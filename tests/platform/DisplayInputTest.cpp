// The key table, the input state and events, the null display and the
// frame layout.
#include "platform/Bitmap.h"
#include "platform/Clock.h"
#include "platform/Cp949.h"
#include "platform/Display.h"
#include "platform/Env.h"
#include "platform/Files.h"
#include "platform/Input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>

using namespace plat;

namespace {

// USB HID usage ids (the values of SDL scancodes) of the keys the engine and
// the race read, with the DirectInput codes they must give.
TEST(KeyTable, CodesTheEngineAndRaceRead) {
    struct Case {
        int usage;
        u8 dik;
    } cases[] = {
        {82, 0xC8},  // up
        {81, 0xD0},  // down
        {80, 0xCB},  // left
        {79, 0xCD},  // right
        {29, 0x2C},  // Z
        {27, 0x2D},  // X
        {6, 0x2E},   // C
        {4, 0x1E},   // A
        {5, 0x30},   // B
        {7, 0x20},   // D
        {8, 0x12},   // E
        {9, 0x21},   // F
        {43, 0x0F},  // tab
        {44, 0x39},  // space
        {224, 0x1D},  // left control
        {40, 0x1C},  // enter
        {41, 0x01},  // escape
        {68, 0x57},  // F11
        {70, 0xB7},  // print screen
        {88, 0x9C},  // keypad enter (extended)
        {228, 0x9D},  // right control (extended)
        {230, 0xB8},  // right alt (extended)
        {61, 0x3E},  // F4
        {42, 0x0E},  // backspace
        {76, 0xD3},  // delete
    };
    for (const Case& c : cases) EXPECT_EQ(DikFromHidUsage(c.usage), c.dik) << c.usage;
    // The digit row: 1..9 then 0 give 02..0B.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(DikFromHidUsage(30 + i), 0x02 + i);
    EXPECT_EQ(DikFromHidUsage(0), 0);
    EXPECT_EQ(DikFromHidUsage(-1), 0);
    EXPECT_EQ(DikFromHidUsage(1000), 0);
    EXPECT_EQ(DikName(0xC8), "UP");
    EXPECT_EQ(DikName(0x57), "F11");
    // No two keys share a code, except the two backslash positions.
    std::map<u8, int> seen;
    for (int u = 0; u < 256; ++u) {
        u8 d = DikFromHidUsage(u);
        if (d && seen.count(d)) {
            EXPECT_EQ(d, 0x2B) << u << " and " << seen[d];
        }
        seen[d] = u;
    }
}

struct Recorder : InputHandler {
    std::vector<std::string> log;
    void OnKeyDown(const KeyEvent& e) override {
        log.push_back("down " + std::to_string(e.dik) + (e.shift ? " shift" : "") + (e.repeat ? " repeat" : ""));
    }
    void OnKeyUp(const KeyEvent& e) override { log.push_back("up " + std::to_string(e.dik)); }
    void OnText(const std::string& t) override { log.push_back("text " + t); }
    void OnComposition(const std::string& t) override { log.push_back("comp " + t); }
    void OnMouseDown(MouseButton b, Point p) override { log.push_back(Pt("mdown", b, p)); }
    void OnMouseUp(MouseButton b, Point p) override { log.push_back(Pt("mup", b, p)); }
    void OnMouseDoubleClick(MouseButton b, Point p) override { log.push_back(Pt("dbl", b, p)); }
    void OnMouseWheel(int d, Point) override { log.push_back("wheel " + std::to_string(d)); }
    void OnFocus(bool g) override { log.push_back(g ? "focus" : "blur"); }
    void OnCloseRequested() override { log.push_back("close"); }
    static std::string Pt(const char* k, MouseButton b, Point p) {
        return std::string(k) + " " + std::to_string(static_cast<int>(b)) + " " + std::to_string(p.x) + "," +
               std::to_string(p.y);
    }
};

class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        GetInput().Reset();
        GetInput().SetHandler(&rec);
    }
    void TearDown() override { GetInput().Reset(); }
    Recorder rec;
};

TEST_F(InputTest, KeyboardStateAndFocus) {
    Input& in = GetInput();
    u8 state[256];
    EXPECT_EQ(in.ReadKeyboard(state), ReadResult::Lost);  // not acquired yet
    ASSERT_TRUE(in.AcquireKeyboard());
    in.FeedKey(dik::LShift, true);
    in.FeedKey(dik::Up, true);
    in.FeedKey(dik::Up, true, true);
    ASSERT_EQ(in.ReadKeyboard(state), ReadResult::Ok);
    EXPECT_EQ(state[0xC8], 0x80);
    EXPECT_EQ(state[0x2A], 0x80);
    EXPECT_EQ(state[0xD0], 0);
    in.FeedKey(dik::Up, false);
    in.ReadKeyboard(state);
    EXPECT_EQ(state[0xC8], 0);
    EXPECT_EQ(rec.log[1], "down 200 shift");
    EXPECT_EQ(rec.log[2], "down 200 shift repeat");
    EXPECT_EQ(rec.log[3], "up 200");

    // Without the focus the keyboard cannot be read or acquired; the mouse can.
    in.FeedFocus(false);
    EXPECT_EQ(in.ReadKeyboard(state), ReadResult::Lost);
    EXPECT_FALSE(in.AcquireKeyboard());
    EXPECT_FALSE(in.IsKeyDown(dik::LShift));  // held keys are dropped with the focus
    ASSERT_TRUE(in.AcquireMouse());
    MouseState m;
    EXPECT_EQ(in.ReadMouse(m), ReadResult::Ok);
    in.FeedFocus(true);
    EXPECT_EQ(in.ReadKeyboard(state), ReadResult::Lost);  // acquisition was lost with the focus
    EXPECT_TRUE(in.AcquireKeyboard());
    EXPECT_EQ(in.ReadKeyboard(state), ReadResult::Ok);
    EXPECT_EQ(rec.log[4], "blur");
    EXPECT_EQ(rec.log[5], "focus");
}

TEST_F(InputTest, MouseStateButtonsAndWheel) {
    Input& in = GetInput();
    MouseState m;
    EXPECT_EQ(in.ReadMouse(m), ReadResult::Lost);
    in.AcquireMouse();
    in.FeedMouseMove({10, 20}, 3, -4);
    in.FeedMouseMove({12, 18}, 2, -2);
    in.FeedMouseButton(MouseButton::Right, true, {12, 18});
    in.FeedWheel(-240);
    in.FeedWheel(120);
    ASSERT_EQ(in.ReadMouse(m), ReadResult::Ok);
    EXPECT_EQ(m.dx, 5);
    EXPECT_EQ(m.dy, -6);
    EXPECT_EQ(m.dz, -120);
    EXPECT_EQ(m.buttons[0], 0);
    EXPECT_EQ(m.buttons[1], 0x80);
    in.ReadMouse(m);  // motion is consumed by a read, buttons stay
    EXPECT_EQ(m.dx, 0);
    EXPECT_EQ(m.dz, 0);
    EXPECT_EQ(m.buttons[1], 0x80);
    EXPECT_EQ(in.MousePosition(), (Point{12, 18}));
}

TEST_F(InputTest, DoubleClickWithinTimeAndDistance) {
    VirtualClock clock(1000);
    ScopedClock scoped(clock);
    Input& in = GetInput();
    in.SetDoubleClickTime(300);
    auto click = [&](Point p) {
        in.FeedMouseButton(MouseButton::Left, true, p);
        in.FeedMouseButton(MouseButton::Left, false, p);
    };
    click({100, 100});
    clock.Skip(300);
    click({102, 98});  // inside time and box: a double click
    clock.Skip(10);
    click({102, 98});  // the third press is a plain one
    clock.Skip(301);
    click({102, 98});  // too late
    clock.Skip(10);
    click({105, 98});  // too far
    in.FeedMouseButton(MouseButton::Right, true, {105, 98});  // another button
    std::vector<std::string> want = {"mdown 0 100,100", "mup 0 100,100", "dbl 0 102,98", "mup 0 102,98",
                                     "mdown 0 102,98", "mup 0 102,98", "mdown 0 102,98", "mup 0 102,98",
                                     "mdown 0 105,98", "mup 0 105,98", "mdown 1 105,98"};
    EXPECT_EQ(rec.log, want);
}

TEST_F(InputTest, TextCompositionAndClose) {
    Input& in = GetInput();
    in.FeedComposition("\xB0\xA1");
    in.FeedText("\xB0\xA1");
    in.FeedComposition("");
    in.FeedText("");  // nothing committed, nothing delivered
    in.FeedClose();
    std::vector<std::string> want = {"comp \xB0\xA1", "text \xB0\xA1", "comp ", "close"};
    EXPECT_EQ(rec.log, want);
}

// A key that ends a composition reaches the handler after the committed
// text; the key state sees it at once.
TEST_F(InputTest, KeysWaitForAnOpenComposition) {
    VirtualClock clock(5000);
    ScopedClock scoped(clock);
    Input& in = GetInput();
    in.AcquireKeyboard();
    in.FeedComposition("\xB0\xA1");
    in.FeedKey(dik::Return, true);
    EXPECT_TRUE(in.IsKeyDown(dik::Return));
    in.ReleaseHeldKeys();  // not stale yet
    in.FeedText("\xB0\xA1");
    in.FeedKey(dik::Return, false);
    std::vector<std::string> want = {"comp \xB0\xA1", "text \xB0\xA1", "down 28", "up 28"};
    EXPECT_EQ(rec.log, want);

    // Cancelled compositions release the keys too; an input method that
    // never answers keeps them at most 200 ms.
    rec.log.clear();
    in.FeedComposition("\xB3\xAA");
    in.FeedKey(dik::Escape, true);
    in.FeedComposition("");
    in.FeedComposition("\xB3\xAA");
    in.FeedKey(dik::Tab, true);
    clock.Skip(150);
    in.ReleaseHeldKeys();
    EXPECT_EQ(rec.log.size(), 4u);  // the Tab is still held
    clock.Skip(60);
    in.ReleaseHeldKeys();
    in.FeedKey(dik::A, true);  // the composition counts as over
    want = {"comp \xB3\xAA", "comp ", "down 1", "comp \xB3\xAA", "down 15", "down 30"};
    EXPECT_EQ(rec.log, want);
}

TEST(DisplayModes, FormatsForModes) {
    EXPECT_EQ(FormatForMode({32, 0xFF0000, 0xFF00, 0xFF}), PixelFormat::Xrgb8888);
    EXPECT_EQ(FormatForMode({16, 0xF800, 0x7E0, 0x1F}), PixelFormat::Rgb565);
    EXPECT_EQ(FormatForMode({16, 0x7C00, 0x3E0, 0x1F}), PixelFormat::Rgb555);
    EXPECT_EQ(FormatForMode({24, 0xFF0000, 0xFF00, 0xFF}), std::nullopt);
    EXPECT_EQ(FormatForMode({8, 0, 0, 0}), std::nullopt);
    EXPECT_EQ(ModeOf(PixelFormat::Rgb565), (DisplayMode{16, 0xF800, 0x7E0, 0x1F}));

    auto null = CreateNullDisplay();
    EXPECT_EQ(null->Mode().bits, 32);
    ForceMode(ModeOf(PixelFormat::Rgb555));
    EXPECT_EQ(FormatForMode(null->Mode()), PixelFormat::Rgb555);
    ForceMode(std::nullopt);
    EXPECT_EQ(null->Mode().bits, 32);
}

TEST(DisplayLayout, WholeFactorsLetterboxAndMouseMapping) {
    EXPECT_EQ(WholeFactor({1280, 1024}), 2);
    EXPECT_EQ(WholeFactor({1920, 1040}), 2);
    EXPECT_EQ(WholeFactor({2560, 1440}), 3);
    EXPECT_EQ(WholeFactor({800, 400}), 1);  // never below 1
    EXPECT_EQ(FrameLayout({1280, 960}, true), (Rect{0, 0, 1280, 960}));
    EXPECT_EQ(FrameLayout({1300, 1000}, true), (Rect{10, 20, 1290, 980}));
    // Full screen 1920 x 1080: 1440 x 1080, centred, bars left and right.
    Rect full = FrameLayout({1920, 1080}, false);
    EXPECT_EQ(full, (Rect{240, 0, 1680, 1080}));
    EXPECT_EQ(FrameLayout({1280, 1024}, false), (Rect{0, 32, 1280, 992}));
    EXPECT_EQ(OutputToFrame({240, 0}, full), (Point{0, 0}));
    EXPECT_EQ(OutputToFrame({1679, 1079}, full), (Point{639, 479}));
    EXPECT_EQ(OutputToFrame({960, 540}, full), (Point{320, 240}));
    EXPECT_EQ(OutputToFrame({10, 5}, full), (Point{0, 2}));  // in the bar: clamped
    EXPECT_EQ(OutputToFrame({1919, 0}, full), (Point{639, 0}));
    Rect win = FrameLayout({1280, 960}, true);
    EXPECT_EQ(OutputToFrame({3, 5}, win), (Point{1, 2}));
}

TEST(DisplayLayout, AWindowSmallerThanItsFrameShowsTheCentreAndMapsTheMouseThere) {
    struct Case {
        Size window;
        Rect layout;
    };
    for (Case c : {Case{{400, 300}, {-120, -90, 520, 390}}, Case{{1280, 400}, {320, -40, 960, 440}},
                   Case{{300, 700}, {-170, 110, 470, 590}}, Case{{400, 158}, {0, -89, 400, 248}}}) {
        SCOPED_TRACE(testing::Message() << c.window.cx << " x " << c.window.cy);
        const Size frame = c.window.cy == 158 ? Size{400, 337} : Size{640, 480};
        const Rect l = FrameLayout(c.window, true, frame);
        EXPECT_EQ(l, c.layout);
        // The window's corners point at the frame's pixels they show.
        EXPECT_EQ(OutputToFrame({0, 0}, l, frame), (Point{std::max(0, -l.left), std::max(0, -l.top)}));
        const Point last{c.window.cx - 1, c.window.cy - 1};
        EXPECT_EQ(OutputToFrame(last, l, frame),
                  (Point{std::min(frame.cx - 1, last.x - l.left), std::min(frame.cy - 1, last.y - l.top)}));
    }
}

TEST(DisplayLayout, ScaleWholeRepeatsEachPixelOfTheRowsGivenAndWritesOnlyInsideTheOutput) {
    // A 19 x 4 frame of varied bytes (whole vectors and a rest in a row);
    // rows 1 and 2 scaled into outputs larger and smaller than it, the frame
    // placed inside, across each edge, cutting blocks, and wholly outside.
    // The output buffer ends with its last pixel, so that a write past it is
    // a sanitizer's report, and its rows have bytes past their pixels.
    const int w = 19, h = 4, rowBegin = 1, rowEnd = 3;
    struct Case {
        int bytes, factor;
        Size output;
        Point at;
    };
    const Case cases[] = {
        {4, 1, {23, 8}, {2, 2}},   {4, 2, {42, 12}, {2, 2}},   {4, 3, {61, 16}, {2, 2}}, {2, 2, {42, 12}, {2, 2}},
        {2, 3, {61, 16}, {2, 2}},  {3, 2, {42, 12}, {2, 2}},   {1, 4, {80, 20}, {2, 2}},
        {4, 1, {11, 6}, {-4, 1}},  {4, 1, {25, 2}, {3, -1}},   {4, 1, {7, 1}, {-6, -1}},  // narrower, lower, both
        {4, 2, {15, 3}, {-5, -3}}, {2, 2, {15, 3}, {-5, -3}}, {2, 3, {2, 5}, {-4, -1}},  // blocks cut at both edges
        {3, 2, {9, 4}, {-11, -2}}, {1, 3, {20, 7}, {-50, 0}}, {4, 1, {10, 10}, {12, 0}},  // right edge; outside
        {4, 2, {10, 10}, {0, 7}},  // only the first row's top half
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bytes << " bytes, factor " << c.factor << ", output " << c.output.cx
                                        << " x " << c.output.cy << " at " << c.at.x << ", " << c.at.y);
        const int pitch = w * c.bytes + 3;
        std::vector<u8> frame(static_cast<std::size_t>(pitch) * h);
        for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<u8>(i * 7 + 1);
        const int outPitch = c.output.cx * c.bytes + 5;
        std::vector<u8> out(static_cast<std::size_t>(outPitch) * (c.output.cy - 1) + c.output.cx * c.bytes, 0xEE);
        const Rect done = ScaleWhole(out.data(), outPitch, c.output, c.at, frame.data(), pitch, c.bytes, w, rowBegin,
                                     rowEnd, c.factor);
        auto floordiv = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
        int wrong = 0;
        Rect shown;
        for (int y = 0; y < c.output.cy; ++y)
            for (int byte = 0; byte < outPitch && static_cast<std::size_t>(y) * outPitch + byte < out.size(); ++byte) {
                // A row's bytes past its pixels stay as they were.
                const int x = byte / c.bytes, fx = floordiv(x - c.at.x, c.factor), fy = floordiv(y - c.at.y, c.factor);
                const bool inside = x < c.output.cx && fx >= 0 && fx < w && fy >= rowBegin && fy < rowEnd;
                if (inside && byte % c.bytes == 0) shown = shown.Union(Rect::FromSize(x, y, 1, 1));
                const u8 got = out[static_cast<std::size_t>(y) * outPitch + byte];
                const u8 want = inside ? frame[static_cast<std::size_t>(fy) * pitch + fx * c.bytes + byte % c.bytes] : 0xEE;
                wrong += got != want;
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(done, shown);
    }
}

// The stretch stands in for SDL's (linear at four bytes a pixel, else the
// nearest pixel), which showed the full screen before it: the picture is
// SDL's, byte for byte, at the fits of common screens and at odd ones.
TEST(DisplayLayout, StretchRowsGivesThePictureOfSdlsOwnStretch) {
    struct Case {
        Size frame;
        Rect to;
        int bytes;
    };
    const Case cases[] = {
        {{640, 480}, {240, 0, 1680, 1080}, 4},   // 1920 x 1080
        {{640, 480}, {0, 0, 1400, 1050}, 4},     // 1400 x 1050
        {{640, 480}, {0, 86, 1280, 939}, 4},     // 1280 x 1024, the frame's width
        {{640, 480}, {0, 0, 1366, 768}, 4},      // stretched unevenly
        {{640, 480}, {240, 0, 1680, 1080}, 2},   // 16 bits
        {{37, 23}, {3, 5, 90, 70}, 4},
        {{37, 23}, {1, 1, 29, 19}, 4},           // smaller than the frame
    };
    std::srand(30);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame.cx << " x " << c.frame.cy << " into " << c.to.Width() << " x "
                                        << c.to.Height() << ", " << c.bytes << " bytes");
        const Size output{c.to.right + 7, c.to.bottom + 3};
        const Uint32 format = c.bytes == 4 ? SDL_PIXELFORMAT_XRGB8888 : SDL_PIXELFORMAT_RGB565;
        SDL_Surface* in = SDL_CreateRGBSurfaceWithFormat(0, c.frame.cx, c.frame.cy, c.bytes * 8, format);
        SDL_Surface* sdl = SDL_CreateRGBSurfaceWithFormat(0, output.cx, output.cy, c.bytes * 8, format);
        ASSERT_TRUE(in && sdl) << SDL_GetError();
        for (int y = 0; y < c.frame.cy; ++y)
            for (int x = 0; x < c.frame.cx * c.bytes; ++x)
                static_cast<u8*>(in->pixels)[y * in->pitch + x] = static_cast<u8>(std::rand());
        SDL_Rect to{c.to.left, c.to.top, c.to.Width(), c.to.Height()};
        ASSERT_EQ(c.bytes == 4 ? SDL_SoftStretchLinear(in, nullptr, sdl, &to) : SDL_SoftStretch(in, nullptr, sdl, &to), 0)
            << SDL_GetError();
        std::vector<u8> ours(static_cast<std::size_t>(sdl->pitch) * output.cy);
        StretchRows(ours.data(), sdl->pitch, output, c.to, static_cast<const u8*>(in->pixels), in->pitch, c.frame,
                    c.bytes, 0, c.frame.cy, true);
        int wrong = 0;
        for (int y = c.to.top; y < c.to.bottom; ++y)
            for (int x = c.to.left * c.bytes; x < c.to.right * c.bytes; ++x)
                wrong += ours[static_cast<std::size_t>(y) * sdl->pitch + x] != static_cast<u8*>(sdl->pixels)[y * sdl->pitch + x];
        EXPECT_EQ(wrong, 0);
        SDL_FreeSurface(in);
        SDL_FreeSurface(sdl);
    }
}

TEST(DisplayLayout, StretchRowsRedrawsOnlyTheRowsAChangeReachesAsTheWholeFrameShowsThem) {
    // The common full-screen fit (640 x 480 into 1440 x 1080 on a 1920 x
    // 1080 screen), the picture test's 600 x 400 on 1280 x 1024, a small odd
    // one both ways of stretching, and frames too thin to filter.
    struct Case {
        Size frame, output;
        Rect to;
        int bytes;
        bool filtered;
    };
    const Case cases[] = {
        {{640, 480}, {1920, 1080}, {240, 0, 1680, 1080}, 4, true},
        {{600, 400}, {1280, 1024}, {0, 85, 1280, 938}, 4, true},
        {{640, 480}, {1920, 1080}, {240, 0, 1680, 1080}, 2, true},  // 16 bits: the nearest pixel
        {{37, 23}, {101, 77}, {3, 5, 90, 70}, 4, true},
        {{37, 23}, {101, 77}, {3, 5, 90, 70}, 3, false},
        {{37, 23}, {30, 20}, {1, 1, 29, 19}, 4, true},  // smaller than the frame
        {{1, 9}, {50, 40}, {0, 0, 50, 40}, 4, true},    // one column: the nearest pixel
    };
    std::srand(54);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame.cx << " x " << c.frame.cy << " into " << c.to.Width() << " x "
                                        << c.to.Height() << ", " << c.bytes << " bytes");
        const int pitch = c.frame.cx * c.bytes + 3, outPitch = c.output.cx * c.bytes + 5;
        std::vector<u8> frame(static_cast<std::size_t>(pitch) * c.frame.cy);
        for (u8& b : frame) b = static_cast<u8>(std::rand());
        // Ends with its last pixel, so that a write past it is a sanitizer's report.
        const std::size_t outBytes = static_cast<std::size_t>(outPitch) * (c.output.cy - 1) + c.output.cx * c.bytes;
        auto whole = [&] {
            std::vector<u8> out(outBytes, 0xEE);
            EXPECT_EQ(StretchRows(out.data(), outPitch, c.output, c.to, frame.data(), pitch, c.frame, c.bytes, 0,
                                  c.frame.cy, c.filtered),
                      c.to);
            return out;
        };
        std::vector<u8> shown = whole();
        // Rows changed at the top, at the bottom, one at a time and in bands
        // anywhere: the picture drawn again from them alone is the whole
        // frame's, the rows the filter reaches from them included.
        std::vector<std::pair<int, int>> changes = {{0, 1}, {c.frame.cy - 1, c.frame.cy}, {0, c.frame.cy}};
        for (int i = 0; i < 24; ++i) {
            const int b = std::rand() % c.frame.cy, n = i % 2 ? 1 : 1 + std::rand() % 9;
            changes.push_back({b, std::min(c.frame.cy, b + n)});
        }
        for (auto [b, e] : changes) {
            SCOPED_TRACE(testing::Message() << "rows " << b << " to " << e);
            for (int y = b; y < e; ++y)
                for (int x = 0; x < c.frame.cx * c.bytes; ++x) frame[static_cast<std::size_t>(y) * pitch + x] = static_cast<u8>(std::rand());
            const Rect done =
                StretchRows(shown.data(), outPitch, c.output, c.to, frame.data(), pitch, c.frame, c.bytes, b, e, c.filtered);
            ASSERT_TRUE(shown == whole()) << "the picture differs from the whole frame stretched";
            // Only those rows: a row of the frame is scale rows of the output,
            // and the filter's reach one frame row up and down.
            const double scale = static_cast<double>(c.to.Height()) / c.frame.cy;
            EXPECT_LE(done.Height(), static_cast<int>(std::ceil((e - b + 2) * scale)) + 1);
            EXPECT_GE(done.Height(), 1);
            EXPECT_EQ(done.left, c.to.left);
            EXPECT_EQ(done.right, c.to.right);
        }
    }
    // Outside the output, or nothing to draw: nothing is written.
    std::vector<u8> out(100 * 100 * 4, 0xEE), frame(10 * 10 * 4, 1);
    EXPECT_TRUE(StretchRows(out.data(), 400, {100, 100}, {50, 50, 101, 90}, frame.data(), 40, {10, 10}, 4, 0, 10, true)
                    .IsEmpty());
    EXPECT_TRUE(StretchRows(out.data(), 400, {100, 100}, {0, 0, 100, 100}, frame.data(), 40, {10, 10}, 4, 5, 5, true)
                    .IsEmpty());
    EXPECT_EQ(out, std::vector<u8>(100 * 100 * 4, 0xEE));
}

TEST(NullDisplay, KeepsTheLastFrameAndWritesShots) {
    auto display = CreateNullDisplay();
    SetDisplay(display.get());
    EXPECT_TRUE(display->IsNull());
    EXPECT_TRUE(display->Open(KR("창"), true));
    EXPECT_EQ(display->Title(), KR("창"));
    EXPECT_EQ(display->LastFrame(), nullptr);
    EXPECT_FALSE(SaveShot("none"));
    Surface frame(640, 480, PixelFormat::Xrgb8888);
    Fill(frame, {0, 0, 10, 10}, 0xFF0000);
    ASSERT_TRUE(display->Present(frame));
    Fill(frame, frame.Bounds(), 0);  // the display holds a copy
    ASSERT_NE(display->LastFrame(), nullptr);
    EXPECT_EQ(display->LastFrame()->GetPixel(5, 5), 0xFF0000u);
    EXPECT_EQ(display->ShowCursor(false), -1);
    EXPECT_EQ(display->ShowCursor(false), -2);
    EXPECT_EQ(display->ShowCursor(true), -1);

    std::string dir = std::string(PD_BINARY_DIR) + "/test-shots";
    std::filesystem::remove_all(dir);
    setenv("PDROME_SHOTS", dir.c_str(), 1);
    env::Reload();
    EXPECT_TRUE(SaveShot("page 3/../x"));
    unsetenv("PDROME_SHOTS");
    env::Reload();
    auto names = ListDirectory(dir);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].find('/'), std::string::npos);
    EXPECT_NE(names[0].find("page_3____x.bmp"), std::string::npos) << names[0];
    Surface back;
    ASSERT_TRUE(LoadBmpFile(dir + "/" + names[0], PixelFormat::Xrgb8888, back));
    EXPECT_EQ(back.GetPixel(9, 9), 0xFF0000u);
    EXPECT_EQ(back.GetPixel(10, 10), 0u);
    SetDisplay(nullptr);
}

}  // namespace

TEST(NullDisplay, RecordsWindowOptionsPlaceAndTopmost) {
    auto d = CreateNullDisplay();
    ASSERT_TRUE(d->Open("w", true));
    EXPECT_EQ(d->Options(), WindowOptions{});
    EXPECT_EQ(d->WindowRect(), (Rect{0, 32, 1280, 992}));  // 640 x 480 times 2, centred
    WindowOptions o;
    o.frame = {400, 337};
    o.scale = 1;
    o.borderless = true;
    ASSERT_TRUE(d->Open("w", true, o));
    EXPECT_EQ(d->Options(), o);
    EXPECT_EQ(d->WindowRect(), Rect::FromSize(440, 343, 400, 337));
    ASSERT_TRUE(d->SetFrameSize({400, 158}));  // cut down: same left and top
    EXPECT_EQ(d->WindowRect(), Rect::FromSize(440, 343, 400, 158));
    EXPECT_FALSE(d->IsTopmost());
    d->SetTopmost(true);
    EXPECT_TRUE(d->IsTopmost());
    d->SetTopmost(false);
    EXPECT_FALSE(d->IsTopmost());
    // Mouse positions of a frame-sized window map one to one.
    Rect l = FrameLayout({400, 337}, true, {400, 337});
    EXPECT_EQ(l, (Rect{0, 0, 400, 337}));
    EXPECT_EQ(OutputToFrame({399, 336}, l, {400, 337}), (Point{399, 336}));
    EXPECT_EQ(OutputToFrame({500, 400}, l, {400, 337}), (Point{399, 336}));
}
