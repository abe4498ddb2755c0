// Sprite archives: the reader against archives written by the fixtures
// (raw and run-length frames, palette blocks, skipped sub-images, every
// broken field refused cleanly), drawing through a target over the renderer
// at each depth, recolouring from palette sets, and the draw modes.
#include "engine/graphics/KPaletteSet.h"
#include "engine/graphics/KRenderer.h"
#include "engine/graphics/KSprite.h"
#include "engine/info/KCarInfo.h"
#include "engine/resources/KResourceManager.h"
#include "tests/fixtures/DataTree.h"
#include "tests/fixtures/EngineData.h"
#include "tests/fixtures/FileWrite.h"
#include "tests/fixtures/SpriteWrite.h"

#include "platform/Canvas.h"
#include "platform/Cp949.h"
#include "platform/Display.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using plat::PixelFormat;

namespace {

// Draws straight into the renderer and records the world queue.
class RendererTarget : public KSpriteTarget {
public:
    explicit RendererTarget(KRenderer* r) : r_(r) {}
    bool Blt(const plat::Surface* s, const int src[4], const int dst[4], u8 mirror) override {
        return r_->Blt(s, src, dst, mirror);
    }
    bool BltFast(const plat::Surface* s, int w, int h, int x, int y, u8 keyed) override {
        return r_->BltFast(s, w, h, x, y, keyed);
    }
    void FillRect(const int rect[4], u32 colour) override {
        fills.push_back({rect[0], rect[1], rect[2], rect[3]});
        r_->FillRect(rect, colour);
    }
    // A camera at the origin looking along +z: x and y as given, depth z / 1000.
    bool Project(const float p[3], int* x, int* y, float* depth) override {
        *x = static_cast<int>(320.0f + p[0] * 380.0f / p[2]);
        *y = static_cast<int>(240.0f - p[1]);
        *depth = p[2] / 1000.0f;
        return true;
    }
    void PushDrawItem(const KDrawItem* item) override { queue.push_back(*item); }
    const float* CameraPosition() const override { return camera; }
    float ReferenceWidth() const override { return refWidth; }

    float camera[3] = {0, 0, 0};
    float refWidth = 200.0f;
    std::vector<KDrawItem> queue;
    std::vector<std::vector<int>> fills;

private:
    KRenderer* r_;
};

// Palette: 0 black, 1 red, 2 green, 3 blue, 4 white, 5 near-black (3, 3, 3).
std::vector<u32> BasePalette() { return {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x030303}; }

// A 5 x 3 frame: row 0 = 1 2 3 4 0, row 1 = 0 0 5 0 0, row 2 = 4 4 4 4 4.
fixtures::NriImage Small() {
    return {5, 3, {1, 2, 3, 4, 0, 0, 0, 5, 0, 0, 4, 4, 4, 4, 4}};
}

fixtures::NriArchive OneFrame(bool rle) {
    fixtures::NriArchive a;
    a.rle = rle;
    a.palette = BasePalette();
    a.frames = {Small(), fixtures::MarkedImage(8, 8, 2, 3, 1)};
    fixtures::NriAnimFrame f0;
    f0.value = 250;
    f0.parts = {{0, 10, 20, 0}, {1, -4, 2, 1}};
    f0.boxes = {{0, 0, 2, 2}};
    f0.tail = "emot_laugh";
    fixtures::NriAnimFrame f1;
    f1.parts = {{1, 0, 0, 0}};
    a.animations = {{"walk", {f0, f1}}, {"idle", {f1}}};
    return a;
}

class SpriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        display_ = plat::CreateNullDisplay();
        plat::SetDisplay(display_.get());
        plat::ClearRecordedBoxes();
        dir_ = testing::TempDir() + "/sprite_" + testing::UnitTest::GetInstance()->current_test_info()->name();
        ASSERT_TRUE(plat::MakeDirectories(dir_ + "/local/austr/spr"));
    }
    void TearDown() override {
        plat::ForceMode(std::nullopt);
        plat::SetDisplay(nullptr);
        plat::ClearRecordedBoxes();
    }
    void InitAt(PixelFormat f) {
        plat::ForceMode(plat::ModeOf(f));
        ASSERT_TRUE(renderer_.Init(nullptr, 1, 640, 480, "NanumGothic"));
        resources_.SetBaseDir(dir_.c_str());
        resources_.Init(nullptr, &renderer_);
    }
    std::string Spr(const std::string& name) { return dir_ + "/local/austr/spr/" + name; }
    bool Write(const std::string& name, const std::string& bytes) { return fixtures::WriteFile(Spr(name), bytes); }
    bool LoadBytes(KSprite& s, const std::string& bytes, u8 drop = 0, const char* name = "t.nri",
                   bool* boxShown = nullptr) {
        return s.LoadBytes(name, reinterpret_cast<const u8*>(bytes.data()), bytes.size(), &renderer_, drop, false,
                           boxShown);
    }
    void Clear(u32 rgb = 0x808080) {
        plat::Fill(renderer_.RenderTarget(), renderer_.RenderTarget().Bounds(), rgb);
    }
    u32 At(int x, int y) { return renderer_.RenderTarget().GetPixel(x, y); }

    std::unique_ptr<plat::Display> display_;
    std::string dir_;
    KRenderer renderer_;
    KResourceManager resources_;
};

