// The software ground: classification, clipping, back faces, the
// perspective filler's bounds and coverage, and the ground line.
#include "engine/graphics/KGroundFill.h"
#include "engine/graphics/KViewport.h"

#include "tests/fixtures/VikWrite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Marks pixels nothing has drawn. A texel of this value would be counted as unwritten, so the
// textures set up by hand here use other values.
constexpr u8 kUntouched = 0xEE;

// Draws into an image filled with kUntouched and judges the result by which pixels changed. The
// viewport holds raw pointers into image and texture: refilling image at its own size keeps its
// storage, but a test that replaces texture has to set vp.ground.texture again.
class GroundFill : public ::testing::Test {
protected:
    void SetUp() override {
        // Three screens of rows, so that a write past row 257 lands in
        // memory the test can see instead of past the array.
        image.assign(kGroundWidth * 480, kUntouched);
        texture.assign(static_cast<std::size_t>(kGroundTextureSize) * kGroundTextureSize, 5);
        vp.Setup(nullptr, nullptr, nullptr, 1.5707964f);
        // Has to follow the two assigns above, which allocate the memory these pointers refer to.
        vp.ground = {image.data(), texture.data()};
        Chase(0.0f, 0.0f, 0.0f);
    }
    // The race's chase camera: 320 behind, 300 up, pitch 0.108.
    void Chase(float x, float z, float heading) {
        // Steps back from (x, z) against the heading: at heading 0 the camera stands at z - 320,
        // at a quarter turn at x - 320. UpdateView comes last, so that the view is built from the
        // new position and angles.
        vp.position[0] = x - 320.0f * std::sin(heading);
        vp.position[1] = 300.0f;
        vp.position[2] = z - 320.0f * std::cos(heading);
        vp.pitch = 0.10821041f;
        vp.heading = heading;
        vp.UpdateView();
    }
    // Counts changed pixels in rows fromRow up to but not including toRow. Row 0 is the lower edge
    // of the screen, so near ground lies in the low rows. The default range is the ground image; a
    // toRow of 480 takes in the spare rows behind it as well.
    int Written(int fromRow = 0, int toRow = kGroundHeight) const {
        int n = 0;
        for (int i = fromRow * kGroundWidth; i < toRow * kGroundWidth; ++i) n += image[i] != kUntouched;
        return n;
    }
    // Draws one triangle with its corners in the order given, so the caller's order decides which
    // way it faces.
    void Triangle(const float (*v)[3], u32 mode = KViewport::kFill) {
        const u16 idx[3] = {0, 1, 2};
        const float uv[3][2] = {{0, 0}, {1, 0}, {0, 1}};
        vp.DrawGeometry(v, 3, idx, 3, uv, idx, 3, mode);
    }
    std::vector<u8> image, texture;
    KViewport vp;
};

TEST_F(GroundFill, TriangleBehindTheNearPlaneDrawsNothing) {
    // The camera stands at z = -320. Two corners are behind it, and the third is 20 ahead in z,
    // which even with the downward pitch stays well short of the near distance of 100.
    const float behind[3][3] = {{-500, 0, -400}, {500, 0, -400}, {0, 0, -300}};
    Triangle(behind);
    EXPECT_EQ(Written(0, 480), 0);
    // Beyond the far plane too.
    const float far[3][3] = {{-500, 0, 20000}, {500, 0, 20000}, {0, 0, 21000}};
    Triangle(far);
    EXPECT_EQ(Written(0, 480), 0);
}

TEST_F(GroundFill, OnlyFrontFacesAreFilled) {
    const float ccw[3][3] = {{-200, 0, 500}, {200, 0, 500}, {0, 0, 900}};
    // The same corners as above with the last two swapped, so only the winding differs. It is
    // drawn first because the image is not cleared in between.
    const float cw[3][3] = {{-200, 0, 500}, {0, 0, 900}, {200, 0, 500}};
    Triangle(cw);
    EXPECT_EQ(Written(0, 480), 0);
    Triangle(ccw);
    EXPECT_GT(Written(), 1000);
}

