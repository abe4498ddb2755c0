// The ground filler against a plain reference: the filler batches its
// perspective divisions and texel addresses for speed, in each of its forms
// (portable, AVX2 and AVX-512 VBMI: every one the processor has), and must still write
// exactly the pixels of the straightforward form below, which evaluates every
// run end and every texel one at a time. Compared on the polygons the
// viewport's clipper makes of the track mesh for a table of cameras, and on
// random polygons that reach past every bound; every form also in two bands
// of rows split at a moving row, and the viewport's pass shared with its
// second thread against the pass alone, as the race draws it.
#include "engine/graphics/KGroundFill.h"
#include "engine/graphics/KViewport.h"

#include "tests/fixtures/VikWrite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {
namespace reference {

constexpr int kMaxPolygon = 64;
constexpr int kRun = 16;
constexpr float kTexMax = static_cast<float>(kGroundTextureSize - 1);
// Projected x is kept well inside what 16.16 fixed point holds; everything
// beyond it is off the image anyway.
constexpr float kMaxX = 8192.0f;
constexpr float kBias = 1.0f / 64.0f;

float Clamp(float v, float lo, float hi) { return v > lo ? (v < hi ? v : hi) : lo; }  // NaN -> lo

// One side of the polygon, walked row by row. x steps in 16.16 fixed point;
// u', v' and w are evaluated from the edge's start for each row rather than
// accumulated, so they keep their precision down a long edge.
struct Edge {
    int at = 0;    // index of the vertex the edge starts from
    int step = 0;  // +1 or -1 through the list
    int rows = 0;  // rows left on the current edge
    int done = 0;  // rows walked on the current edge
    int64_t x = 0, dx = 0;
    float u0 = 0, v0 = 0, w0 = 0, du = 0, dv = 0, dw = 0;

