// Tracks through the renderer: loading into the renderer's ground, the
// factories of the resource manager, the backdrop scroll, the one-pass sky
// against keyed blits of its layers, scenery archives and their animation,
// the far-to-near queue through sprites, the frame of the shared ground pass
// against the pass alone, and the pictures of the generated track and
// arenas from a chase camera (saved in the build tree as
// pictures/track_chase.bmp and pictures/<arena>_boards.bmp).
#include "engine/graphics/KMap.h"
#include "engine/graphics/KRenderer.h"
#include "engine/graphics/KSprite.h"
#include "engine/graphics/KViewport.h"
#include "engine/info/KCarInfo.h"
#include "engine/resources/KResourceManager.h"

#include "platform/Bitmap.h"
#include "platform/Display.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "tests/fixtures/FileWrite.h"
#include "tests/fixtures/SpriteWrite.h"
#include "tests/fixtures/VikWrite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using fixtures::VikMap;

class TrackDraw : public ::testing::Test {
protected:
    void SetUp() override {
        display_ = plat::CreateNullDisplay();
        plat::SetDisplay(display_.get());
        plat::ForceMode(plat::ModeOf(plat::PixelFormat::Xrgb8888));
        plat::ClearRecordedBoxes();
        ASSERT_TRUE(renderer.Init(nullptr, 1, 640, 480, "NanumGothic"));
        rm.Init(nullptr, &renderer);
        rm.SetBaseDir(PD_BINARY_DIR "/game/data");
        dir = std::string(PD_BINARY_DIR) + "/test-track/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        plat::MakeDirectories(dir + "/spr");
    }
    void TearDown() override {
        plat::ForceMode(std::nullopt);
        plat::SetDisplay(nullptr);
        plat::ClearRecordedBoxes();
    }
    std::string Write(const std::string& name, const VikMap& v) {
        std::string path = dir + "/" + name;
        EXPECT_TRUE(fixtures::WriteFile(path, fixtures::VikFile(v)));
        return path;
    }
    // The chase camera of the race: 320 behind the point, 300 up.
    void Chase(KViewport& vp, float x, float z, float heading) {
        vp.position[0] = x - 320.0f * std::sin(heading);
        vp.position[1] = 300.0f;
        vp.position[2] = z - 320.0f * std::cos(heading);
        vp.pitch = 0.10821041f;
        vp.heading = heading;
        vp.UpdateView();
    }
    u32 Pixel(int x, int y) { return renderer.RenderTarget().GetPixel(x, y); }

    std::unique_ptr<plat::Display> display_;
    KRenderer renderer;
    KResourceManager rm;
    std::string dir;
};

TEST_F(TrackDraw, LoadFillsTheRendererGroundAndTheFactoriesBuildTheMap) {
    std::unique_ptr<KMap> map(rm.LoadMap("track01.vik", 1));
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(plat::RecordedBoxes().empty());
    VikMap want = fixtures::GeneratedTrack();
    for (int i : {1, 2, 20, 33, 255}) {
        EXPECT_EQ(renderer.GroundColorTable()[i * 4], want.groundPalette[i * 3 + 2]) << i;
        EXPECT_EQ(renderer.GroundColorTable()[i * 4 + 1], want.groundPalette[i * 3 + 1]) << i;
        EXPECT_EQ(renderer.GroundColorTable()[i * 4 + 2], want.groundPalette[i * 3]) << i;
        EXPECT_EQ(renderer.GroundColorTable()[i * 4 + 3], 0) << i;
    }
    EXPECT_EQ(std::memcmp(renderer.GroundTexture(), want.texture.data(), want.texture.size()), 0);
    EXPECT_EQ(map->sceneryArchives.size(), 2u);
    for (const KMapSprite& s : map->scenery) EXPECT_NE(s.archive, nullptr) << s.name;

    // A complete path, and a missing file (KZip's own box).
    std::string path = Write("plain.vik", fixtures::GeneratedTrack());
    std::unique_ptr<KMap> plain(rm.LoadMap(path.c_str(), 0));
    EXPECT_NE(plain, nullptr);
    EXPECT_EQ(rm.LoadMap("no_such_track.vik", 1), nullptr);
    ASSERT_EQ(plat::RecordedBoxes().size(), 1u);
    EXPECT_EQ(plat::RecordedBoxes()[0].caption, "Kistu Error Messaging System");

    std::unique_ptr<KViewport> vp(rm.CreateViewport());
    EXPECT_EQ(vp->Renderer(), &renderer);
    EXPECT_EQ(vp->Resources(), &rm);
    EXPECT_FLOAT_EQ(vp->fieldOfView, 1.5707964f);
    EXPECT_EQ(vp->ground.image, renderer.GroundImage());
    EXPECT_EQ(vp->ground.texture, renderer.GroundTexture());
}

