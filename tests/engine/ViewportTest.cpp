// The viewport: camera matrix, projection and its worked values, the
// reference width, saturation, and the far-to-near draw queue.
#include "engine/graphics/KViewport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

KViewport& LevelCamera(KViewport& vp) {
    vp.pitch = 0.0f;
    vp.heading = 0.0f;
    vp.UpdateView();
    return vp;
}

TEST(ViewportProjection, WorkedValues) {
    KViewport vp;
    ASSERT_TRUE(vp.Setup(nullptr, nullptr, nullptr, 1.5707964f));
    EXPECT_NEAR(vp.focalX, 320.0f, 1e-3f);
    EXPECT_NEAR(vp.focalY, 240.0f, 1e-3f);
    EXPECT_FLOAT_EQ(vp.position[0], 512.0f);
    EXPECT_FLOAT_EQ(vp.position[1], 50.0f);
    EXPECT_FLOAT_EQ(vp.pitch, 170.0f);
    LevelCamera(vp);

    struct Case {
        float heading;
        float p[3];
        int x, y;
        int slack = 0;  // the float sine of pi/2 leaves x a hair off the axis
    };
    const Case cases[] = {
        {0.0f, {512, 50, 1012}, 320, 239},            // straight ahead on the camera's height
        {1.5707964f, {1012, 50, 512}, 320, 239, 1},   // heading pi/2 looks along +x
        {1.5707964f, {1012, 50, 412}, 384, 239, 1},   // and -z is to its right
        {0.0f, {612, 50, 1012}, 384, 239},            // 100 right at 500: 320 + 100 / 500 * 320
        {0.0f, {512, 150, 1012}, 320, 191},           // 100 up: 479 - trunc(240 + 48)
        {0.0f, {512, 50 - 100, 1012}, 320, 287},      // 100 down: 479 - trunc(240 - 48)
        {0.0f, {412, 50, 1012}, 256, 239},
    };
    for (const Case& c : cases) {
        vp.heading = c.heading;
        vp.UpdateView();
        int x = 0, y = 0;
        float depth = 0;
        EXPECT_TRUE(vp.Project(c.p, &x, &y, &depth));
        EXPECT_NEAR(x, c.x, c.slack) << c.p[0] << "," << c.p[1] << "," << c.p[2];
        EXPECT_NEAR(y, c.y, c.slack) << c.p[0] << "," << c.p[1] << "," << c.p[2];
        EXPECT_NEAR(depth, 500.0f / 8900.0f, 1e-5f);
    }
}

TEST(ViewportProjection, PitchLooksDownAndBehindIsNegativeDepth) {
    KViewport vp;
    vp.Setup(nullptr, nullptr, nullptr, 1.5707964f);
    vp.position[0] = 0;
    vp.position[1] = 300;
    vp.position[2] = 0;
    vp.pitch = 0.10821041f;  // the chase camera's pitch
    vp.heading = 0;
    vp.UpdateView();
    // The point the camera looks at projects to the centre.
    float d = 1000.0f;
    const float seen[3] = {0, 300 - d * std::sin(0.10821041f), d * std::cos(0.10821041f)};
    int x, y;
    float depth;
    vp.Project(seen, &x, &y, &depth);
    EXPECT_NEAR(x, 320, 1);
    EXPECT_NEAR(y, 239, 1);
    EXPECT_NEAR(depth * 8900.0f, 1000.0f, 0.1f);
    const float behind[3] = {0, 300, -500};
    vp.Project(behind, &x, &y, &depth);
    EXPECT_LT(depth, 0.0f);
}

TEST(ViewportProjection, SaturatesInsteadOfDividingByZero) {
    KViewport vp;
    vp.Setup(nullptr, nullptr, nullptr, 1.5707964f);
    LevelCamera(vp);
    const float points[][3] = {
        {512, 50, 512},           // the camera itself: Z = 0
        {600, 80, 512},           // on the camera plane
        {NAN, 0, 0},
        {INFINITY, 0, 1000},
        {1e38f, 1e38f, 1e38f},
    };
    for (const auto& p : points) {
        int x = 1, y = 1;
        float depth = 1;
        vp.Project(p, &x, &y, &depth);
        EXPECT_TRUE(std::isfinite(depth));
        EXPECT_LE(std::abs(static_cast<long long>(x)), 1000000000LL);
        EXPECT_LE(std::abs(static_cast<long long>(y)), 1000000480LL);
    }
    // A camera with NaN angles still gives numbers.
    vp.heading = NAN;
    vp.UpdateView();
    const float p[3] = {0, 0, 0};
    int x, y;
    float depth;
    vp.Project(p, &x, &y, &depth);
    EXPECT_TRUE(std::isfinite(depth));
    EXPECT_TRUE(std::isfinite(vp.MeasureWidth(p) / vp.referenceWidth));
}

