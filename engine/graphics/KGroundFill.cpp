#include "engine/graphics/KGroundFill.h"

#include <cmath>
#include <cstdint>

namespace {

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

}  // namespace

void FillGroundPolygon(const KGroundTarget& target, KProjectedVertex* const* polygon) {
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

void DrawGroundLine(const KGroundTarget& target, float x1, float y1, float x2, float y2) {
    if (!target.image) return;
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return;
    auto plot = [&](float x, float y) {
        if (!(x >= 0.0f && x < static_cast<float>(kGroundWidth) && y >= 0.0f && y < static_cast<float>(kGroundHeight)))
            return;
        target.image[static_cast<std::size_t>(y) * kGroundWidth + static_cast<std::size_t>(x)] = 255;
    };
    // Steps along the longer axis from its smaller end (the larger end
    // excluded); steps before the image starts are skipped, not walked.
    auto walk = [&](float a1, float b1, float a2, float b2, bool alongY) {
        if (a1 > a2) {
            float t = a1; a1 = a2; a2 = t;
            t = b1; b1 = b2; b2 = t;
        }
        float slope = (b2 - b1) / (a2 - a1 + 1.0f);
        const double limit = alongY ? kGroundHeight : kGroundWidth;
        // Whole steps i with a1 + i inside 0 .. limit and before a2; at most
        // one image width of them, whatever the ends.
        double first = a1 < 0.0f ? std::ceil(-static_cast<double>(a1)) : 0.0;
        double last = std::fmin(static_cast<double>(a2), limit) - static_cast<double>(a1);
        if (!(first < last)) return;
        int count = static_cast<int>(std::fmin(std::ceil(last - first), limit + 1.0));
        for (int k = 0; k < count; ++k) {
            float i = static_cast<float>(first + k);
            float a = a1 + i;
            if (!(a < a2)) break;
            float b = b1 + i * slope;
            if (alongY) plot(b, a);
            else plot(a, b);
        }
    };
    if (std::fabs(x2 - x1) < std::fabs(y2 - y1)) walk(y1, x1, y2, x2, true);
    else walk(x1, y1, x2, y2, false);
}
