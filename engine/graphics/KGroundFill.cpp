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

// Four lanes of the span arithmetic. Every lane does exactly what the scalar
// form would (IEEE single precision, no contraction), so batching the run
// ends changes no result; it only lets the divisions overlap.
typedef float F4 __attribute__((vector_size(16)));
typedef int32_t I4 __attribute__((vector_size(16)));
typedef u32 U4 __attribute__((vector_size(16)));

F4 Splat(float v) { return F4{v, v, v, v}; }
I4 Splat(int32_t v) { return I4{v, v, v, v}; }
F4 Select(I4 mask, F4 a, F4 b) {
    return reinterpret_cast<F4>((reinterpret_cast<I4>(a) & mask) | (reinterpret_cast<I4>(b) & ~mask));
}
I4 Min(I4 a, I4 b) {
    I4 m = a < b;
    return (a & m) | (b & ~m);
}
I4 Max(I4 a, I4 b) {
    I4 m = a > b;
    return (a & m) | (b & ~m);
}
// Clamp() lane by lane, NaN to lo included.
F4 Clamp4(F4 v, float lo, float hi) {
    F4 upper = Select(v < Splat(hi), v, Splat(hi));
    return Select(v > Splat(lo), upper, Splat(lo));
}

constexpr int kMaxRuns = kGroundWidth / kRun;
// Run ends of one span, and their lanes rounded up to whole vectors.
constexpr int kMaxEnds = (kMaxRuns + 4) / 4 * 4 + 4;

void Span(u8* out, const u8* tex, const Edge* l, const Edge* r) {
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
    const int count = end - start + 1;
    const int runs = (count + kRun - 1) / kRun;

    // Texel coordinates at every run end: x = start + 16 i, the last one at
    // end + 1. They are evaluated from the span's left end, not accumulated,
    // so a long span keeps its precision to its right end. Lanes past the
    // last end repeat it, so every lane read below holds a real value.
    alignas(16) float eu[kMaxEnds], ev[kMaxEnds];
    const int ends = (runs + 3) / 4 * 4 + 1;
    const I4 lane = {0, 1, 2, 3};
    for (int i = 0; i < ends; i += 4) {
        I4 x = Min(Splat(start) + (Splat(i) + lane) * kRun, Splat(end + 1));
        F4 k = __builtin_convertvector(x - Splat(xl), F4);
        F4 ww = Splat(lw) + Splat(dw) * k;
        F4 inv = Select(ww > Splat(1e-6f), Splat(1.0f) / ww, Splat(1e6f));
        // The bias keeps an edge coordinate of exactly 0 or 1 on its texel
        // when u' / w comes out a rounding step short.
        F4 tu = Clamp4((Splat(lu) + Splat(du) * k) * inv + Splat(kBias), 0.0f, kTexMax);
        F4 tv = Clamp4((Splat(lv) + Splat(dv) * k) * inv + Splat(kBias), 0.0f, kTexMax);
        __builtin_memcpy(eu + i, &tu, sizeof tu);
        __builtin_memcpy(ev + i, &tv, sizeof tv);
    }
    // Each run in 16.16 fixed point: its start and its step. Both coordinates
    // stay within 0 .. 2047, so the values convert as signed and unsigned
    // alike, the steps wrap nowhere and the texel address fits 22 bits.
    alignas(16) u32 uf[kMaxEnds], vf[kMaxEnds], duf[kMaxEnds], dvf[kMaxEnds];
    for (int i = 0; i < runs; i += 4) {
        F4 u0, u1, v0, v1;
        __builtin_memcpy(&u0, eu + i, sizeof u0);
        __builtin_memcpy(&u1, eu + i + 1, sizeof u1);
        __builtin_memcpy(&v0, ev + i, sizeof v0);
        __builtin_memcpy(&v1, ev + i + 1, sizeof v1);
        // Lanes past the last run get length 1 and values that are never used.
        I4 len = Max(Min(Splat(count) - (Splat(i) + lane) * kRun, Splat(kRun)), Splat(1));
        F4 fl = __builtin_convertvector(len, F4);
        U4 a = reinterpret_cast<U4>(__builtin_convertvector(u0 * Splat(65536.0f), I4));
        U4 b = reinterpret_cast<U4>(__builtin_convertvector(v0 * Splat(65536.0f), I4));
        U4 da = reinterpret_cast<U4>(__builtin_convertvector((u1 - u0) * Splat(65536.0f) / fl, I4));
        U4 db = reinterpret_cast<U4>(__builtin_convertvector((v1 - v0) * Splat(65536.0f) / fl, I4));
        __builtin_memcpy(uf + i, &a, sizeof a);
        __builtin_memcpy(vf + i, &b, sizeof b);
        __builtin_memcpy(duf + i, &da, sizeof da);
        __builtin_memcpy(dvf + i, &db, sizeof db);
    }

    u8* o = out + start;
    for (int i = 0; i < runs; ++i, o += kRun) {
        // Texel addresses of the run, four at a time: u + j du wraps the same
        // way as u accumulated j times.
        const u32 su = duf[i], sv = dvf[i];
        U4 uu = U4{uf[i], uf[i] + su, uf[i] + 2 * su, uf[i] + 3 * su};
        U4 vv = U4{vf[i], vf[i] + sv, vf[i] + 2 * sv, vf[i] + 3 * sv};
        const U4 su4 = U4{4 * su, 4 * su, 4 * su, 4 * su}, sv4 = U4{4 * sv, 4 * sv, 4 * sv, 4 * sv};
        alignas(16) u32 at[kRun];
        for (int q = 0; q < kRun; q += 4) {
            U4 a = ((vv >> 16) << 11) + (uu >> 16);
            __builtin_memcpy(at + q, &a, sizeof a);
            uu += su4;
            vv += sv4;
        }
        if (i + 1 < runs) {
            for (int j = 0; j < kRun; ++j) o[j] = tex[at[j]];
        } else {
            const int len = count - i * kRun;
            for (int j = 0; j < len; ++j) o[j] = tex[at[j]];
        }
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
        Span(target.image + static_cast<std::size_t>(row) * kGroundWidth, target.texture, &left, &right);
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