TEST_F(GroundFill, NearPlaneCutMakesVerticesOfDepthZero) {
    KProjectedVertex a, b, c;
    auto place = [this](KProjectedVertex& p, float X, float Y, float Z) {
        p.X = X;
        p.Y = Y;
        p.Z = Z;
        vp.ClassifyVertex(p);
    };
    // Screen x is X / Z + 320, here -50000 / 500 + 320 = 220.
    place(a, -50000, -20000, 500);  // (220, 200) on screen
    place(b, 50000, -20000, 500);   // (420, 200)
    place(c, 0, 20000, 50);         // in front of the camera but nearer than 100
    EXPECT_EQ(a.clip, 0);
    EXPECT_EQ(c.clip, KViewport::kClipNear);
    // Depth runs from 0 at the near distance of 100 to 1 at the far distance of 9000. At Z = 500
    // it is 1.01124 * 0.8, about 0.809.
    EXPECT_NEAR(a.depth, (9000.0f / 8900.0f) * (1.0f - 100.0f / 500.0f), 1e-6f);
    a.u = 0;
    b.u = 1;
    c.u = 0.5f;
    KProjectedVertex* tri[4] = {&a, &b, &c, nullptr};
    // One corner of three is cut off, which leaves a and b and adds a new vertex on each of the
    // sides a-c and b-c: four in a null-terminated list. Going from Z = 500 to 50, a side meets Z
    // = 100 at 400 / 450 of its length, so u becomes about 0.44 on one side and 0.56 on the other.
    KProjectedVertex** out = vp.ClipPolygon(tri, 0, 3);
    ASSERT_NE(out, nullptr);
    int n = 0, created = 0;
    for (; out[n]; ++n)
        if (out[n] != &a && out[n] != &b) {
            ++created;
            EXPECT_FLOAT_EQ(out[n]->Z, 100.0f);
            EXPECT_EQ(out[n]->depth, 0.0f);
            EXPECT_FLOAT_EQ(out[n]->x, out[n]->X / 100.0f + 320.0f);
            EXPECT_GT(out[n]->u, 0.0f);
            EXPECT_LT(out[n]->u, 1.0f);
        }
    EXPECT_EQ(n, 4);
    EXPECT_EQ(created, 2);

    // All three on the same wrong side: nothing, without clipping.
    KProjectedVertex d = c, e = c, f = c;
    // The copies carry the near flag that c got from ClassifyVertex, so all three share an outside
    // bit and the polygon can be dropped at once.
    KProjectedVertex* gone[4] = {&d, &e, &f, nullptr};
    EXPECT_EQ(vp.ClipPolygon(gone, 0, 3), nullptr);
}