    float U() const { return u0 + du * static_cast<float>(done); }
    float V() const { return v0 + dv * static_cast<float>(done); }
    float W() const { return w0 + dw * static_cast<float>(done); }
    void Advance(int n) {
        x += dx * n;
        done += n;
        rows -= n;
    }
};

struct Prepared {
    float x, y, u, v, w;
    int row;
};

// Sets up the next edge of a side that has rows; false when the side has no
// edge left (edgesLeft counts what both sides may still take).
bool NextEdge(Edge& e, const Prepared* p, int n, int& edgesLeft) {
    while (edgesLeft > 0) {
        --edgesLeft;
        int from = e.at;
        int to = (from + e.step + n) % n;
        e.at = to;
        int h = p[to].row - p[from].row;
        if (h <= 0) continue;
        const Prepared& a = p[from];
        const Prepared& b = p[to];
        float inv = 1.0f / static_cast<float>(h);
        e.rows = h;
        e.done = 0;
        e.x = static_cast<int64_t>(a.x * 65536.0f) + 32768;
        e.dx = static_cast<int64_t>((b.x - a.x) * inv * 65536.0f);
        e.u0 = a.u;
        e.v0 = a.v;
        e.w0 = a.w;
        e.du = (b.u - a.u) * inv;
        e.dv = (b.v - a.v) * inv;
        e.dw = (b.w - a.w) * inv;
        return true;
    }
    return false;
}

void Span(const KGroundTarget& target, int row, const Edge* l, const Edge* r) {
    int xl = static_cast<int>(l->x >> 16);
    int xr = static_cast<int>(r->x >> 16);
    if (xl > xr) {
        const Edge* t = l;
        l = r;
        r = t;
        int ti = xl;
        xl = xr;
        xr = ti;
    }
    int width = xr - xl;
    const float lu = l->U(), lv = l->V(), lw = l->W();
    float du = 0, dv = 0, dw = 0;
    if (width > 0) {
        float inv = 1.0f / static_cast<float>(width);
        du = (r->U() - lu) * inv;
        dv = (r->V() - lv) * inv;
        dw = (r->W() - lw) * inv;
    }
    int start = xl < 0 ? 0 : xl;
    int end = xr > kGroundWidth - 1 ? kGroundWidth - 1 : xr;
    if (start > end) return;
    // Run ends are evaluated from the span's left end, not accumulated, so
    // a long span keeps its precision to its right end.
    u8* out = target.image + static_cast<std::size_t>(row) * kGroundWidth;
    const u8* tex = target.texture;
    auto texel = [&](int x, float& tu, float& tv) {
        float k = static_cast<float>(x - xl);
        float ww = lw + dw * k;
        float inv = ww > 1e-6f ? 1.0f / ww : 1e6f;
        // The bias keeps an edge coordinate of exactly 0 or 1 on its texel
        // when u' / w comes out a rounding step short.
        tu = Clamp((lu + du * k) * inv + kBias, 0.0f, kTexMax);
        tv = Clamp((lv + dv * k) * inv + kBias, 0.0f, kTexMax);
    };
    float u0, v0;
    texel(start, u0, v0);
    for (int x = start; x <= end;) {
        int len = end - x + 1;
        if (len > kRun) len = kRun;
        float fl = static_cast<float>(len);
        float u1, v1;
        texel(x + len, u1, v1);
        // Both coordinates stay within 0 .. 2047 in 16.16 fixed point, so the
        // steps wrap nowhere and the texel address fits 22 bits.
        u32 uf = static_cast<u32>(u0 * 65536.0f);
        u32 vf = static_cast<u32>(v0 * 65536.0f);
        const u32 duf = static_cast<u32>(static_cast<int32_t>((u1 - u0) * 65536.0f / fl));
        const u32 dvf = static_cast<u32>(static_cast<int32_t>((v1 - v0) * 65536.0f / fl));
        u8* o = out + x;
        for (int i = 0; i < len; ++i) {
            o[i] = tex[((vf >> 16) << 11) + (uf >> 16)];
            uf += duf;
            vf += dvf;
        }
        x += len;
        u0 = u1;
        v0 = v1;
    }
}

void ReferenceFill(const KGroundTarget& target, KProjectedVertex* const* polygon) {
    if (!target.image || !target.texture || !polygon) return;
    int n = 0;
    while (n < kMaxPolygon && polygon[n]) ++n;
    if (n < 3) return;

    float maxInvZ = 0.0f;
    for (int i = 0; i < n; ++i) {
        const KProjectedVertex& p = *polygon[i];
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.invZ)) return;
        if (p.invZ > maxInvZ) maxInvZ = p.invZ;
    }
    if (!(maxInvZ > 0.0f)) return;
    float k = 65536.0f / maxInvZ;

    Prepared p[kMaxPolygon];
    int top = 0;
    for (int i = 0; i < n; ++i) {
        const KProjectedVertex& s = *polygon[i];
        float w = s.invZ > 0.0f ? s.invZ * k : 0.0f;
        p[i].x = Clamp(s.x, -kMaxX, kMaxX);
        p[i].y = Clamp(s.y, -kMaxX, kMaxX);
        p[i].row = static_cast<int>(p[i].y);
        p[i].w = w;
        p[i].u = Clamp(s.u, 0.0f, 1.0f) * kTexMax * w;
        p[i].v = Clamp(s.v, 0.0f, 1.0f) * kTexMax * w;
        if (p[i].y < p[top].y) top = i;
    }

    Edge left, right;
    left.at = right.at = top;
    left.step = -1;
    right.step = 1;
    int edgesLeft = n;
    if (!NextEdge(left, p, n, edgesLeft) || !NextEdge(right, p, n, edgesLeft)) return;
    int row = p[top].row;
    for (;;) {
        if (left.rows == 0 && !NextEdge(left, p, n, edgesLeft)) break;
        if (right.rows == 0 && !NextEdge(right, p, n, edgesLeft)) break;
        if (row >= kGroundHeight) break;
        if (row < 0) {
            int skip = -row;
            if (skip > left.rows) skip = left.rows;
            if (skip > right.rows) skip = right.rows;
            left.Advance(skip);
            right.Advance(skip);
            row += skip;
            continue;
        }
        Span(target, row, &left, &right);
        left.Advance(1);
        right.Advance(1);
        ++row;
    }
}


}  // namespace reference