TEST_F(TrackDraw, BackdropLayersScrollWithTheHeading) {
    struct Case {
        float heading;
        int scroll;
    };
    const Case scrolls[] = {{0.0f, 0}, {3.1415927f, 640}, {6.283185f, 1279}, {6.2831855f, 0}, {-0.0049f, 1279},
                            {12.566371f, 0}, {NAN, 0}};
    for (const Case& c : scrolls) EXPECT_EQ(KMap::BackdropScroll(c.heading), c.scroll) << c.heading;

    // One layer at a time opaque, its columns coded in the sky palette.
    VikMap v = fixtures::GeneratedTrack();
    for (int i = 1; i < 256; ++i) {
        v.skyPalette[i * 3] = static_cast<std::uint8_t>(i);
        v.skyPalette[i * 3 + 1] = 100;
        v.skyPalette[i * 3 + 2] = 0;
    }
    auto code = [](int column) { return static_cast<std::uint8_t>(1 + column % 250); };
    struct Layer {
        std::vector<std::uint8_t> VikMap::*pixels;
        int width;
    };
    const Layer layers[3] = {{&VikMap::far, 640}, {&VikMap::middle, 1280}, {&VikMap::near, 640}};
    for (int which = 0; which < 3; ++which) {
        VikMap m = v;
        for (int l = 0; l < 3; ++l)
            for (int y = 0; y < 222; ++y)
                for (int x = 0; x < layers[l].width; ++x)
                    (m.*layers[l].pixels)[y * layers[l].width + x] = l == which ? code(x) : 0;
        KMap map;
        ASSERT_TRUE(map.Load(&renderer, &rm, Write("sky.vik", m).c_str(), ""));
        KViewport vp;
        vp.Setup(&renderer, &rm, nullptr, 1.5707964f);
        // s = 200 (heading 200 / 1280 of a turn) and s = 1279.
        for (int s : {0, 200, 1279}) {
            plat::Fill(renderer.RenderTarget(), {0, 0, 640, 480}, 0);
            vp.heading = (static_cast<float>(s) + 0.5f) * 6.2831855f / 1280.0f;
            map.DrawBackdrop(&vp);
            EXPECT_EQ(map.backdropScroll, s);
            int offset = which == 0 ? s / 2 : which == 1 ? s : (2 * s) % 640;
            for (int x : {0, 1, 300, 639}) {
                int column = (offset + x) % layers[which].width;
                EXPECT_EQ(Pixel(x, 10) >> 16, code(column)) << which << " s " << s << " x " << x;
            }
            EXPECT_EQ(Pixel(5, 222), 0u);  // the layers end above the horizon
        }
    }
}

