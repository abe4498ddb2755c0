// Track maps: the ".vik" layout read field by field, bad files refused as a
// whole, and the movement and lap queries on the code grid.
#include "engine/graphics/KMap.h"
#include "engine/info/KZip.h"

#include "platform/Cp949.h"
#include "platform/MessageBox.h"
#include "tests/fixtures/EngineData.h"
#include "tests/fixtures/VikWrite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using fixtures::VikMap;

bool ParseMap(KMap& map, const VikMap& v) {
    std::string raw = fixtures::VikRaw(v);
    return map.Parse(reinterpret_cast<const u8*>(raw.data()), raw.size());
}

VikMap SmallMap(int mode) {
    VikMap v;
    v.gameMode = mode;
    v.groundPalette[3] = 11;
    v.skyPalette[767] = 22;
    v.texture[5] = 33;
    v.codes[2048 * 3 + 4] = 0;
    v.far[0] = 1;
    v.middle[1279] = 2;
    v.near[640 * 221] = 3;
    v.minimap[128 * 128 - 1] = 4;
    v.vertices = {{0, 0, 0}, {100, 0, 0}, {0, 0, 100}};
    v.indices = {0, 1, 2};
    v.uvs = {{0, 0}, {1, 0}, {0, 1}};
    v.uvIndices = {0, 1, 2};
    v.names = "tree.nri*rock.nri";
    v.placed = {{10.0f, 20.0f, "tree.nri"}, {-5.0f, 7.5f, "bush.nri"}};
    for (int i = 0; i < 8; ++i) v.startPoints[i] = {static_cast<float>(i), static_cast<float>(-i)};
    v.centre = {50.0f, 60.0f};
    return v;
}

class MapFile : public ::testing::Test {
protected:
    void SetUp() override { plat::ClearRecordedBoxes(); }
    void ExpectRefused(KMap& map) {
        auto boxes = plat::RecordedBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "Kistu Error Message System");
        EXPECT_EQ(boxes[0].text, plat::KR("맵화일의 버전이 다릅니다."));
        EXPECT_FALSE(boxes[0].owned);
        EXPECT_EQ(map.geometry, nullptr);
        EXPECT_TRUE(map.scenery.empty());
        EXPECT_TRUE(map.Texture().empty());
        plat::ClearRecordedBoxes();
    }
};

TEST_F(MapFile, RaceFileReadsEveryBlockInOrder) {
    VikMap v = SmallMap(0);
    v.lines = {{1, 2, 3, 4, 5, 6, -0.5f, 0, -0.8660254f}};
    KMap map;
    ASSERT_TRUE(ParseMap(map, v));
    EXPECT_TRUE(plat::RecordedBoxes().empty());
    EXPECT_EQ(map.version41, 1);
    EXPECT_EQ(map.gameMode, 0);
    EXPECT_EQ(map.groundPalette[3], 11);
    EXPECT_EQ(map.skyPalette[767], 22);
    EXPECT_EQ(map.Texture()[5], 33);
    EXPECT_EQ(map.Codes()[2048 * 3 + 4], 0);
    EXPECT_EQ(map.Codes()[2048 * 3 + 5], 1);
    EXPECT_EQ(map.Backdrop(0)[0], 1);
    EXPECT_EQ(map.Backdrop(1)[1279], 2);
    EXPECT_EQ(map.Backdrop(2)[640 * 221], 3);
    EXPECT_EQ(map.MinimapPixels()[128 * 128 - 1], 4);
    ASSERT_NE(map.geometry, nullptr);
    EXPECT_EQ(map.geometry->mesh.VertexCount(), 3);
    EXPECT_EQ(map.geometry->mesh.IndexCount(), 3);
    EXPECT_EQ(map.geometry->mesh.UvCount(), 3);
    EXPECT_FLOAT_EQ(map.geometry->mesh.vertices[3], 100.0f);
    EXPECT_EQ(map.spriteNames, "tree.nri*rock.nri");
    EXPECT_EQ(map.sceneryNames, (std::vector<std::string>{"tree.nri", "rock.nri"}));
    EXPECT_EQ(map.sceneryArchiveCount, 2);
    ASSERT_EQ(map.scenery.size(), 2u);
    EXPECT_FLOAT_EQ(map.scenery[1].x, -5.0f);
    EXPECT_FLOAT_EQ(map.scenery[1].z, 7.5f);
    EXPECT_EQ(map.scenery[1].name, "bush.nri");
    EXPECT_EQ(map.scenery[1].archive, nullptr);
    EXPECT_EQ(map.lineCount, 1);
    EXPECT_FLOAT_EQ(map.lines[0].b[2], 6.0f);
    // acos(0.866) = pi / 6, negated for a direction with negative x.
    EXPECT_NEAR(map.lineAngles[0], -0.5235988f, 1e-6f);
    EXPECT_FLOAT_EQ(map.startPoints[7][0], 7.0f);
    EXPECT_FLOAT_EQ(map.startPoints[7][1], 0.0f);
    EXPECT_FLOAT_EQ(map.startPoints[7][2], -7.0f);
    EXPECT_FLOAT_EQ(map.centre[0], 50.0f);
    EXPECT_FLOAT_EQ(map.centre[2], 60.0f);
}