constexpr u8 kUnwritten = 0xEE;
// Rows past the ground image are kept, so that a stray write shows.
constexpr std::size_t kImageBytes = static_cast<std::size_t>(kGroundWidth) * 480;

// Every texel differs from its neighbours in both directions, so that an
// address one column or one row off changes the pixel.
std::vector<u8> Texture() {
    std::vector<u8> t(static_cast<std::size_t>(kGroundTextureSize) * kGroundTextureSize);
    for (int r = 0; r < kGroundTextureSize; ++r)
        for (int c = 0; c < kGroundTextureSize; ++c)
            t[static_cast<std::size_t>(r) * kGroundTextureSize + c] =
                static_cast<u8>(c * 31 + r * 17 + ((c ^ r) >> 3));
    return t;
}

class GroundFillEquivalence : public ::testing::Test {
protected:
    void SetUp() override {
        texture = Texture();
        Reset();
    }
    // The fills of one polygon, by the reference and by every form of the
    // filler this processor has; false (with the first differing pixel
    // reported) when an image differs from the reference's.
    bool Both(KProjectedVertex* const* poly, const char* what) {
        reference::ReferenceFill({slow.data(), texture.data()}, poly);
        bool same = true;
        for (int f = 0; f < kForms; ++f) {
            std::vector<u8>& fast = forms[f];
            const GroundFillPath path = static_cast<GroundFillPath>(f);
            if (!FillGroundPolygonOn(path, {fast.data(), texture.data()}, poly)) continue;
            // The same polygon in two bands of rows, split at a row that
            // moves from polygon to polygon, as two threads fill it.
            split = (split + 37) % (kGroundHeight + 1);
            KGroundTarget below{banded[f].data(), texture.data()}, above = below;
            below.rowEnd = split;
            above.rowBegin = split;
            FillGroundPolygonOn(path, below, poly);
            FillGroundPolygonOn(path, above, poly);
            for (const std::vector<u8>* image : {&fast, &banded[f]}) {
                if (std::memcmp(image->data(), slow.data(), kImageBytes) == 0) continue;
                std::size_t i = 0;
                while ((*image)[i] == slow[i]) ++i;
                ADD_FAILURE() << what << " (" << GroundFillPathName(path) << (image == &fast ? "" : ", in two bands")
                              << "): row " << i / kGroundWidth << " column " << i % kGroundWidth << ": "
                              << int((*image)[i]) << " instead of " << int(slow[i]);
                same = false;
            }
        }
        return same;
    }
    void Reset() {
        slow.assign(kImageBytes, kUnwritten);
        for (auto& f : forms) f.assign(kImageBytes, kUnwritten);
        for (auto& f : banded) f.assign(kImageBytes, kUnwritten);
    }
    static constexpr int kForms = kGroundFillPaths;
    std::vector<u8> texture, slow, forms[kForms], banded[kForms];
    int split = 0;
};

struct Camera {
    float x, y, z, heading, pitch;
    const char* what;
};

// The chase camera's height and pitch unless a case says otherwise.
const Camera kCameras[] = {
    {-600.0f, 300.0f, -1520.0f, 0.0f, 0.10821041f, "chase along +z"},
    {-1020.0f, 300.0f, -1200.0f, 1.5707964f, 0.10821041f, "chase along +x (the benchmark's)"},
    {-600.0f, 300.0f, -1200.0f, 0.7f, 0.10821041f, "chase at 0.7"},
    {-600.0f, 300.0f, -1200.0f, 2.5f, 0.10821041f, "chase at 2.5"},
    {-600.0f, 300.0f, -1200.0f, 3.1415927f, 0.10821041f, "chase along -z"},
    {-600.0f, 300.0f, -1200.0f, 4.0f, 0.10821041f, "chase at 4.0"},
    {2000.0f, 300.0f, 3000.0f, 5.5f, 0.10821041f, "chase at 5.5"},
    // Low over the ground: most triangles cross the near plane.
    {0.0f, 20.0f, 0.0f, 0.3f, 0.02f, "low, near-plane cuts"},
    {0.0f, 101.0f, 0.0f, 1.0f, 0.9f, "looking down at the near distance"},
    {0.0f, 1500.0f, 0.0f, 0.2f, 1.5f, "high, straight down"},
    // At the mesh's edges, where u and v reach exactly 0 and 1.
    {15200.0f, 300.0f, 15200.0f, 3.93f, 0.10821041f, "corner u = 1, v = 0"},
    {-15200.0f, 300.0f, -15200.0f, 0.785f, 0.10821041f, "corner u = 0, v = 1"},
    {-15000.0f, 400.0f, 0.0f, 4.712389f, 0.3f, "left edge u = 0"},
    {15000.0f, 400.0f, 0.0f, 1.5707964f, 0.3f, "right edge u = 1"},
    {0.0f, 400.0f, 16500.0f, 3.1415927f, 0.2f, "outside the mesh looking in"},
    // Under the ground every triangle is turned away.
    {0.0f, -300.0f, 0.0f, 0.5f, -0.10821041f, "under the ground"},
};