// The sky layers are drawn from the key runs found when they were uploaded;
// the frame must hold exactly what plain keyed blits of the layers' pixels
// give, far to near, for every scroll, wrapped or not, at each depth.
TEST_F(TrackDraw, BackdropMatchesPlainKeyedBlitsOfTheLayers) {
    const VikMap v = fixtures::GeneratedTrack();
    const std::vector<std::uint8_t>* layers[3] = {&v.far, &v.middle, &v.near};
    const int widths[3] = {640, 1280, 640};
    for (plat::PixelFormat f : {plat::PixelFormat::Xrgb8888, plat::PixelFormat::Rgb565}) {
        plat::ForceMode(plat::ModeOf(f));
        KRenderer r;
        ASSERT_TRUE(r.Init(nullptr, 1, 640, 480, "NanumGothic"));
        KMap map;
        ASSERT_TRUE(map.Load(&r, &rm, Write("sky.vik", v).c_str(), ""));
        KViewport vp;
        vp.Setup(&r, &rm, nullptr, 1.5707964f);
        plat::Surface want(640, 480, f);
        for (int s : {0, 1, 199, 640, 641, 700, 1000, 1278, 1279}) {
            plat::Fill(r.RenderTarget(), {0, 0, 640, 480}, 0x345678);
            plat::Fill(want, {0, 0, 640, 480}, 0x345678);
            vp.heading = (static_cast<float>(s) + 0.5f) * 6.2831855f / 1280.0f;
            map.DrawBackdrop(&vp);
            ASSERT_EQ(map.backdropScroll, s);
            const int offsets[3] = {s / 2, s, (2 * s) % 640};
            for (int l = 0; l < 3; ++l)
                for (int y = 0; y < 222; ++y)
                    for (int x = 0; x < 640; ++x) {
                        const int i = (*layers[l])[static_cast<std::size_t>(y) * widths[l] + (offsets[l] + x) % widths[l]];
                        const u32 pixel = plat::ColorToPixel(f, plat::Rgb(v.skyPalette[i * 3], v.skyPalette[i * 3 + 1],
                                                                           v.skyPalette[i * 3 + 2]));
                        if (pixel != 0) want.SetRaw(x, y, pixel);  // black is the layers' key
                    }
            ASSERT_EQ(std::memcmp(r.RenderTarget().Data(), want.Data(), want.ByteSize()), 0)
                << "format " << int(f) << " scroll " << s;
        }
    }
}

TEST_F(TrackDraw, SceneryArchivesNamesAndAnimation) {
    // Two archives in the sprite directory, one with "ani" (two frames of
    // 100 and 200 ms), and names the map must refuse.
    auto archive = [](bool animated) {
        fixtures::NriArchive a;
        a.palette = std::vector<std::uint32_t>(256, 0x00FF00);
        a.palette[0] = 0;
        a.frames = {fixtures::MarkedImage(16, 16, 3, 4, 1), fixtures::MarkedImage(16, 16, 3, 4, 2)};
        fixtures::NriAnimation anim{animated ? "ani" : "still", {}};
        for (std::uint32_t k = 0; k < 2; ++k) {
            fixtures::NriAnimFrame f;
            f.value = 100 * (k + 1);
            f.parts = {{k, -8, -16, 0}};
            anim.frames.push_back(f);
        }
        a.animations = {anim};
        return fixtures::NriFile(a);
    };
    ASSERT_TRUE(fixtures::WriteFile(dir + "/spr/flag.nri", archive(true)));
    ASSERT_TRUE(fixtures::WriteFile(dir + "/spr/rock.nri", archive(false)));
    ASSERT_TRUE(fixtures::WriteFile(dir + "/evil.nri", archive(false)));
    VikMap v = fixtures::GeneratedTrack();
    v.names = "flag.nri*../evil.nri*..\\evil.nri*rock.nri*missing.nri*flag.nri";
    // A record names its archive's file as the names list does, byte for
    // byte: without the extension, in other letters or with a directory it
    // names none.
    const std::pair<const char*, int> records[] = {
        {"flag.nri", 0}, {"rock.nri", 1}, {"evil.nri", -1},     {"bush.nri", -1},     {"flag", -1},
        {"rock", -1},    {"FLAG.NRI", -1}, {"spr/flag.nri", -1}, {"spr\\flag.nri", -1}, {"../evil.nri", -1},
    };
    v.placed.clear();
    for (const auto& record : records)
        v.placed.push_back({100.0f * static_cast<float>(v.placed.size()), -1200, record.first});
    KMap map;
    ASSERT_TRUE(map.Load(&renderer, &rm, Write("scenery.vik", v).c_str(), (dir + "/spr").c_str()));
    EXPECT_EQ(map.sceneryArchiveCount, 6);
    // The escapes are never opened; missing.nri fails; the second flag.nri
    // loads, and records find the first.
    ASSERT_EQ(map.sceneryArchives.size(), 3u);
    EXPECT_STREQ(map.sceneryArchives[0]->BaseName(), "flag.nri");
    EXPECT_STREQ(map.sceneryArchives[1]->BaseName(), "rock.nri");
    ASSERT_EQ(map.scenery.size(), std::size(records));
    for (std::size_t i = 0; i < std::size(records); ++i)
        EXPECT_EQ(map.scenery[i].archive, records[i].second < 0 ? nullptr : map.sceneryArchives[records[i].second])
            << records[i].first;
    // Only the missing archive's loader complained.
    for (const auto& b : plat::RecordedBoxes()) EXPECT_EQ(b.text.find("evil"), std::string::npos) << b.text;

    map.AnimateSprites(0.06f);
    EXPECT_EQ(map.scenery[0].frame, 0);
    map.AnimateSprites(0.06f);  // 0.12 > 0.1: next frame, 0.02 left
    EXPECT_EQ(map.scenery[0].frame, 1);
    EXPECT_NEAR(map.scenery[0].timer, 0.02f, 1e-5f);
    map.AnimateSprites(0.17f);  // 0.19 <= 0.2
    EXPECT_EQ(map.scenery[0].frame, 1);
    map.AnimateSprites(0.02f);  // 0.21: wraps to 0
    EXPECT_EQ(map.scenery[0].frame, 0);
    for (std::size_t i = 1; i < map.scenery.size(); ++i) {
        EXPECT_EQ(map.scenery[i].frame, 0);
        EXPECT_EQ(map.scenery[i].timer, 0.0f);
    }

    // Queued in the viewport: the records with an archive in view.
    KViewport vp;
    vp.Setup(&renderer, &rm, nullptr, 1.5707964f);
    Chase(vp, -300, -1200, 1.5707964f);
    map.DrawSprites(&vp);
    EXPECT_EQ(vp.QueueCount(), 2);
}