TEST_F(GroundFill, ScreenEdgeClippingKeepsEveryVertexOnScreen) {
    // A wide triangle that crosses the left, right and lower screen edges.
    const float wide[3][3] = {{-5000, 0, -200}, {5000, 0, -200}, {0, 0, 4000}};
    const u16 idx[3] = {0, 1, 2};
    const float uv[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    vp.DrawGeometry(wide, 3, idx, 3, uv, idx, 3, KViewport::kFill);
    EXPECT_EQ(Written(kGroundHeight, 480), 0);
    // The near rows are covered edge to edge.
    for (int x = 0; x < kGroundWidth; ++x) EXPECT_NE(image[5 * kGroundWidth + x], kUntouched) << x;
}

TEST_F(GroundFill, TextureCoordinatesClampToTheLastColumn) {
    // The first and last columns get values of their own while the rest stays 5, so a pixel tells
    // which column it was read from.
    for (int row = 0; row < kGroundTextureSize; ++row) {
        texture[static_cast<std::size_t>(row) * kGroundTextureSize + 2047] = 77;
        texture[static_cast<std::size_t>(row) * kGroundTextureSize + 0] = 11;
    }
    struct Case {
        float u;
        u8 texel;
    };
    // Values above 1 must act as 1 and negative ones as 0; NaN must end in the first column too.
    for (const Case& c : {Case{1.0f, 77}, Case{1.5f, 77}, Case{1e30f, 77}, Case{-0.5f, 11}, Case{NAN, 11}}) {
        image.assign(image.size(), kUntouched);
        KProjectedVertex a, b, d;
        const float pts[3][3] = {{10, 10, 0.01f}, {600, 20, 0.002f}, {300, 250, 0.005f}};
        KProjectedVertex* v[3] = {&a, &b, &d};
        for (int i = 0; i < 3; ++i) {
            v[i]->x = pts[i][0];
            v[i]->y = pts[i][1];
            v[i]->invZ = pts[i][2];
            // All corners share one u but differ in invZ, so u has to survive the perspective
            // division. A result slightly short of 1 would read column 2046, which holds 5.
            v[i]->u = c.u;
            v[i]->v = static_cast<float>(i) * 0.5f;
        }
        KProjectedVertex* poly[4] = {&a, &b, &d, nullptr};
        FillGroundPolygon(vp.ground, poly);
        int written = 0;
        for (int i = 0; i < kGroundImageBytes; ++i)
            if (image[i] != kUntouched) {
                ++written;
                ASSERT_EQ(image[i], c.texel) << c.u << " at " << i;
            }
        // The triangle covers about 69000 pixels. Without this check, a fill that drew nothing
        // would pass the loop above.
        EXPECT_GT(written, 10000) << c.u;
    }
}

TEST_F(GroundFill, RowsFromTheHorizonUpAreNeverWritten) {
    KProjectedVertex a, b, c;
    // Reaches past the left, right and lower edges and up to row 470. It goes straight to the
    // filler without ClipPolygon, so the filler's own bounds are what is tested.
    const float pts[3][2] = {{-100, -50}, {900, 100}, {320, 470}};
    KProjectedVertex* v[3] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i) {
        v[i]->x = pts[i][0];
        v[i]->y = pts[i][1];
        v[i]->invZ = 0.001f;
    }
    KProjectedVertex* poly[4] = {&a, &b, &c, nullptr};
    FillGroundPolygon(vp.ground, poly);
    EXPECT_GT(Written(0, kGroundHeight), 50000);
    EXPECT_EQ(Written(kGroundHeight, 480), 0);

    // Vertices far off the image, and ones that are not numbers, are harmless.
    a.x = -1e9f;
    // The bad values add up: a.x stays far off for this fill, and both stay in place when c.x
    // becomes NaN. The image is not cleared between the fills, so the last check covers them all.
    b.y = 1e9f;
    FillGroundPolygon(vp.ground, poly);
    c.x = NAN;
    FillGroundPolygon(vp.ground, poly);
    EXPECT_EQ(Written(kGroundHeight, 480), 0);
}

TEST_F(GroundFill, TrackMeshCoversTheGroundFromAChaseCamera) {
    fixtures::VikMap track = fixtures::GeneratedTrack();
    texture = track.texture;
    // The assignment above may have moved the texture's storage, so the viewport needs the new
    // address.
    vp.ground.texture = texture.data();
    for (float heading : {0.0f, 0.7f, 2.5f, 4.0f}) {
        image.assign(image.size(), kUntouched);
        Chase(-600.0f, -fixtures::TrackLayout::kRadius, heading);
        std::vector<float> flat;
        vp.DrawGeometry(reinterpret_cast<const float(*)[3]>(track.vertices.data()), static_cast<int>(track.vertices.size()),
                        track.indices.data(), static_cast<int>(track.indices.size()),
                        reinterpret_cast<const float(*)[2]>(track.uvs.data()), track.uvIndices.data(),
                        static_cast<int>(track.uvs.size()), KViewport::kFill);
        // Up to well below the far plane's row, no pixel is left: no holes
        // and no cracks between the mesh's triangles.
        EXPECT_EQ(Written(0, 200), 200 * kGroundWidth) << heading;
        // Looks at the spare rows behind the ground image, which must stay untouched from each
        // heading.
        EXPECT_EQ(Written(kGroundHeight, 480), 0);
    }
    // From the start line looking along +x, the road (asphalt 20..23) lies under the camera's look.
    image.assign(image.size(), kUntouched);
    // At this heading the camera stands at x = -920, 320 behind the start position, and looks
    // along +x.
    Chase(-600.0f, -fixtures::TrackLayout::kRadius, 1.5707964f);
    vp.DrawGeometry(reinterpret_cast<const float(*)[3]>(track.vertices.data()), static_cast<int>(track.vertices.size()),
                    track.indices.data(), static_cast<int>(track.indices.size()),
                    reinterpret_cast<const float(*)[2]>(track.uvs.data()), track.uvIndices.data(),
                    static_cast<int>(track.uvs.size()), KViewport::kFill);
    // Row 60 in the middle column: low on the screen, on the ground straight ahead of the camera.
    u8 under = image[60 * kGroundWidth + 320];
    EXPECT_TRUE(under >= 20 && under <= 23) << int(under);
}