TEST_F(GroundFillEquivalence, TrackMeshFromEveryCamera) {
    fixtures::VikMap track;
    track.GroundMesh(32);
    std::vector<u8> whole(kImageBytes);
    std::vector<std::vector<u8>> shared;
    KViewport vp;
    vp.Setup(nullptr, nullptr, nullptr, 1.5707964f);
    const int n = static_cast<int>(track.vertices.size());
    std::vector<KProjectedVertex> projected(static_cast<std::size_t>(n));
    for (const Camera& cam : kCameras) {
        SCOPED_TRACE(cam.what);
        vp.position[0] = cam.x;
        vp.position[1] = cam.y;
        vp.position[2] = cam.z;
        vp.heading = cam.heading;
        vp.pitch = cam.pitch;
        vp.UpdateView();
        // The geometry pass itself, for the check that the polygons below
        // are the ones it fills.
        // Shared with a second thread (three frames, the rows between the
        // threads moving from frame to frame) and by one thread alone, the
        // pass fills the same image.
        for (bool share : {true, true, true, false}) {
            whole.assign(kImageBytes, kUnwritten);
            vp.ground = {whole.data(), texture.data()};
            vp.ShareGroundFill(share);
            vp.DrawGeometry(reinterpret_cast<const float(*)[3]>(track.vertices.data()), n, track.indices.data(),
                            static_cast<int>(track.indices.size()),
                            reinterpret_cast<const float(*)[2]>(track.uvs.data()), track.uvIndices.data(),
                            static_cast<int>(track.uvs.size()), KViewport::kFill);
            if (share) shared.push_back(whole);
        }
        for (const std::vector<u8>& image : shared) EXPECT_TRUE(image == whole) << "a shared fill differs";
        shared.clear();
        // The pass again, one polygon at a time; a second time without the
        // back-face test, so that turned-away polygons reach the filler too.
        for (u32 mode : {0u, static_cast<u32>(KViewport::kNoBackFace)}) {
            Reset();
            int filled = 0;
            bool same = true;
            for (std::size_t t = 0; same && t + 2 < track.indices.size(); t += 3) {
                KProjectedVertex* tri[4] = {};
                for (int k = 0; k < 3; ++k) {
                    KProjectedVertex& p = projected[track.indices[t + k]];
                    const auto& v = track.vertices[track.indices[t + k]];
                    float o[4];
                    for (int j = 0; j < 4; ++j)
                        o[j] = v[0] * vp.projection[j] + v[1] * vp.projection[4 + j] + v[2] * vp.projection[8 + j] +
                               vp.projection[12 + j];
                    p = KProjectedVertex{};
                    p.X = o[0] / o[3];
                    p.Y = o[1] / o[3];
                    p.Z = o[2] / o[3];
                    vp.ClassifyVertex(p);
                    p.u = track.uvs[track.uvIndices[t + k]][0];
                    p.v = track.uvs[track.uvIndices[t + k]][1];
                    tri[k] = &p;
                }
                KProjectedVertex** poly = vp.ClipPolygon(tri, vp.geometryMode | mode, 3);
                if (!poly) continue;
                ++filled;
                same = Both(poly, cam.what);
            }
            if (mode == 0) {
                EXPECT_TRUE(whole == slow) << "the polygons differ from the geometry pass's";
                if (cam.y > 0.0f) EXPECT_GT(filled, 0);
                else EXPECT_EQ(filled, 0);
            } else {
                EXPECT_GT(filled, 0);
            }
        }
    }
}