TEST_F(SpriteTest, RawAndRunLengthArchivesReadAlike) {
    InitAt(PixelFormat::Xrgb8888);
    for (bool rle : {false, true}) {
        fixtures::NriArchive a = OneFrame(rle);
        a.extraSubImages = 2;
        ASSERT_TRUE(Write("a.nri", fixtures::NriFile(a)));
        std::unique_ptr<KSprite> s(resources_.LoadSprite("a.nri", 0));
        ASSERT_NE(s, nullptr) << rle;
        EXPECT_STREQ(s->BaseName(), "a.nri");
        ASSERT_EQ(s->FrameCount(), 2);
        const KSpriteFrame& f = s->Frame(0);
        EXPECT_EQ(f.width, 5);
        EXPECT_EQ(f.height, 3);
        EXPECT_EQ(f.byteSize, 24);  // stride 8
        std::vector<u8> want = {1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 4, 4, 4, 4, 4, 0, 0, 0};
        EXPECT_EQ(f.pixels, want) << rle;
        ASSERT_NE(f.surface, nullptr);
        EXPECT_EQ(f.surface->GetPixel(2, 0), 0x0000FFu);
        EXPECT_EQ(f.surface->GetPixel(2, 1), 0x030303u);
        EXPECT_TRUE(f.surface->HasColorKey());

        ASSERT_EQ(s->AnimationCount(), 2);
        KSpriteAnimation* walk = s->FindAnimation("walk");
        ASSERT_NE(walk, nullptr);
        EXPECT_EQ(walk->frameCount, 2);
        const KAnimFrame& af = walk->frames[0];
        EXPECT_EQ(af.value, 250u);
        ASSERT_EQ(af.partCount, 2);
        EXPECT_EQ(af.parts[1].x, -4);
        EXPECT_EQ(af.parts[1].flags, 1u);
        EXPECT_EQ(af.minX, -4);
        EXPECT_EQ(af.minY, 2);
        EXPECT_EQ(af.maxX, 15);
        EXPECT_EQ(af.maxY, 23);
        EXPECT_TRUE(af.boxes[0].Used());
        EXPECT_FALSE(af.boxes[1].Used());
        EXPECT_STREQ(af.tail, "emot_laugh");
        EXPECT_EQ(s->FindAnimation("wal"), nullptr);
        EXPECT_EQ(s->FindAnimation(nullptr), nullptr);
        EXPECT_EQ(s->GetFrameCount("idle"), 1);
        EXPECT_EQ(s->GetFrameCount("none"), -1);
    }
    // With dropPixels only the surfaces stay.
    std::unique_ptr<KSprite> d(resources_.LoadSprite("a.nri", 1));
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->Frame(0).pixels.empty());
    EXPECT_NE(d->Frame(0).surface, nullptr);
    EXPECT_TRUE(plat::RecordedBoxes().empty());
}

TEST_F(SpriteTest, RunLengthRowsSkipWithIndexZero) {
    InitAt(PixelFormat::Xrgb8888);
    // Hand-made rows: a row of length 2 is empty; a row may skip, copy, skip, copy.
    fixtures::Bytes rows;
    rows.U16(2);                                                    // row 0: nothing
    rows.U16(2 + 4 + 2 + 4 + 1).U16(1).U16(2).U8(7).U8(8).U16(2).U16(1).U8(9);  // row 1: 0 7 8 0 0 9
    rows.U16(2 + 4).U16(6).U16(0);                                  // row 2: a lone skip
    fixtures::Bytes b;
    b.Raw("NORI").U32(300).Zeros(20).U32(0).Zeros(8);
    b.Raw("GAWI").U32(300).U32(8).U32(1).U32(0).Zeros(16).U32(1).Zeros(4);
    b.U32(0).U32(1).U32(static_cast<u32>(rows.size())).U32(6).U32(3).Zeros(12).Raw(rows.str());
    KSprite s;
    ASSERT_TRUE(LoadBytes(s, b.str()));
    std::vector<u8> want = {0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 8, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(s.Frame(0).pixels, want);
    EXPECT_EQ(s.AnimationCount(), 0);
}

TEST_F(SpriteTest, PaletteRangesWarnOnceAndLoadingGoesOn) {
    InitAt(PixelFormat::Xrgb8888);
    fixtures::NriArchive a = OneFrame(false);
    a.ranges = 3;
    KSprite s;
    ASSERT_TRUE(LoadBytes(s, fixtures::NriFile(a)));
    auto boxes = plat::RecordedBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Warning");
    EXPECT_EQ(boxes[0].text, plat::KR("팔레트범위지정기능은 사용되지 않습니다."));
    EXPECT_EQ(s.Frame(0).surface->GetPixel(0, 0), 0xFF0000u);
    // Without a palette block the palette is black.
    a.ranges = 0;
    a.hasPalette = false;
    KSprite p;
    ASSERT_TRUE(LoadBytes(p, fixtures::NriFile(a)));
    EXPECT_EQ(p.Frame(0).surface->GetPixel(0, 0), 0u);
}

TEST_F(SpriteTest, NamesAndMissingFilesShowTheirBoxes) {
    InitAt(PixelFormat::Xrgb8888);
    std::string bytes = fixtures::NriFile(OneFrame(true));
    std::string n32(28, 'a');
    n32 += ".nri";
    ASSERT_TRUE(Write(n32, bytes));
    ASSERT_TRUE(Write("a" + n32, bytes));
    std::unique_ptr<KSprite> ok(resources_.LoadSprite(n32.c_str(), 0));
    EXPECT_NE(ok, nullptr);
    EXPECT_TRUE(plat::RecordedBoxes().empty());
    EXPECT_EQ(resources_.LoadSprite(("a" + n32).c_str(), 0), nullptr);
    EXPECT_EQ(resources_.LoadSprite("missing.nri", 0), nullptr);
    std::string missingPath = std::string(dir_) + "\\local\\austr\\spr\\missing.nri";
    auto boxes = plat::RecordedBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "error");
    EXPECT_EQ(boxes[0].text, "Sprite file name length over 32!!");
    EXPECT_EQ(boxes[1].caption, "Error");
    EXPECT_EQ(boxes[1].text, "Does not exist nri file(" + missingPath + ")!!");
    // The base name follows the last backslash, else the last slash.
    KSprite s;
    ASSERT_TRUE(s.LoadBytes("x/y\\z.nri", reinterpret_cast<const u8*>(bytes.data()), bytes.size(), &renderer_, 0));
    EXPECT_STREQ(s.BaseName(), "z.nri");
    ASSERT_TRUE(s.LoadBytes("x\\y/z.nri", reinterpret_cast<const u8*>(bytes.data()), bytes.size(), &renderer_, 0));
    EXPECT_STREQ(s.BaseName(), "y/z.nri");
}