TEST_F(MapFile, Version40HasNoModeByteAndIsARace) {
    VikMap v = SmallMap(0);
    v.version = "4.0";
    KMap map;
    ASSERT_TRUE(ParseMap(map, v));
    EXPECT_EQ(map.version41, 0);
    EXPECT_EQ(map.gameMode, 0);
    EXPECT_EQ(map.groundPalette[3], 11);  // right after the 20-byte header
    EXPECT_FLOAT_EQ(map.centre[2], 60.0f);
}

TEST_F(MapFile, NoNamesMeansNoSceneryAndNoCount) {
    VikMap v = SmallMap(0);
    v.names.clear();
    v.centre = {-1.0f, 2.0f};
    KMap map;
    ASSERT_TRUE(ParseMap(map, v));
    EXPECT_TRUE(map.scenery.empty());
    EXPECT_EQ(map.sceneryArchiveCount, 0);
    EXPECT_FLOAT_EQ(map.centre[0], -1.0f);
}

TEST_F(MapFile, SoccerAndBattleExtras) {
    VikMap soccer = SmallMap(1);
    soccer.lines = {{0, 0, 0, 0, 0, 0, 0, 0, 1}, {9, 9, 9, 8, 8, 8, 1, 0, 0}};
    soccer.soccerPoints = {{{100, 200}, {-100, -200}}};
    soccer.modeValue = 1;
    soccer.secondStartPoints[7] = {70, 80};
    KMap map;
    ASSERT_TRUE(ParseMap(map, soccer));
    EXPECT_EQ(map.gameMode, 1);
    EXPECT_EQ(map.lineCount, 2);
    EXPECT_FLOAT_EQ(map.lines[1].a[0], 9.0f);
    EXPECT_NEAR(map.lineAngles[0], 3.1415927f, 1e-6f);
    EXPECT_NEAR(map.lineAngles[1], 1.5707964f, 1e-6f);
    EXPECT_FLOAT_EQ(map.soccerPoints[1][2], -200.0f);
    EXPECT_EQ(map.modeValue, 1);
    EXPECT_FLOAT_EQ(map.secondStartPoints[7][2], 80.0f);

    VikMap battle = SmallMap(2);
    battle.modeValue = 5;
    battle.secondStartPoints[0] = {1, 2};
    KMap b;
    ASSERT_TRUE(ParseMap(b, battle));
    EXPECT_EQ(b.lineCount, 2);
    EXPECT_EQ(b.modeValue, 5);
    EXPECT_FLOAT_EQ(b.secondStartPoints[0][2], 2.0f);
    EXPECT_FLOAT_EQ(b.soccerPoints[0][0], 0.0f);

    // Another mode reads no lines at all.
    VikMap other = SmallMap(3);
    other.lines = {};
    other.centre = {4, 5};
    KMap o;
    ASSERT_TRUE(ParseMap(o, other));
    EXPECT_EQ(o.lineCount, 0);
    EXPECT_FLOAT_EQ(o.centre[2], 5.0f);
}