// A track written as the format gives it: the names list and the records
// both say "x.nri", and the picture shows the scenery.
TEST_F(TrackDraw, RecordsNamingTheirArchiveFileAreDrawn) {
    constexpr u32 kInk = 0xFF00FF;
    fixtures::NriArchive a;
    a.palette = std::vector<std::uint32_t>(256, 0);
    a.palette[1] = kInk;
    a.frames = {fixtures::MarkedImage(32, 48, 1, 1, 0)};
    fixtures::NriAnimFrame f;
    f.parts = {{0, -16, -48, 0}};
    a.animations = {{"still", {f}}};
    ASSERT_TRUE(fixtures::WriteFile(dir + "/spr/x.nri", fixtures::NriFile(a)));
    const float z = -fixtures::TrackLayout::kRadius;  // the lower straight
    VikMap v = fixtures::GeneratedTrack({{0.0f, z, "x.nri"}, {0.0f, z + 200.0f, "x.nri"}}, "x.nri");
    KMap map;
    ASSERT_TRUE(map.Load(&renderer, &rm, Write("x.vik", v).c_str(), (dir + "/spr").c_str()));
    EXPECT_TRUE(plat::RecordedBoxes().empty());

    KViewport vp;
    vp.Setup(&renderer, &rm, nullptr, 1.5707964f);
    Chase(vp, -700.0f, z + 100.0f, 1.5707964f);
    plat::Fill(renderer.RenderTarget(), {0, 0, 640, 480}, 0);
    map.DrawBackdrop(&vp);
    map.DrawGround(&vp);
    map.DrawSprites(&vp);
    EXPECT_EQ(vp.QueueCount(), 2);
    vp.FlushDrawQueue();
    // Both stand in the road ahead, one left of the middle, one right.
    int left = 0, right = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (Pixel(x, y) == kInk) ++(x < 320 ? left : right);
    EXPECT_GT(left, 100);
    EXPECT_GT(right, 100);
}