void PutU32(std::string& b, std::size_t at, u32 v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

TEST_F(SpriteTest, BrokenArchivesFailCleanly) {
    InitAt(PixelFormat::Xrgb8888);
    const std::string good = fixtures::NriFile(OneFrame(true));
    const std::size_t frames = 40 + 44 + 32 + 768;  // the frame offset table
    const std::size_t firstImage = frames + 2 * 4;  // sub-image count of frame 0
    struct Case {
        const char* what;
        std::size_t at;
        u32 value;
        bool box;
    } cases[] = {
        {"archive magic", 0, 0x49524F4E + 1, false},
        {"archive version", 4, 301, false},
        {"image magic", 40, 0, false},
        {"image version", 44, 299, false},
        {"bits per pixel", 48, 16, true},
        {"palette magic", 84, 0, false},
        {"palette version", 88, 101, false},
        {"palette ranges past the end", 84 + 24, 0x10000000, false},
        {"frame count", 40 + 36, 0x7FFFFFFF, false},
        {"animation count", 28, 0x40000000, false},
        {"sub-image count", firstImage, 0x01000000, false},
        {"sub-image size", firstImage + 4, 0x7FFFFFF0, false},
        {"frame width", firstImage + 8, 5000, false},
        {"frame height", firstImage + 12, 9000, false},
        {"rows past the data", firstImage + 12, 200, false},
        {"run-length data of 0 bytes", firstImage + 4, 0, false},
    };
    for (const auto& c : cases) {
        plat::ClearRecordedBoxes();
        std::string b = good;
        PutU32(b, c.at, c.value);
        KSprite s;
        bool boxShown = false;
        EXPECT_FALSE(LoadBytes(s, b, 0, "t.nri", &boxShown)) << c.what;
        EXPECT_EQ(boxShown, c.box) << c.what;
        EXPECT_EQ(s.FrameCount(), 0) << c.what;
        EXPECT_EQ(s.AnimationCount(), 0) << c.what;
        EXPECT_EQ(plat::RecordedBoxes().size(), c.box ? 1u : 0u) << c.what;
        if (c.box) {
            EXPECT_EQ(plat::RecordedBoxes()[0].text, "It's not 8bit sprite!!");
        }
    }
    // Run-length rows: a run wider than the frame, a row length below 2, a
    // run header cut by the row's end.
    auto rleFrame = [&](const fixtures::Bytes& rows, int w, int h) {
        fixtures::Bytes b;
        b.Raw("NORI").U32(300).Zeros(20).U32(0).Zeros(8);
        b.Raw("GAWI").U32(300).U32(8).U32(1).U32(0).Zeros(16).U32(1).Zeros(4);
        b.U32(0).U32(1).U32(static_cast<u32>(rows.size())).U32(static_cast<u32>(w)).U32(static_cast<u32>(h)).Zeros(12);
        return b.Raw(rows.str()).str();
    };
    fixtures::Bytes wide, zero, cutHeader, litPast;
    wide.U16(2 + 4 + 3).U16(2).U16(3).U8(1).U8(1).U8(1);  // 2 + 3 > 4
    zero.U16(0);
    cutHeader.U16(2 + 2).U16(1);
    litPast.U16(2 + 4 + 1).U16(0).U16(3).U8(1);
    for (const auto* rows : {&wide, &zero, &cutHeader, &litPast}) {
        KSprite s;
        EXPECT_FALSE(LoadBytes(s, rleFrame(*rows, 4, 1)));
    }
    fixtures::Bytes fits;
    fits.U16(2 + 4 + 3).U16(1).U16(3).U8(1).U8(2).U8(3);
    KSprite ok;
    EXPECT_TRUE(LoadBytes(ok, rleFrame(fits, 4, 1)));

    // A part naming a frame the archive lacks.
    fixtures::NriArchive a = OneFrame(false);
    a.animations[1].frames[0].parts[0].frame = 2;
    KSprite s;
    EXPECT_FALSE(LoadBytes(s, fixtures::NriFile(a)));
    // Every cut of a good file fails, silently and without a crash.
    plat::ClearRecordedBoxes();
    for (std::size_t n = 0; n < good.size(); ++n) {
        KSprite t;
        ASSERT_FALSE(LoadBytes(t, good.substr(0, n))) << n;
    }
    EXPECT_TRUE(plat::RecordedBoxes().empty());
    KSprite whole;
    EXPECT_TRUE(LoadBytes(whole, good));
}

TEST_F(SpriteTest, KeyedBlitsAtEachDepth) {
    struct Case {
        PixelFormat f;
        bool nearBlackKeyed;  // (3, 3, 3) truncates to the black key in 16 bits
    } cases[] = {{PixelFormat::Xrgb8888, false}, {PixelFormat::Rgb565, true}, {PixelFormat::Rgb555, true}};
    for (const auto& c : cases) {
        KRenderer r;
        plat::ForceMode(plat::ModeOf(c.f));
        ASSERT_TRUE(r.Init(nullptr, 1, 640, 480, "NanumGothic"));
        RendererTarget t(&r);
        KSprite s;
        std::string bytes = fixtures::NriFile(OneFrame(true));
        ASSERT_TRUE(s.LoadBytes("k.nri", reinterpret_cast<const u8*>(bytes.data()), bytes.size(), &r, 1));
        const u32 bg = 0x808080;
        plat::Fill(r.RenderTarget(), r.RenderTarget().Bounds(), bg);
        const u32 bgShown = plat::PixelToColor(c.f, plat::ColorToPixel(c.f, bg));
        s.Draw(&t, "idle", 0, 100, 100, 0, 0, 1);  // part 0 of idle is frame 1 at (0, 0)
        s.Draw(&t, "walk", 0, 200, 100, 0, 0, 1);  // frame 0 at (210, 120), frame 1 at (196, 102)
        auto px = [&](int x, int y) { return r.RenderTarget().GetPixel(x, y); };
        EXPECT_EQ(px(210, 120), 0xFF0000u & plat::PixelToColor(c.f, plat::ColorToPixel(c.f, 0xFF0000)));
        EXPECT_EQ(px(214, 120), bgShown);  // index 0: keyed
        EXPECT_EQ(px(212, 121), c.nearBlackKeyed ? bgShown : 0x030303u);
        EXPECT_EQ(px(213, 120), plat::PixelToColor(c.f, plat::ColorToPixel(c.f, 0xFFFFFF)));
        // The rounded corner of the marked image is keyed, its middle drawn.
        EXPECT_EQ(px(100, 100), bgShown);
        EXPECT_EQ(px(104, 101), plat::PixelToColor(c.f, plat::ColorToPixel(c.f, 0x00FF00)));
        // Not keyed: black is copied.
        s.Draw(&t, "idle", 0, 300, 300, 0, 0, 0);
        EXPECT_EQ(px(300, 300), 0u);
    }
}

// Two frames drawn over a patterned frame at each depth: one of rows all
// opaque, all key and mixed, and a panel's backing with no key pixel. They
// are drawn plainly inside the frame, at scale 1 across each edge and
// corner, and mirrored. The key runs found at upload make an opaque row one
// plain copy and the panel a plain copy of its rows; what lands must be
// exactly what a keyed loop over the 8-bit pixels gives, and what the keyed
// blit gives from the same surface without its runs.
TEST_F(SpriteTest, OpaqueRowsCopyPlainlyAndDrawWhatTheKeyedLoopDraws) {
    constexpr int w = 90, h = 14;
    auto any = [](int k) { return static_cast<u8>(1 + k % 4); };
    // Index 0 is the key; 5 is near-black, keyed too in 16 bits only.
    auto mixed = [&](int x, int y) -> u8 {
        switch (y) {
            case 0: return 0;
            case 1: case 8: return any(x + y);
            case 2: return x % 9 == 4 ? 5 : any(x);             // opaque in 32 bits only
            case 3: return x % 40 >= 35 ? 0 : any(x);           // short gaps: one keyed span
            case 4: return x % 60 >= 20 ? 0 : any(x);           // runs far apart
            case 5: return (x == 0 || x == w - 1) ? any(y) : 0;  // a pixel at each end
            case 6: return x == w / 2 ? 4 : 0;
            case 7: return (x < 3 || x >= w - 3) ? 3 : 0;        // a hollow frame's side
            default: return ((x / 3 + y) * 2654435761u >> 28) < 6 ? 0 : any(x * y);
        }
    };
    auto panel = [&](int x, int y) -> u8 { return (x < 2 || y < 2 || x >= w - 2 || y >= h - 2) ? 4 : any(x / 7 + y); };
    auto index = [&](int frame, int x, int y) { return frame == 0 ? mixed(x, y) : panel(x, y); };
    fixtures::NriArchive a;
    a.rle = true;
    a.palette = BasePalette();
    const char* names[2][2] = {{"mixed", "mixed_mirrored"}, {"panel", "panel_mirrored"}};
    for (int k = 0; k < 2; ++k) {
        fixtures::NriImage img{w, h, std::vector<std::uint8_t>(w * h)};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) img.pixels[static_cast<std::size_t>(y) * w + x] = index(k, x, y);
        a.frames.push_back(img);
        for (std::uint32_t mirror : {0u, 1u}) {
            fixtures::NriAnimFrame f;
            f.parts = {{static_cast<std::uint32_t>(k), 0, 0, mirror}};
            a.animations.push_back({names[k][mirror], {f}});
        }
    }
    const std::string bytes = fixtures::NriFile(a);

    for (PixelFormat f : {PixelFormat::Xrgb8888, PixelFormat::Rgb565, PixelFormat::Rgb555}) {
        SCOPED_TRACE(static_cast<int>(f));
        KRenderer r;
        plat::ForceMode(plat::ModeOf(f));
        ASSERT_TRUE(r.Init(nullptr, 1, 640, 480, "NanumGothic"));
        RendererTarget t(&r);
        KSprite s;
        ASSERT_TRUE(s.LoadBytes("o.nri", reinterpret_cast<const u8*>(bytes.data()), bytes.size(), &r, 1));
        const u32 key = plat::ColorToPixel(f, 0);

        // Found once at upload: an opaque row is one plain span, an all-key
        // row none; the panel has no key pixel at all.
        const plat::Surface& mixedFrame = *s.Frame(0).surface;
        ASSERT_TRUE(mixedFrame.HasKeyRuns());
        EXPECT_FALSE(mixedFrame.KeyRunsOpaque());
        for (int y : {1, 8}) {
            ASSERT_EQ(mixedFrame.KeySpansEnd(y) - mixedFrame.KeySpansBegin(y), 1);
            EXPECT_EQ(mixedFrame.KeySpansBegin(y)->begin, 0);
            EXPECT_EQ(mixedFrame.KeySpansBegin(y)->end, w);
            EXPECT_FALSE(mixedFrame.KeySpansBegin(y)->mixed);
        }
        EXPECT_EQ(mixedFrame.KeySpansEnd(0) - mixedFrame.KeySpansBegin(0), 0);
        EXPECT_EQ(mixedFrame.KeySpansBegin(2)->mixed, f != PixelFormat::Xrgb8888);
        EXPECT_TRUE(s.Frame(1).surface->KeyRunsOpaque());

        plat::Surface background(640, 480, f);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) background.SetPixel(x, y, plat::Rgb(x & 0xFF, y & 0xFF, 0x80 | (x + y) % 97));
        struct Place {
            int x, y;
        };
        const Place inside{300, 200};
        const Place places[] = {inside,    {-30, 100}, {600, 150}, {250, -5}, {260, 471},  {-40, -7},
                                {595, -9}, {-50, 475}, {610, 470}, {-89, 50}, {639, 300}, {320, -13}};
        for (int k = 0; k < 2; ++k) {
            auto raw = [&](int x, int y) { return plat::ColorToPixel(f, BasePalette()[index(k, x, y)]); };
            // The same pixels and key, without the runs: every row through the keyed loop.
            plat::Surface loop = *s.Frame(k).surface;
            (void)loop.Data();  // writable access forgets the runs
            ASSERT_FALSE(loop.HasKeyRuns());
            for (bool mirrored : {false, true})
                for (const Place& p : places) {
                    SCOPED_TRACE(testing::Message() << names[k][mirrored] << " at " << p.x << "," << p.y);
                    plat::Surface& target = r.RenderTarget();
                    std::memcpy(target.Data(), background.Data(), target.ByteSize());
                    s.DrawScaled(&t, names[k][mirrored], 0, p.x, p.y, 1.0f, 0, 0);
                    plat::Surface want = background;
                    for (int y = 0; y < h; ++y)
                        for (int x = 0; x < w; ++x) {
                            const u32 v = raw(mirrored ? w - 1 - x : x, y);
                            if (v != key) want.SetRaw(p.x + x, p.y + y, v);
                        }
                    ASSERT_EQ(std::memcmp(target.Data(), want.Data(), want.ByteSize()), 0);
                    if (mirrored) continue;
                    plat::Surface keyedLoop = background;
                    ASSERT_TRUE(plat::Blit(keyedLoop, p.x, p.y, loop, loop.Bounds(), plat::kBlitKeyed));
                    ASSERT_EQ(std::memcmp(target.Data(), keyedLoop.Data(), keyedLoop.ByteSize()), 0);
                    // The unclipped blit where the frame lies wholly inside.
                    if (p.x == inside.x && p.y == inside.y) {
                        std::memcpy(target.Data(), background.Data(), target.ByteSize());
                        s.Draw(&t, names[k][0], 0, p.x, p.y, 0, 0, 1);
                        ASSERT_EQ(std::memcmp(target.Data(), want.Data(), want.ByteSize()), 0);
                    }
                }
        }
    }
}