TEST_F(GroundFill, BadIndicesAndPartialTriplesAreSkipped) {
    const float v[3][3] = {{-200, 0, 500}, {200, 0, 500}, {0, 0, 900}};
    const float uv[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    // Each of the next three calls has one fault: vertex index 3 where 0 to 2 exist, texture index
    // 7 likewise, and an index count of 2, which is no whole triangle. The zero check after them
    // covers all three.
    const u16 badVertex[3] = {0, 1, 3};
    const u16 good[4] = {0, 1, 2, 0};
    const u16 badUv[3] = {0, 1, 7};
    vp.DrawGeometry(v, 3, badVertex, 3, uv, good, 3, KViewport::kFill);
    vp.DrawGeometry(v, 3, good, 3, uv, badUv, 3, KViewport::kFill);
    vp.DrawGeometry(v, 3, good, 2, uv, good, 3, KViewport::kFill);
    EXPECT_EQ(Written(0, 480), 0);
    vp.DrawGeometry(v, 3, good, 4, uv, good, 3, KViewport::kFill);  // one whole triangle, the rest ignored
    // The same triangle with valid input does draw, so the zero above came from the skipped input
    // and not from a triangle out of view.
    EXPECT_GT(Written(), 1000);
}

TEST_F(GroundFill, GroundLines) {
    DrawGroundLine(vp.ground, 10, 5, 20, 5);
    // The end point is left out: the line from 10 to 20 sets columns 10 to 19.
    for (int x = 0; x < 30; ++x) EXPECT_EQ(image[5 * kGroundWidth + x] == 255, x >= 10 && x < 20) << x;
    // Given from 50 down to 40 it sets rows 40 to 49, so the larger end is the one left out
    // whichever way the line is given.
    DrawGroundLine(vp.ground, 100, 50, 100, 40);  // steep, drawn from the smaller end
    for (int y = 35; y < 55; ++y) EXPECT_EQ(image[y * kGroundWidth + 100] == 255, y >= 40 && y < 50) << y;
    image.assign(image.size(), kUntouched);
    DrawGroundLine(vp.ground, -50, 300, 700, 400);  // wholly above the image
    DrawGroundLine(vp.ground, -1e9f, 10, 1e9f, 10);
    DrawGroundLine(vp.ground, NAN, 10, 10, 10);
    EXPECT_EQ(Written(kGroundHeight, 480), 0);
    EXPECT_EQ(Written(0, 9), 0);
    // Together with the two checks above, this allows writes in rows 9 and 10 only, where the very
    // long line at y = 10 may fall.
    EXPECT_EQ(Written(11, kGroundHeight), 0);

    // Edges mode outlines the triangle with index 255.
    image.assign(image.size(), kUntouched);
    const float tri[3][3] = {{-200, 0, 500}, {200, 0, 500}, {0, 0, 900}};
    Triangle(tri, KViewport::kEdges);
    int lines = 0;
    for (int i = 0; i < kGroundImageBytes; ++i) lines += image[i] == 255;
    EXPECT_GT(lines, 100);
    // Every changed pixel is a line pixel, so edges mode has not also filled the triangle with
    // texels of value 5.
    EXPECT_EQ(Written(), lines);
}

}  // namespace