TEST_F(TrackDraw, QueueDrawsFarToNearWithTheEquippedParts) {
    fixtures::NriArchive a;
    a.palette = std::vector<std::uint32_t>(256, 0);
    a.palette[1] = 0xFF0000;
    a.palette[2] = 0x00FF00;
    a.palette[3] = 0x0000FF;
    a.palette[4] = 0xFFFF00;
    for (std::uint8_t ink = 1; ink <= 4; ++ink) a.frames.push_back(fixtures::MarkedImage(20, 20, ink, ink, 0));
    auto anim = [](const char* name, std::uint32_t frame, int dx) {
        fixtures::NriAnimation an{name, {}};
        fixtures::NriAnimFrame f;
        f.parts = {{frame, dx, -10, 0}};
        an.frames = {f};
        return an;
    };
    a.animations = {anim("body", 0, -10), anim("near", 1, -10), anim("wing", 2, 20), anim("opt_break", 3, 40)};
    ASSERT_TRUE(fixtures::WriteFile(dir + "/q.nri", fixtures::NriFile(a)));
    KSprite sprite;
    ASSERT_TRUE(sprite.Load((dir + "/q.nri").c_str(), &renderer, 1));
    KViewport vp;
    vp.Setup(&renderer, &rm, nullptr, 1.5707964f);

    // Empty: nothing drawn.
    plat::Fill(renderer.RenderTarget(), {0, 0, 640, 480}, 0);
    vp.FlushDrawQueue();
    EXPECT_EQ(Pixel(100, 100), 0u);

    KDrawItem nearItem, farItem;
    nearItem.depth = 0.2f;
    farItem.depth = 0.8f;
    nearItem.sprite = farItem.sprite = &sprite;
    nearItem.x = farItem.x = 100;
    nearItem.y = farItem.y = 100;
    std::strcpy(nearItem.animation, "near");
    std::strcpy(farItem.animation, "body");
    vp.PushDrawItem(&nearItem);
    vp.PushDrawItem(&farItem);
    vp.FlushDrawQueue();
    EXPECT_EQ(Pixel(100, 100), 0x00FF00u);  // the near one drawn last
    EXPECT_EQ(vp.QueueCount(), 0);

    // A car item: slot 0 empty, slot 1 the wing (equipped), slot 2 the break
    // part (equipped), slot 10 equipped but past the first ten.
    KCarInfo car;
    car.parts[0].partId = 255;
    car.parts[1].partId = 7;
    car.parts[1].flags = 0x40;
    std::strcpy(car.parts[1].nameKey, "wing");
    car.parts[2].partId = 8;
    car.parts[2].flags = 0x40;
    std::strcpy(car.parts[2].nameKey, "opt_break");
    car.parts[10].partId = 9;
    car.parts[10].flags = 0x40;
    std::strcpy(car.parts[10].nameKey, "near");
    struct Case {
        u32 flags;
        bool wing, brk;
    };
    for (const Case& c : {Case{2, true, false}, Case{2 | 8, true, true}, Case{0, false, false}}) {
        plat::Fill(renderer.RenderTarget(), {0, 0, 640, 480}, 0);
        KDrawItem item = farItem;
        item.flags = c.flags;
        item.car = &car;
        vp.PushDrawItem(&item);
        vp.FlushDrawQueue();
        EXPECT_EQ(Pixel(100, 100), 0xFF0000u) << c.flags;  // the body, not slot 10's "near"
        EXPECT_EQ(Pixel(130, 100) == 0x0000FFu, c.wing) << c.flags;
        EXPECT_EQ(Pixel(150, 100) == 0xFFFF00u, c.brk) << c.flags;
    }
}

// The sky and the ground of a frame: with the ground pass shared, each
// thread moves the rows it filled below the horizon, the sky drawn
// meanwhile; the frames are the ones the pass draws alone, then moves. Over
// several frames, so that the row between the threads moves.
TEST_F(TrackDraw, SharedGroundPassMovesTheSamePicture) {
    std::unique_ptr<KMap> map(rm.LoadMap("track01.vik", 1));
    ASSERT_NE(map, nullptr);
    std::unique_ptr<KViewport> shared(rm.CreateViewport()), alone(rm.CreateViewport());
    shared->ShareGroundFill(true);
    alone->ShareGroundFill(false);
    plat::Surface& target = renderer.RenderTarget();
    auto frame = [&](KViewport& vp, float heading) {
        Chase(vp, -700.0f, -1200.0f, heading);
        plat::Fill(target, {0, 0, 640, 480}, 0x123456);
        map->DrawBackdropAndGround(&vp);
        const u8* p = target.Data();
        return std::vector<u8>(p, p + target.ByteSize());
    };
    for (int f = 0; f < 8; ++f) {
        const float heading = 1.5707964f + 0.4f * static_cast<float>(f);
        const std::vector<u8> one = frame(*alone, heading), two = frame(*shared, heading);
        ASSERT_TRUE(one == two) << "frame " << f;
    }
    EXPECT_NE(Pixel(320, 440), 0x123456u);
}