TEST_F(SpriteTest, FramesOutOfRangeAndMissingNamesDrawNothing) {
    InitAt(PixelFormat::Xrgb8888);
    RendererTarget t(&renderer_);
    KSprite s;
    ASSERT_TRUE(LoadBytes(s, fixtures::NriFile(OneFrame(false))));
    Clear();
    const int src[4] = {0, 0, 8, 8}, dst[4] = {0, 0, 64, 64};
    for (int frame : {-1, 2, 1000}) {
        s.Draw(&t, "walk", frame, 50, 50, 1, 0xFF00FF, 1);
        s.DrawScaled(&t, "walk", frame, 50, 50, 2.0f, 1, 0xFF00FF);
        s.DrawScaled(&t, nullptr, frame, 50, 50, 2.0f, 1, 0xFF00FF);
        s.DrawClipped(&t, "walk", frame, src, dst);
    }
    s.Draw(&t, "nope", 0, 50, 50, 1, 0xFF00FF, 1);
    s.DrawClipped(&t, "nope", 0, src, dst);
    plat::Surface canvasSurface(64, 64, PixelFormat::Xrgb8888);
    plat::Canvas dc(&canvasSurface);
    s.DrawToDC(&dc, "walk", 5, 0, 0);
    s.DrawToDC(&dc, "nope", 0, 0, 0);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) ASSERT_EQ(At(x, y), 0x808080u) << x << "," << y;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(canvasSurface.GetPixel(x, y), 0u);
    EXPECT_TRUE(t.fills.empty());
    // No name draws the first animation.
    s.Draw(&t, nullptr, 0, 50, 50, 0, 0, 1);
    EXPECT_EQ(At(60, 70), 0xFF0000u);
}