TEST_F(GroundFillEquivalence, RandomPolygonsPastEveryBound) {
    // A fixed linear congruential sequence: the same polygons on every run.
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f;  // 0 <= r < 1
    };
    auto pick = [&next](float lo, float hi) { return lo + (hi - lo) * next(); };
    KProjectedVertex store[8];
    for (int round = 0; round < 3000; ++round) {
        const int n = 3 + static_cast<int>(next() * 6.0f);
        // Mostly on the image, sometimes far past it on any side.
        const float reach = round % 4 == 0 ? 9000.0f : 120.0f;
        KProjectedVertex* poly[9] = {};
        for (int i = 0; i < n; ++i) {
            KProjectedVertex& p = store[i];
            p = KProjectedVertex{};
            p.x = pick(-reach, 640.0f + reach);
            p.y = pick(-reach, 258.0f + reach);
            p.invZ = pick(0.0001f, 0.01f);
            p.u = pick(-0.05f, 1.05f);
            p.v = pick(-0.05f, 1.05f);
            // Texture edges exactly, whole rows and columns, the image's last
            // column and row.
            switch (static_cast<int>(next() * 12.0f)) {
            case 0: p.u = 0.0f; break;
            case 1: p.u = 1.0f; break;
            case 2: p.v = 0.0f; break;
            case 3: p.v = 1.0f; break;
            case 4: p.x = std::floor(p.x); p.y = std::floor(p.y); break;
            case 5: p.x = 639.0f; break;
            case 6: p.x = 640.0f; p.y = 257.0f; break;
            case 7: p.invZ = store[0].invZ; break;
            default: break;
            }
            poly[i] = &p;
        }
        if (!Both(poly, "random polygon")) break;
        if (round % 100 == 99) Reset();
    }
    // Degenerate lists draw the same (nothing, or a line): collapsed
    // vertices, a sliver one row high, non-finite input.
    KProjectedVertex a, b, c;
    a.x = 10.0f; a.y = 10.0f; a.invZ = 0.01f;
    b = a;
    c = a;
    KProjectedVertex* same[4] = {&a, &b, &c, nullptr};
    EXPECT_TRUE(Both(same, "collapsed"));
    b.x = 600.0f;
    c.x = 300.0f;
    c.y = 10.5f;
    EXPECT_TRUE(Both(same, "sliver"));
    c.y = NAN;
    EXPECT_TRUE(Both(same, "non-finite"));
    c.y = 200.0f;
    c.invZ = 0.0f;
    a.invZ = b.invZ = 0.0f;
    EXPECT_TRUE(Both(same, "no depth"));
}

// The forms this processor has are the ones the cases above ran (each named
// in the test's output), and the fill takes one of them.
TEST(GroundFillForms, TheChosenFormIsOneThisProcessorHas) {
    std::string ran;
    for (int f = 0; f < kGroundFillPaths; ++f)
        if (GroundFillPathAvailable(static_cast<GroundFillPath>(f)))
            ran += std::string(ran.empty() ? "" : ", ") + GroundFillPathName(static_cast<GroundFillPath>(f));
    ::testing::Test::RecordProperty("forms", ran);
    std::printf("ground fill forms of this processor: %s; chosen: %s\n", ran.c_str(),
                GroundFillPathName(ChosenGroundFillPath()));
    EXPECT_TRUE(GroundFillPathAvailable(GroundFillPath::Portable));
    EXPECT_TRUE(GroundFillPathAvailable(ChosenGroundFillPath()));
    const GroundFillPath before = ChosenGroundFillPath();
    for (int f = 0; f < kGroundFillPaths; ++f) {
        const GroundFillPath path = static_cast<GroundFillPath>(f);
        EXPECT_EQ(SetGroundFillPath(path), GroundFillPathAvailable(path));
        EXPECT_TRUE(GroundFillPathAvailable(ChosenGroundFillPath()));
    }
    SetGroundFillPath(before);
}

}  // namespace