TEST_F(TrackDraw, PictureOfTheTrackFromAChaseCamera) {
    std::unique_ptr<KMap> map(rm.LoadMap("track01.vik", 1));
    ASSERT_NE(map, nullptr);
    std::unique_ptr<KViewport> vp(rm.CreateViewport());
    // Behind the start line, looking along the straight towards the finish flags.
    using L = fixtures::TrackLayout;
    Chase(*vp, -700.0f, -L::kRadius, 1.5707964f);
    plat::Fill(renderer.RenderTarget(), {0, 0, 640, 480}, 0);
    map->AnimateSprites(0.04f);
    map->DrawBackdrop(vp.get());
    map->DrawGround(vp.get());
    map->DrawSprites(vp.get());
    EXPECT_GE(vp->QueueCount(), 2);  // the finish flags at least
    vp->FlushDrawQueue();
    map->DrawMinimap(vp.get(), 500, 10);

    std::string pictures = std::string(PD_BINARY_DIR) + "/pictures";
    plat::MakeDirectories(pictures);
    ASSERT_TRUE(renderer.SaveScreenshot((pictures + "/track_chase.bmp").c_str()));

    // Sky at the top, road under the camera's look, no black gaps in the ground.
    u32 sky = Pixel(320, 5);
    EXPECT_GT(sky & 0xFF, 150u) << std::hex << sky;
    u32 road = Pixel(320, 440);
    int r = road >> 16, g = (road >> 8) & 0xFF, b = road & 0xFF;
    EXPECT_TRUE(r > 80 && r < 140 && std::abs(r - g) < 12 && std::abs(b - g) < 12) << std::hex << road;
    for (int y = 240; y < 480; y += 7)
        for (int x = 0; x < 640; x += 5) ASSERT_NE(Pixel(x, y), 0u) << x << "," << y;
    // The minimap's road (ground palette 33) is drawn at the lower straight,
    // where the race display marks a car there (one pixel per 16 cells),
    // beside the finish line's dark pixel; its black is not.
    const int straight = static_cast<int>(1024.0f + L::kRadius / 15.0f) / 16;
    EXPECT_EQ(Pixel(500 + 62, 10 + straight), 0xFAFAFAu);
    EXPECT_EQ(Pixel(500 + 64, 10 + straight), 0x101010u);
    EXPECT_NE(Pixel(500 + 64, 10 + 64), 0xFAFAFAu);
}

}  // namespace

namespace {

// Where the arenas stop a car, the chase camera sees the boards: from near
// the touch line, looking across it (the picture goes to build/pictures/).
TEST_F(TrackDraw, PicturesOfTheArenasBoardsFromAChaseCamera) {
    for (const char* name : {"soccer01", "battle01"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<KMap> map(rm.LoadMap((std::string(name) + ".vik").c_str(), 1));
        ASSERT_NE(map, nullptr);
        std::unique_ptr<KViewport> vp(rm.CreateViewport());
        Chase(*vp, 1200.0f, -1700.0f, 1.1f);
        plat::Fill(renderer.RenderTarget(), {0, 0, 640, 480}, 0);
        map->DrawBackdrop(vp.get());
        map->DrawGround(vp.get());
        std::string pictures = std::string(PD_BINARY_DIR) + "/pictures";
        plat::MakeDirectories(pictures);
        ASSERT_TRUE(renderer.SaveScreenshot((pictures + "/" + name + "_boards.bmp").c_str()));
        int yellow = 0, blue = 0;
        for (int y = 222; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                yellow += Pixel(x, y) == 0xE6BE1Eu;
                blue += Pixel(x, y) == 0x1E3CAAu;
            }
        EXPECT_GT(yellow, 200);
        EXPECT_GT(blue, 200);
    }
}

}  // namespace