TEST_F(SpriteTest, DrawBoxesAndScaledParts) {
    InitAt(PixelFormat::Xrgb8888);
    RendererTarget t(&renderer_);
    KSprite s;
    ASSERT_TRUE(LoadBytes(s, fixtures::NriFile(OneFrame(false))));
    Clear();
    // Boxes before each part: two parts, one used box (0, 0, 2, 2).
    s.Draw(&t, "walk", 0, 300, 300, 1, 0x00FFFF, 1);
    ASSERT_EQ(t.fills.size(), 2u);
    EXPECT_EQ(t.fills[0], (std::vector<int>{300, 300, 302, 302}));
    t.fills.clear();

    // Scaled 2x: frame 0 (5 x 3) at (10, 20) * 2 + (100, 100) = (120, 140)..(130, 146).
    Clear();
    s.DrawScaled(&t, "walk", 0, 100, 100, 2.0f, 1, 0x00FFFF);
    EXPECT_EQ(At(120, 140), 0xFF0000u);
    EXPECT_EQ(At(121, 141), 0xFF0000u);
    EXPECT_EQ(At(122, 140), 0x00FF00u);
    EXPECT_EQ(At(129, 145), 0xFFFFFFu);
    EXPECT_EQ(At(130, 145), 0x808080u);
    ASSERT_EQ(t.fills.size(), 2u);
    EXPECT_EQ(t.fills[0], (std::vector<int>{100, 100, 104, 104}));
    // Part 1 (frame 1, 8 x 8) is mirrored: its row of index 3 bars is symmetric,
    // so compare a column pair of a lopsided frame instead.
    fixtures::NriArchive m;
    m.palette = BasePalette();
    m.frames = {{4, 1, {1, 2, 3, 4}}};
    fixtures::NriAnimFrame mf;
    mf.parts = {{0, 0, 0, 1}};
    m.animations = {{"m", {mf}}};
    KSprite ms;
    ASSERT_TRUE(LoadBytes(ms, fixtures::NriFile(m)));
    ms.DrawScaled(&t, "m", 0, 400, 10, 1.0f, 0, 0);
    EXPECT_EQ(At(400, 10), 0xFFFFFFu);
    EXPECT_EQ(At(403, 10), 0xFF0000u);
    ms.Draw(&t, "m", 0, 400, 20, 0, 0, 1);  // Draw does not mirror
    EXPECT_EQ(At(400, 20), 0xFF0000u);

    // Off-screen test: a part wholly at x = 700 draws nothing; one spanning -10..30 draws.
    Clear();
    ms.DrawScaled(&t, "m", 0, 700, 50, 10.0f, 0, 0);
    ms.DrawScaled(&t, "m", 0, -10, 60, 10.0f, 0, 0);  // 40 wide: -10..30
    // Mirrored, the cut-off ten columns are the white end; blue shows at 0.
    EXPECT_EQ(At(0, 60), 0x0000FFu);
    EXPECT_EQ(At(10, 60), 0x00FF00u);
    EXPECT_EQ(At(29, 60), 0xFF0000u);
    EXPECT_EQ(At(30, 60), 0x808080u);
    for (int x = 600; x < 640; ++x) ASSERT_EQ(At(x, 50), 0x808080u);

    // A null name draws only the first part, its boxes unscaled.
    Clear();
    t.fills.clear();
    s.DrawScaled(&t, nullptr, 0, 100, 100, 2.0f, 1, 0x00FFFF);
    EXPECT_EQ(At(120, 140), 0xFF0000u);
    ASSERT_EQ(t.fills.size(), 1u);
    EXPECT_EQ(t.fills[0], (std::vector<int>{100, 100, 102, 102}));
    EXPECT_EQ(At(92, 104), 0x808080u);  // where part 1 would have been
}