TEST_F(MapFile, WrongVersionAndDamagedFilesAreRefusedWhole) {
    for (const char* version : {"4.2", "4.", "", "4.1x"}) {
        VikMap v = SmallMap(0);
        v.version = version;
        KMap map;
        EXPECT_FALSE(ParseMap(map, v)) << version;
        ExpectRefused(map);
    }
    std::string raw = fixtures::VikRaw(SmallMap(0));
    // Cut inside each block: header, palettes, texture, backdrops, geometry, names, records, lines, centre.
    const std::size_t cuts[] = {0, 10, 21, 1000, 4194304, 8390000, 8960000, 8960200, raw.size() - 200,
                                raw.size() - 60, raw.size() - 1};
    for (std::size_t cut : cuts) {
        KMap map;
        EXPECT_FALSE(map.Parse(reinterpret_cast<const u8*>(raw.data()), cut)) << cut;
        ExpectRefused(map);
    }
}

TEST_F(MapFile, CountsAndIndicesFromTheFileAreChecked) {
    struct Case {
        const char* what;
        void (*damage)(VikMap&);
    };
    const Case cases[] = {
        {"vertex count past the file", [](VikMap& v) { v.vertexCountOverride = 0x7FFFFFFF; }},
        {"vertex count of 4 G", [](VikMap& v) { v.vertexCountOverride = 0xFFFFFFFFL; }},
        {"index count past the file", [](VikMap& v) { v.indexCountOverride = 0x40000000; }},
        {"uv count past the file", [](VikMap& v) { v.uvCountOverride = 0x20000000; }},
        {"index beyond the vertices", [](VikMap& v) { v.indices[2] = 3; }},
        {"uv index beyond the uvs", [](VikMap& v) { v.uvIndices[0] = 9; }},
        {"placed count past the file", [](VikMap& v) { v.placedCountOverride = 0x10000000; }},
    };
    for (const Case& c : cases) {
        VikMap v = SmallMap(0);
        c.damage(v);
        KMap map;
        EXPECT_FALSE(ParseMap(map, v)) << c.what;
        ExpectRefused(map);
    }
}

TEST_F(MapFile, NamesTextIsSplitAtStarsAndCutAtItsTerminator) {
    VikMap v = SmallMap(0);
    v.names = std::string("a.nri**b.nri*\0c.nri", 19);
    KMap map;
    ASSERT_TRUE(ParseMap(map, v));
    EXPECT_EQ(map.sceneryNames, (std::vector<std::string>{"a.nri", "b.nri"}));
    // A record name that fills all 32 bytes is cut to 31 characters.
    VikMap w = SmallMap(0);
    w.placed = {{0, 0, std::string(32, 'x')}};
    KMap m2;
    ASSERT_TRUE(ParseMap(m2, w));
    EXPECT_EQ(m2.scenery[0].name, std::string(31, 'x'));
}

TEST(MapNames, ArchiveNamesThatLeaveTheSpriteDirectoryAreRefused) {
    const std::pair<const char*, bool> cases[] = {
        {"tree.nri", true},     {"TREE_01.NRI", true},   {"..", false},           {"../tree.nri", false},
        {"a/b.nri", false},     {"a\\b.nri", false},     {"c:tree.nri", false},   {"tree..nri", false},
        {"", false},            {"tab\t.nri", false},    {"\xB3\xAA\xB9\xAB.nri", true},
    };
    for (const auto& [name, ok] : cases) EXPECT_EQ(KMap::IsSafeArchiveName(name), ok) << name;
}

// ---- queries ----

class MapQueries : public ::testing::Test {
protected:
    // Cell (row, column) of a world point, as the grid defines it.
    static int Col(float x) { return static_cast<int>(x / 15.0f + 1024.0f); }
    static int Row(float z) { return static_cast<int>(1024.0f - z / 15.0f); }
    void Wall(float x, float z) { map.SetCell(Row(z), Col(x), 0); }
    void Fill(s8 code) {
        for (int r = 0; r < 2048; ++r)
            for (int c = 0; c < 2048; ++c) map.SetCell(r, c, code);
    }
    void SetUp() override { Fill(1); }
    KMap map;
};