// The geometry pass projects its vertices four at a time: every field of
// every vertex must be what the one-vertex form gives, bit for bit, for
// points everywhere around a camera (behind, beyond the far plane, past each
// screen edge, on the camera plane, NaN and infinite), and for a count that
// leaves a remainder.
TEST(ViewportProjection, VerticesInBatchesAsOneAtATime) {
    KViewport vp;
    vp.Setup(nullptr, nullptr, nullptr, 1.5707964f);
    vp.position[0] = -600.0f;
    vp.position[1] = 300.0f;
    vp.position[2] = -1200.0f;
    vp.heading = 0.7f;
    vp.pitch = 0.10821041f;
    vp.UpdateView();
    std::vector<std::array<float, 3>> points = {
        {-600, 300, -1200}, {-500, 300, -1100}, {NAN, 0, 0}, {0, NAN, 0}, {INFINITY, 0, 1000},
        {0, -INFINITY, 1000}, {1e38f, 1e38f, 1e38f}, {-1e38f, 0, 1e38f}, {0, 0, 20000}, {0, 0, -20000},
    };
    u32 seed = 7;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1 << 24);
    };
    for (int i = 0; i < 1000; ++i) points.push_back({(next() - 0.5f) * 30000.0f, (next() - 0.5f) * 8000.0f, (next() - 0.5f) * 30000.0f});
    points.resize(points.size() / 4 * 4 + 3);
    const int n = static_cast<int>(points.size());
    std::vector<KProjectedVertex> batch(n), one(n);
    vp.ProjectVertices(reinterpret_cast<const float(*)[3]>(points.data()), n, batch.data());
    auto bits = [](float f) {
        u32 b;
        std::memcpy(&b, &f, sizeof b);
        return b;
    };
    int clipped[64] = {};
    for (int i = 0; i < n; ++i) {
        vp.ProjectVertex(points[i].data(), one[i]);
        const KProjectedVertex &a = batch[i], &b = one[i];
        const float fa[] = {a.x, a.y, a.depth, a.invZ, a.u, a.v, a.s, a.t, a.X, a.Y, a.Z};
        const float fb[] = {b.x, b.y, b.depth, b.invZ, b.u, b.v, b.s, b.t, b.X, b.Y, b.Z};
        for (int f = 0; f < 11; ++f) ASSERT_EQ(bits(fa[f]), bits(fb[f])) << "vertex " << i << " field " << f;
        ASSERT_EQ(a.colour, b.colour) << "vertex " << i;
        ASSERT_EQ(a.clip, b.clip) << "vertex " << i;
        ++clipped[b.clip & 63];
    }
    // Every outcome of the classification is among the cases.
    for (u8 c : {0, 1, 2, 4, 8, 16, 32}) EXPECT_GT(clipped[c], 0) << "clip " << int(c);
}

TEST(ViewportProjection, ReferenceWidthMakesScaleOneAt380Ahead) {
    for (float heading : {0.0f, 1.0f, 4.0f}) {
        KViewport vp;
        vp.heading = heading;
        vp.pitch = 0.0f;
        vp.Setup(nullptr, nullptr, nullptr, 1.5707964f);
        // 200 units at 380 ahead: 200 / 380 * 320 pixels, give or take the truncation.
        EXPECT_NEAR(vp.referenceWidth, 168.0f, 1.5f) << heading;
        const float ahead[3] = {512 + std::sin(heading) * 380.0f, 0, 512 + std::cos(heading) * 380.0f};
        EXPECT_FLOAT_EQ(vp.MeasureWidth(ahead) / vp.referenceWidth, 1.0f);
        const float twice[3] = {512 + std::sin(heading) * 760.0f, 0, 512 + std::cos(heading) * 760.0f};
        EXPECT_NEAR(vp.MeasureWidth(twice) / vp.referenceWidth, 0.5f, 0.02f);
    }
    // The default camera (pitch 170) measures its own reference.
    KViewport def;
    def.Setup(nullptr, nullptr, nullptr, 1.5707964f);
    EXPECT_GT(def.referenceWidth, 0.0f);
}

TEST(ViewportQueue, SortsFarToNearAndKeepsOneFrame) {
    KViewport vp;
    vp.SortDrawQueue();
    EXPECT_EQ(vp.QueueCount(), 0);

    auto push = [&vp](float depth, int frame) {
        KDrawItem item;
        item.depth = depth;
        item.frame = frame;
        std::memset(item.animation, 'a', sizeof item.animation);  // unterminated: cut to 31
        vp.PushDrawItem(&item);
    };
    push(0.2f, 1);
    push(0.8f, 2);
    push(0.5f, 3);
    push(0.5f, 4);
    push(NAN, 5);
    vp.SortDrawQueue();
    ASSERT_EQ(vp.QueueCount(), 5);
    const int order[] = {2, 3, 4, 1, 5};  // equal depths keep their order
    for (int i = 0; i < 5; ++i) EXPECT_EQ(vp.QueueItem(i).frame, order[i]) << i;
    EXPECT_EQ(std::strlen(vp.QueueItem(0).animation), 31u);

    vp.ClearDrawQueue();
    for (int i = 0; i < KViewport::kQueueSize + 5; ++i) push(static_cast<float>(i), i);
    EXPECT_EQ(vp.QueueCount(), KViewport::kQueueSize);
    vp.SortDrawQueue();
    EXPECT_EQ(vp.QueueItem(0).frame, KViewport::kQueueSize - 1);
}

}  // namespace