TEST_F(SpriteTest, DrawClippedBlitsTheGivenRectangles) {
    InitAt(PixelFormat::Rgb565);
    RendererTarget t(&renderer_);
    fixtures::NriArchive a;
    a.palette = BasePalette();
    a.frames = {{4, 1, {1, 2, 3, 4}}};
    fixtures::NriAnimFrame f;
    f.parts = {{0, 77, 77, 1}};  // offsets and mirroring are not used
    a.animations = {{"gauge", {f}}};
    KSprite s;
    ASSERT_TRUE(LoadBytes(s, fixtures::NriFile(a)));
    Clear(0);
    const int src[4] = {1, 0, 3, 1};  // green, blue
    const int dst[4] = {10, 10, 14, 12};
    s.DrawClipped(&t, "gauge", 0, src, dst);
    EXPECT_EQ(At(10, 10), 0x00FC00u);
    EXPECT_EQ(At(11, 11), 0x00FC00u);
    EXPECT_EQ(At(12, 10), 0x0000F8u);
    EXPECT_EQ(At(13, 11), 0x0000F8u);
    EXPECT_EQ(At(14, 10), 0u);
    EXPECT_EQ(At(87, 87), 0u);
}

TEST_F(SpriteTest, ChangePaletteRecoloursFromTheSetOfTheStem) {
    InitAt(PixelFormat::Xrgb8888);
    fixtures::NriArchive a = OneFrame(true);
    ASSERT_TRUE(Write("car07.nri", fixtures::NriFile(a)));
    ASSERT_TRUE(Write("car07_r.nri", fixtures::NriFile(a)));
    std::vector<std::vector<u32>> pals;
    for (u32 p = 0; p < 7; ++p) pals.push_back({0x000000, 0x100000 * (p + 1), 0x00FF00});
    ASSERT_TRUE(Write("car07.pal", fixtures::PalFile(pals)));

    for (auto [name, plain] : {std::pair<const char*, u8>{"car07.nri", 1}, {"car07_r.nri", 0}}) {
        std::unique_ptr<KSprite> s(resources_.LoadSprite(name, 0));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->Frame(0).surface->GetPixel(0, 0), 0xFF0000u);
        ASSERT_TRUE(s->ChangePalette(3, &resources_, plain)) << name;
        EXPECT_EQ(s->Frame(0).surface->GetPixel(0, 0), 0x400000u) << name;
        EXPECT_EQ(s->Frame(0).surface->GetPixel(2, 0), 0u);  // index 3 is black in the set: now keyed
        EXPECT_EQ(s->Palette()[3], 0x40);
        // The wrong stem: no such set, nothing changes.
        EXPECT_FALSE(s->ChangePalette(1, &resources_, plain ? 0 : 1));
        EXPECT_EQ(s->Frame(0).surface->GetPixel(0, 0), 0x400000u);
        EXPECT_FALSE(s->ChangePalette(7, &resources_, plain));
        EXPECT_FALSE(s->ChangePalette(-1, &resources_, plain));
    }
    // An archive without its pixels cannot be recoloured.
    std::unique_ptr<KSprite> d(resources_.LoadSprite("car07.nri", 1));
    EXPECT_FALSE(d->ChangePalette(2, &resources_, 1));
    EXPECT_EQ(d->Frame(0).surface->GetPixel(0, 0), 0xFF0000u);

    // A short palette set leaves the missing bytes zero.
    KPaletteSet set;
    std::string shortSet = fixtures::PalFile(pals).substr(0, 768 + 6);
    ASSERT_TRUE(set.LoadBytes(reinterpret_cast<const u8*>(shortSet.data()), shortSet.size()));
    EXPECT_EQ(set.Count(), 7);
    EXPECT_EQ(set.Palette(0)[3], 0x10);
    EXPECT_EQ(set.Palette(1)[3], 0x20);
    EXPECT_EQ(set.Palette(1)[7], 0);  // past the file
    EXPECT_EQ(set.Palette(2)[3], 0);
    EXPECT_FALSE(set.Load((dir_ + "/none.pal").c_str()));
}