TEST_F(MapQueries, CellAttributeAtTheGridEdges) {
    map.SetCell(1024, 0, 7);
    map.SetCell(0, 1024, 8);
    map.SetCell(1024, 2047, 9);
    map.SetCell(2047, 1024, 10);
    map.SetCell(1024, 1024, 11);
    struct Case {
        float x, z;
        int code;
    };
    const Case cases[] = {
        {-15360.0f, 0.0f, -1},  {15360.0f, 0.0f, -1},   {0.0f, -15360.0f, -1}, {0.0f, 15360.0f, -1},
        {-15359.9f, 0.0f, 7},   {0.0f, 15359.9f, 8},    {15359.999f, 0.0f, 9}, {0.0f, -15359.999f, 10},
        {0.0f, 0.0f, 11},       {14.9f, -0.0f, 11},     {NAN, 0.0f, -1},       {0.0f, NAN, -1},
        {INFINITY, 0.0f, -1},   {0.0f, -INFINITY, -1},  {1e30f, 1e30f, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(map.GetCellAttribute(c.x, c.z), c.code) << c.x << "," << c.z;
}

TEST_F(MapQueries, MoveFractionProbesCellsAhead) {
    const float at[3] = {7.0f, 0.0f, 7.0f};
    struct Case {
        const char* what;
        float wallX;       // a wall cell at (wallX, 7) when not 0
        float delta[3];
        float radius;
        float fraction;
    };
    const Case cases[] = {
        {"short move into a wall", 7.0f + 14.0f, {14, 0, 0}, 0, 0.0f},
        {"third probe hits", 7.0f + 45.0f, {100, 0, 0}, 0, 0.30f},
        {"first probe hits", 7.0f + 15.0f, {100, 0, 0}, 0, 0.0f},
        {"radius pushes the probe in", 7.0f + 20.0f, {10, 0, 0}, 10, 0.0f},
        {"wall behind, moving away", 7.0f - 15.0f, {-1, 0, 0}, 0, 1.0f},
        {"clear path", 0.0f, {200, 0, 0}, 5, 1.0f},
        {"still (below 0.00001)", 7.0f, {0.000009f, 5, -0.000009f}, 0, 1.0f},
        {"moving away from a wall beside", 7.0f - 15.0f, {30, 0, 0}, 0, 1.0f},
    };
    for (const Case& c : cases) {
        SetUp();
        if (c.wallX != 0.0f) Wall(c.wallX, 7.0f);
        EXPECT_NEAR(map.GetMoveFraction(at, c.delta, c.radius), c.fraction, 1e-6f) << c.what;
    }
    // Standing still inside a wall is free.
    Wall(7.0f, 7.0f);
    const float still[3] = {0, 0, 0};
    EXPECT_EQ(map.GetMoveFraction(at, still, 3.0f), 1.0f);
    // Damaged inputs: no hang, no trap.
    const float huge[3] = {1e30f, 0, 1e30f};
    const float nan[3] = {NAN, 0, NAN};
    EXPECT_EQ(map.GetMoveFraction(at, huge, 1.0f), 1.0f);
    EXPECT_EQ(map.GetMoveFraction(at, nan, 1.0f), 1.0f);
}

TEST_F(MapQueries, GoalCellsBlockOnlyTheGoalsVariant) {
    const float at[3] = {7.0f, 0.0f, 7.0f};
    const float delta[3] = {14, 0, 0};
    for (s8 code : {s8{0x32}, s8{0x33}}) {
        map.SetCell(Row(7.0f), Col(21.0f), code);
        EXPECT_EQ(map.GetMoveFraction(at, delta, 0), 1.0f);
        EXPECT_EQ(map.GetMoveFractionGoals(at, delta, 0), 0.0f);
        float slide[2] = {9, 9};
        EXPECT_EQ(map.TraceMove(at, delta, 0, slide), 1.0f);
        EXPECT_EQ(slide[0], 9.0f);  // untouched when free
        EXPECT_EQ(map.TraceMoveGoalsBlock(at, delta, 0, slide), 0.0f);
        // The slide looks for walls only: a lone goal cell turns the rest back.
        EXPECT_FLOAT_EQ(slide[0], -14.0f);
    }
}

TEST_F(MapQueries, SlideTakesTheFreeTurn) {
    // A wall where the +45 degree turn of the rest ends, none at the -45.
    const float hit[2] = {7.0f, 7.0f};
    const float rest[2] = {10.0f, 0.0f};
    // (x, z) turned by +45: (x cos + z sin, z cos - x sin) = (7.07, -7.07).
    Wall(7.0f + 7.07f, 7.0f - 7.07f);
    float out[2];
    map.FindSlideDirection(hit, rest, out);
    EXPECT_NEAR(out[0], 7.0710678f, 1e-4f);
    EXPECT_NEAR(out[1], 7.0710678f, 1e-4f);

    // Head-on into a long straight wall: both 45 degree turns blocked, both
    // 90 degree turns free near and ten times further: the rest turns back.
    SetUp();
    for (float z = -600.0f; z <= 600.0f; z += 15.0f) Wall(22.0f, z);
    map.FindSlideDirection(hit, rest, out);
    EXPECT_FLOAT_EQ(out[0], -10.0f);
    EXPECT_FLOAT_EQ(out[1], 0.0f);

    // TraceMove hands the rest of the movement to the slide.
    const float pos[3] = {7.0f, 0.0f, 7.0f};
    const float delta[3] = {100.0f, 0.0f, 0.0f};
    float slide[2] = {};
    EXPECT_EQ(map.TraceMove(pos, delta, 0.0f, slide), 0.0f);
    EXPECT_FLOAT_EQ(slide[0], -100.0f);
}

TEST_F(MapQueries, TrackAngleCountsFromTheFinishLineMidpoint) {
    map.lines[0].a[0] = 0.0f;
    map.lines[0].a[2] = -1500.0f;
    map.lines[0].b[0] = 0.0f;
    map.lines[0].b[2] = -900.0f;
    map.InitStartAngle();
    EXPECT_EQ(map.startQuadrant, 4);  // midpoint (0, -1200): dx = 0, dz < 0
    const float twoPi = 6.2831855f;
    const float onMid[3] = {0.0f, 0.0f, -500.0f};
    EXPECT_NEAR(map.GetTrackAngle(onMid), twoPi, 1e-5f);
    const float past[3] = {50.0f, 0.0f, -1200.0f};
    float a = map.GetTrackAngle(past);
    EXPECT_GT(a, 0.0f);
    EXPECT_LT(a, 0.1f);
    // A quarter of the way round (+x), half (+z), three quarters (-x).
    const float east[3] = {1000, 0, 0}, north[3] = {0, 0, 1000}, west[3] = {-1000, 0, 0};
    EXPECT_NEAR(map.GetTrackAngle(east), 1.5707964f, 1e-5f);
    EXPECT_NEAR(map.GetTrackAngle(north), 3.1415927f, 1e-5f);
    EXPECT_NEAR(map.GetTrackAngle(west), 4.712389f, 1e-5f);
    // At the centre the angle is a number in (0, 2 pi].
    const float centre[3] = {0, 0, 0};
    float c = map.GetTrackAngle(centre);
    EXPECT_TRUE(std::isfinite(c));
    EXPECT_GT(c, 0.0f);
    EXPECT_LE(c, twoPi);

    // A midpoint in each quadrant: the point just past it is a small angle.
    const float mids[4][2] = {{300, 400}, {-300, 400}, {-300, -400}, {300, -400}};
    for (const auto& m : mids) {
        map.lines[0].a[0] = map.lines[0].b[0] = m[0];
        map.lines[0].a[2] = m[1] - 10.0f;
        map.lines[0].b[2] = m[1] + 10.0f;
        map.InitStartAngle();
        const float on[3] = {m[0] * 2, 0, m[1] * 2};
        EXPECT_NEAR(map.GetTrackAngle(on), twoPi, 1e-4f) << m[0] << "," << m[1];
        // Turned a little from +x towards +z.
        float ang = std::atan2(m[1], m[0]) + 0.01f;
        const float next[3] = {500 * std::cos(ang), 0, 500 * std::sin(ang)};
        EXPECT_NEAR(map.GetTrackAngle(next), 0.01f, 1e-3f) << m[0] << "," << m[1];
    }
}

TEST_F(MapQueries, FinishLineCrossings) {
    map.lines[0].a[0] = 0.0f;
    map.lines[0].a[2] = -1500.0f;
    map.lines[0].b[0] = 0.0f;
    map.lines[0].b[2] = -900.0f;
    struct Case {
        const char* what;
        float from[3], to[3];
        int result;
    };
    const Case cases[] = {
        {"forward", {-10, 0, -1200}, {10, 0, -1200}, 1},
        {"backward", {10, 0, -1200}, {-10, 0, -1200}, 2},
        {"slanted forward", {-10, 0, -1210}, {10, 0, -1180}, 1},
        {"ending on the line", {-10, 0, -1200}, {0, 0, -1200}, 0},
        {"starting on the line", {0, 0, -1200}, {10, 0, -1200}, 0},
        {"beside the line's end", {-10, 0, -1600}, {10, 0, -1600}, 0},
        {"not reaching it", {-30, 0, -1200}, {-10, 0, -1200}, 0},
        {"along the line, on it", {0, 0, -1000}, {0, 0, -800}, 2},
        {"along the line, beside it", {5, 0, -1000}, {5, 0, -800}, 0},
        {"along the line's axis, past its ends", {0, 0, -800}, {0, 0, -700}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(map.CrossFinishLine(c.from, c.to), c.result) << c.what;

    // A horizontal finish line: the collinear movement case on z.
    map.lines[0].a[0] = -100.0f;
    map.lines[0].a[2] = 50.0f;
    map.lines[0].b[0] = 100.0f;
    map.lines[0].b[2] = 50.0f;
    const float f1[3] = {90, 0, 50}, t1[3] = {200, 0, 50}, f2[3] = {150, 0, 50}, t2[3] = {200, 0, 50};
    EXPECT_NE(map.CrossFinishLine(f1, t1), 0);
    EXPECT_EQ(map.CrossFinishLine(f2, t2), 0);
}

TEST_F(MapQueries, PointLeftOfAMovement) {
    map.centre[0] = 0.0f;
    map.centre[2] = 0.0f;
    const float a[3] = {-10, 0, -100}, b[3] = {10, 0, -100};
    // Driving +x below the centre: the centre is on the side the test calls left.
    EXPECT_EQ(map.IsPointLeftOf(a, b), !map.IsPointLeftOf(b, a));
    EXPECT_FALSE(map.IsPointLeftOf(a, b));
    const float c[3] = {0, 0, 0};
    EXPECT_FALSE(map.IsPointLeftOf(c, b));  // on the line: not strictly on one side
}

}  // namespace

namespace {

// Every race track the map list names is there to race on: a room's random
// or chosen track may be any of them.
TEST(GeneratedTrack, EveryRaceTrackOfTheMapListLoads) {
    const std::vector<std::string> files = fixtures::EngineTreeRaceTrackFiles();
    EXPECT_GT(files.size(), 1u);
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        std::vector<unsigned char> raw;
        KZip zip;
        ASSERT_TRUE(zip.Decompress(PD_BINARY_DIR "/game/data/local/austr/map/" + file + ".vik", raw));
        KMap map;
        ASSERT_TRUE(map.Parse(raw.data(), raw.size()));
        EXPECT_EQ(map.gameMode, 0);
    }
}

// What stops a car looks like it on the generated maps: every wall cell
// beside ground a car drives on is drawn as the barrier (the track) or the
// boards (the arenas), the goal cells as the goals' nets and frames, and no
// ground a car drives on carries a barrier's colour. On the track, whatever
// is drawn as lawn is the lawn's slow ground, and the minimap is drawn as the
// race display marks the cars on it: the start points on its road.
TEST(GeneratedTrack, WallsAreDrawnAsWallsAndTheLawnIsSlowGround) {
    struct Case {
        const char* name;
        fixtures::VikMap map;
        std::vector<int> wallLook;
    };
    const std::vector<int> barrier = {50, 51, 52, 53}, goal = {43, 44, 45};
    std::vector<int> boardsOrGoal = barrier;
    boardsOrGoal.insert(boardsOrGoal.end(), goal.begin(), goal.end());
    const Case cases[] = {{"track", fixtures::GeneratedTrack(), barrier},
                          {"soccer", fixtures::GeneratedArena(true), boardsOrGoal},
                          {"battle", fixtures::GeneratedArena(false), barrier}};
    auto in = [](const std::vector<int>& set, int v) { return std::find(set.begin(), set.end(), v) != set.end(); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = fixtures::VikMap::kGrid;
        auto code = [&](int r, int col) { return c.map.codes[static_cast<std::size_t>(r) * n + col]; };
        auto stops = [&](int r, int col) { return code(r, col) == 0 || code(r, col) == '2' || code(r, col) == '3'; };
        int edges = 0, wrong = 0, painted = 0;
        for (int r = 1; r + 1 < n; ++r)
            for (int col = 1; col + 1 < n; ++col) {
                const int tex = c.map.texture[static_cast<std::size_t>(r) * n + col];
                if (!stops(r, col)) {
                    painted += in(barrier, tex);
                    continue;
                }
                if (stops(r - 1, col) && stops(r + 1, col) && stops(r, col - 1) && stops(r, col + 1)) continue;
                ++edges;
                wrong += !in(c.wallLook, tex);
            }
        EXPECT_GT(edges, 900);  // the arena's edge is 960 cells long
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(painted, 0);
    }
    const fixtures::VikMap track = fixtures::GeneratedTrack();
    for (std::size_t i = 0; i < track.codes.size(); ++i)
        if (track.texture[i] >= 40 && track.texture[i] < 48) {
            ASSERT_EQ(track.codes[i], 0x3C) << i;
        }
    for (const auto& p : track.startPoints) {
        const int px = static_cast<int>(static_cast<int>(p[0] * 0.06666667f + 1024.0f) / 16);
        const int py = static_cast<int>(static_cast<int>(1024.0f - p[1] * 0.06666667f) / 16);
        EXPECT_EQ(track.minimap[static_cast<std::size_t>(py) * 128 + px], 33) << p[0] << "," << p[1];
    }
    // The infield, beyond the barrier, is the minimap's plate (neither road
    // nor lawn); the corner, far off the track, is transparent.
    EXPECT_EQ(track.minimap[64 * 128 + 64], 240);
    EXPECT_EQ(track.minimap[0], 0);
}

// The minimap shows the whole grid in 128 pixels: the loop must fill enough
// of it for a player to read its shape and the cars' markers on it, on a
// plate with a rim of its own, and nothing beyond the plate.
TEST(GeneratedTrack, TheMinimapShowsTheLoopLargeOnAFramedPlate) {
    const fixtures::VikMap track = fixtures::GeneratedTrack();
    int left = 128, right = -1, top = 128, bottom = -1, plateLeft = 128, plateRight = -1;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            const std::uint8_t v = track.minimap[static_cast<std::size_t>(y) * 128 + x];
            if (v == 33) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
            if (v) plateLeft = std::min(plateLeft, x), plateRight = std::max(plateRight, x);
        }
    EXPECT_GE(right - left + 1, 64);  // the road, end to end
    EXPECT_GE(bottom - top + 1, 28);
    ASSERT_LT(plateLeft, left);
    const int rim = track.minimap[static_cast<std::size_t>(top + bottom) / 2 * 128 + plateLeft];
    EXPECT_EQ(track.minimap[static_cast<std::size_t>(top + bottom) / 2 * 128 + plateRight], rim);
    const std::uint8_t* rgb = &track.groundPalette[static_cast<std::size_t>(rim) * 3];
    EXPECT_GT(rgb[0] + rgb[1] + rgb[2], 3 * 160);  // a light rim
}

// The data tree's track, as the race will load it: through the compressed
// container, a closed loop with walls, start points on the road behind the
// finish line, and a lap that crosses the line forwards once.
TEST(GeneratedTrack, DataTreeTrackIsADrivableLoop) {
    std::vector<unsigned char> raw;
    KZip zip;
    ASSERT_TRUE(zip.Decompress(PD_BINARY_DIR "/game/data/local/austr/map/track01.vik", raw));
    KMap map;
    ASSERT_TRUE(map.Parse(raw.data(), raw.size()));
    EXPECT_EQ(map.gameMode, 0);
    EXPECT_EQ(map.lineCount, 1);
    EXPECT_NEAR(map.lineAngles[0], 1.5707964f, 1e-6f);  // the start heading: +x
    ASSERT_NE(map.geometry, nullptr);
    EXPECT_GT(map.geometry->mesh.IndexCount(), 0);
    using L = fixtures::TrackLayout;
    for (const auto& p : map.startPoints) {
        EXPECT_EQ(map.GetCellAttribute(p[0], p[2]), L::kRoad) << p[0] << "," << p[2];
        EXPECT_LT(p[0], 0.0f);
    }
    // Walls inside the loop and outside it, a wide lawn between wall and
    // road on both sides.
    const float z0 = -L::kRadius;  // the lower straight
    EXPECT_EQ(map.GetCellAttribute(0, 0), 0);
    EXPECT_EQ(map.GetCellAttribute(0, z0 - 800), 0);
    for (float z : {z0 - 310, z0 - 670, z0 + 310, z0 + 670}) EXPECT_EQ(map.GetCellAttribute(0, z), L::kLawn) << z;
    for (float z : {z0 - 690, z0 + 690}) EXPECT_EQ(map.GetCellAttribute(0, z), L::kWall) << z;
    EXPECT_EQ(map.GetCellAttribute(0, L::kRadius), L::kSpeedZone);

    // Drive the centreline once around, in steps of 40 units.
    float prev[3] = {-300, 0, z0};
    int forward = 0, backward = 0;
    float angle = map.GetTrackAngle(prev);
    const int steps = 400;
    const float straight = 2 * L::kStraightHalf, bend = 3.1415927f * L::kRadius;
    const float lap = 2 * straight + 2 * bend;
    for (int i = 1; i <= steps; ++i) {
        // The distance from the lower straight's start (-kStraightHalf, z0).
        float s = std::fmod(L::kStraightHalf - 300.0f + lap * static_cast<float>(i) / steps, lap);
        float p[3] = {0, 0, 0};
        if (s < straight) {
            p[0] = -L::kStraightHalf + s;
            p[2] = -L::kRadius;
        } else if (s < straight + bend) {
            float a = (s - straight) / L::kRadius;
            p[0] = L::kStraightHalf + L::kRadius * std::sin(a);
            p[2] = -L::kRadius * std::cos(a);
        } else if (s < 2 * straight + bend) {
            p[0] = L::kStraightHalf - (s - straight - bend);
            p[2] = L::kRadius;
        } else {
            float a = (s - 2 * straight - bend) / L::kRadius;
            p[0] = -L::kStraightHalf - L::kRadius * std::sin(a);
            p[2] = L::kRadius * std::cos(a);
        }
        float delta[3] = {p[0] - prev[0], 0, p[2] - prev[2]};
        float slide[2];
        EXPECT_EQ(map.TraceMove(prev, delta, 10.0f, slide), 1.0f) << p[0] << "," << p[2];
        int c = map.CrossFinishLine(prev, p);
        forward += c == 1;
        backward += c == 2;
        float next = map.GetTrackAngle(p);
        if (c == 0) {
            EXPECT_GT(next, angle) << p[0] << "," << p[2];
        }
        angle = next;
        std::memcpy(prev, p, sizeof prev);
    }
    EXPECT_EQ(forward, 1);
    EXPECT_EQ(backward, 0);
    // Driving into the outer wall is stopped.
    const float pos[3] = {0, 0, z0};
    const float out[3] = {0, 0, -800};
    float slide[2];
    EXPECT_LT(map.TraceMove(pos, out, 10.0f, slide), 1.0f);
}

}  // namespace