TEST_F(SpriteTest, DrawToDcLeavesBlackUnchanged) {
    InitAt(PixelFormat::Xrgb8888);
    fixtures::NriArchive a = OneFrame(false);
    a.palette[4] = 0x000000;  // white becomes black: it must not be drawn either
    KSprite s;
    ASSERT_TRUE(LoadBytes(s, fixtures::NriFile(a)));
    plat::Surface surface(40, 40, PixelFormat::Xrgb8888);
    plat::Fill(surface, surface.Bounds(), 0x123456);
    plat::Canvas dc(&surface);
    s.DrawToDC(&dc, "walk", 0, -5, -15);  // frame 0 at (5, 5), frame 1 at (-9, -13)
    EXPECT_EQ(surface.GetPixel(5, 5), 0xFF0000u);
    EXPECT_EQ(surface.GetPixel(6, 5), 0x00FF00u);
    EXPECT_EQ(surface.GetPixel(8, 5), 0x123456u);  // index 4, palette black
    EXPECT_EQ(surface.GetPixel(9, 5), 0x123456u);  // index 0
    EXPECT_EQ(surface.GetPixel(7, 6), 0x030303u);  // near-black is drawn
    EXPECT_EQ(surface.GetPixel(5, 7), 0x123456u);
    // Without the pixels nothing is drawn.
    KSprite d;
    ASSERT_TRUE(LoadBytes(d, fixtures::NriFile(a), 1));
    plat::Fill(surface, surface.Bounds(), 0x123456);
    d.DrawToDC(&dc, "walk", 0, -5, -15);
    EXPECT_EQ(surface.GetPixel(5, 5), 0x123456u);
}

TEST_F(SpriteTest, DrawInWorldQueuesWithScale) {
    InitAt(PixelFormat::Xrgb8888);
    RendererTarget t(&renderer_);
    KSprite s;
    ASSERT_TRUE(LoadBytes(s, fixtures::NriFile(OneFrame(false))));
    KCarInfo car;
    const float near[3] = {0.0f, 0.0f, 380.0f};
    s.DrawInWorld(&t, near, "walk", 1, 0x2, 7, &car);
    ASSERT_EQ(t.queue.size(), 1u);
    const KDrawItem& q = t.queue[0];
    EXPECT_FLOAT_EQ(q.depth, 0.38f);
    EXPECT_EQ(q.x, 320);
    EXPECT_EQ(q.y, 240);
    EXPECT_EQ(q.sprite, &s);
    EXPECT_STREQ(q.animation, "walk");
    EXPECT_EQ(q.frame, 1);
    EXPECT_FLOAT_EQ(q.scale, 1.0f);  // 200 units across at 380 = the reference width
    EXPECT_EQ(q.flags, 2u);
    EXPECT_EQ(q.colour, 7u);
    EXPECT_EQ(q.car, &car);

    const float far[3] = {0.0f, 0.0f, 760.0f};
    s.DrawInWorld(&t, far, nullptr, 0, 0, 0, &car);
    ASSERT_EQ(t.queue.size(), 2u);
    EXPECT_FLOAT_EQ(t.queue[1].scale, 0.5f);
    EXPECT_STREQ(t.queue[1].animation, "");
    EXPECT_EQ(t.queue[1].car, nullptr);  // only with flags bit 1
    s.DrawInWorld(&t, far, "walk", 0, 0x10, 0, nullptr);
    EXPECT_FLOAT_EQ(t.queue[2].scale, 1.0f);

    // Behind, beyond far, or off the screen: nothing queued.
    const float behind[3] = {0.0f, 0.0f, -10.0f}, beyond[3] = {0.0f, 0.0f, 1000.0f}, side[3] = {400.0f, 0.0f, 380.0f};
    for (const float* p : {behind, beyond, side}) s.DrawInWorld(&t, p, "walk", 0, 0, 0, nullptr);
    EXPECT_EQ(t.queue.size(), 3u);
}

}  // namespace

namespace {

// The generated tree's archives load as the client loads them, with the
// animations its screens and race name, and the cars recolour from their sets.
TEST(SpriteTree, GeneratedArchivesLoadAndRecolour) {
    auto display = plat::CreateNullDisplay();
    plat::SetDisplay(display.get());
    plat::ForceMode(plat::ModeOf(PixelFormat::Xrgb8888));
    std::string game = testing::TempDir() + "/sprite_tree_game";
    ASSERT_TRUE(fixtures::WriteDataTree(game));
    plat::ClearRecordedBoxes();
    KRenderer renderer;
    ASSERT_TRUE(renderer.Init(nullptr, 1, 640, 480, "NanumGothic"));
    KResourceManager rm;
    rm.SetBaseDir((game + "\\data").c_str());
    rm.Init(nullptr, &renderer);
    struct Want {
        const char* archive;
        std::vector<const char*> anims;
    } wants[] = {
        {"loadsplsh.nri", {"load"}},
        {"item.nri", {"item_1", "item_2", "item_4", "item_5", "item_128", "item_131", "item_132", "giant_bomb"}},
        {"ui.nri", {"font", "game_car_rank"}},
        {"effect.nri", {"0"}},
        {"ob.nri", {"0"}},
        {"battle.nri", {"0"}},
        {"lobby.nri", {"new_item", "car_class", "key", "ready", "cash", "gamemode", "gametype"}},
    };
    for (const auto& w : wants) {
        std::unique_ptr<KSprite> s(rm.LoadSprite(w.archive, 0));
        ASSERT_NE(s, nullptr) << w.archive;
        for (const char* a : w.anims) EXPECT_GT(s->GetFrameCount(a), 0) << w.archive << " " << a;
    }
    for (const auto& [file, parts] : fixtures::EngineTreeCarSprites()) {
        for (const std::string& name : {file, file.substr(0, file.size() - 4) + "_r.nri"}) {
            std::unique_ptr<KSprite> car(rm.LoadSprite(name.c_str(), 0));
            ASSERT_NE(car, nullptr) << name;
            EXPECT_EQ(car->GetFrameCount("0"), 32) << name;
            for (const std::string& p : parts) EXPECT_EQ(car->GetFrameCount(p.c_str()), 32) << name << " " << p;
            std::vector<u32> swatches;
            for (s8 pal = 0; pal < 7; ++pal) {
                ASSERT_TRUE(car->ChangePalette(pal, &rm, name == file ? 1 : 0)) << name;
                const u8* e = car->Palette() + 70 * 3;
                swatches.push_back(static_cast<u32>(e[0]) << 16 | e[1] << 8 | e[2]);
            }
            for (std::size_t i = 0; i < swatches.size(); ++i)
                for (std::size_t j = i + 1; j < swatches.size(); ++j) EXPECT_NE(swatches[i], swatches[j]) << name;
        }
    }
    EXPECT_TRUE(plat::RecordedBoxes().empty());
    plat::ForceMode(std::nullopt);
    plat::SetDisplay(nullptr);
}

}  // namespace
