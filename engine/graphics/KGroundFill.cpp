#include "engine/graphics/KGroundFill.h"

#include "platform/FormChoice.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#define PD_GROUND_AVX2 1
#endif

namespace {

constexpr int kMaxPolygon = 64;
constexpr int kRun = 16;
constexpr float kTexMax = static_cast<float>(kGroundTextureSize - 1);
// Projected x is kept well inside what 16.16 fixed point holds; everything
// beyond it is off the image anyway.
constexpr float kMaxX = 8192.0f;
constexpr float kBias = 1.0f / 64.0f;
constexpr u32 kLastTexel = static_cast<u32>(kGroundTextureSize) * kGroundTextureSize - 1;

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
inline __attribute__((always_inline)) bool NextEdge(Edge& e, const Prepared* p, int n, int& edgesLeft) {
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

// Lanes of the span arithmetic: four in the portable form, eight in the AVX2
// one, sixteen in the AVX-512 one. Every lane does exactly what the scalar form would (IEEE single
// precision, no contraction), so batching the run ends changes no result; it
// only lets the divisions overlap.
// (The helpers are inlined and local, so the note that 32-byte vectors pass
// differently with and without AVX does not concern them.)
#pragma GCC diagnostic ignored "-Wpsabi"
template <int N>
struct VectorTypes;
template <>
struct VectorTypes<4> {
    typedef float F __attribute__((vector_size(16)));
    typedef int32_t I __attribute__((vector_size(16)));
    typedef u32 U __attribute__((vector_size(16)));
};
template <>
struct VectorTypes<8> {
    typedef float F __attribute__((vector_size(32)));
    typedef int32_t I __attribute__((vector_size(32)));
    typedef u32 U __attribute__((vector_size(32)));
};
template <>
struct VectorTypes<16> {
    typedef float F __attribute__((vector_size(64)));
    typedef int32_t I __attribute__((vector_size(64)));
    typedef u32 U __attribute__((vector_size(64)));
};

template <int N>
struct Lanes {
    using F = typename VectorTypes<N>::F;
    using I = typename VectorTypes<N>::I;
    using U = typename VectorTypes<N>::U;

    static inline __attribute__((always_inline)) F Splat(float v) {
        F r;
        for (int i = 0; i < N; ++i) r[i] = v;
        return r;
    }
    static inline __attribute__((always_inline)) I Splat(int32_t v) {
        I r;
        for (int i = 0; i < N; ++i) r[i] = v;
        return r;
    }
    static inline __attribute__((always_inline)) I Index() {
        I r;
        for (int i = 0; i < N; ++i) r[i] = i;
        return r;
    }
    static inline __attribute__((always_inline)) I Min(I a, I b) { return a < b ? a : b; }
    static inline __attribute__((always_inline)) I Max(I a, I b) { return a > b ? a : b; }
    // Lanes 1 .. N - 1 of a, then lane 0 of b.
    static inline __attribute__((always_inline)) F NextLanes(F a, F b) {
        if constexpr (N == 4) return __builtin_shufflevector(a, b, 1, 2, 3, 4);
        else if constexpr (N == 8) return __builtin_shufflevector(a, b, 1, 2, 3, 4, 5, 6, 7, 8);
        else return __builtin_shufflevector(a, b, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    }
    // Clamp() lane by lane: the upper bound first, so that NaN ends on lo.
    static inline __attribute__((always_inline)) F Clamp(F v, F lo, F hi) {
        F upper = hi < v ? hi : v;
        return upper > lo ? upper : lo;
    }
};

constexpr int kMaxRuns = (kGroundWidth + kRun - 1) / kRun;
// Run ends of a span (one more than its runs) in whole vectors of up to 16.
constexpr int kMaxEnds = (kMaxRuns + 16) / 16 * 16;

// One row of a polygon, ready to draw: the columns start .. start + count - 1
// in runs of 16 pixels (the last one shorter), each with its texel position
// and step in 16.16 fixed point.
struct SpanRuns {
    int start = 0, count = 0, runs = 0;
    // The texel coordinates at the run ends (PrepareEnds), and a copy of
    // the last vector of them after it, where the last run's far end is read.
    alignas(64) float tu[kMaxEnds + 16], tv[kMaxEnds + 16];
    alignas(64) u32 uf[kMaxEnds], vf[kMaxEnds], duf[kMaxEnds], dvf[kMaxEnds];
    // The VBMI form's windows (ClassifyWindows): the texture address of each
    // run's window, or kNoWindow where the run gathers its texels, and the
    // window's corner as column + 16 row.
    alignas(64) u32 window[kMaxEnds], corner[kMaxEnds];
};
constexpr u32 kNoWindow = 0xFFFFFFFFu;

// A span is set up in two passes, each made for a whole batch of rows before
// the next: the ends' coordinates (a division each, after the row's own),
// then the runs' steps (another division each). A row's set-up is a long
// chain of latencies; passes over many rows let the chains of different rows
// overlap, where one row's whole chain at a time kept the core waiting.

// The ends of one row between two edges; false when no pixel of the image is in it.
template <int N>
inline __attribute__((always_inline)) bool PrepareEnds(const Edge* l, const Edge* r, SpanRuns& s) {
    using L = Lanes<N>;
    using FV = typename L::F;
    using IV = typename L::I;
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
    const int start = xl < 0 ? 0 : xl;
    const int end = xr > kGroundWidth - 1 ? kGroundWidth - 1 : xr;
    if (start > end) return false;
    const int count = end - start + 1;
    const int runs = (count + kRun - 1) / kRun;
    s.start = start;
    s.count = count;
    s.runs = runs;

    // Texel coordinates at every run end: x = start + 16 i, the last one at
    // end + 1. They are evaluated from the span's left end, not accumulated,
    // so a long span keeps its precision to its right end. Lanes past the
    // last end repeat it, so every lane read later holds a real value.
    const int ends = (runs + N) / N * N;
    const IV lane = L::Index();
    const IV laneX = L::Splat(start) + lane * kRun, lastX = L::Splat(end + 1), leftX = L::Splat(xl);
    const FV vlu = L::Splat(lu), vlv = L::Splat(lv), vlw = L::Splat(lw), vdu = L::Splat(du), vdv = L::Splat(dv), vdw = L::Splat(dw);
    const FV minW = L::Splat(1e-6f), one = L::Splat(1.0f), bigInv = L::Splat(1e6f), bias = L::Splat(kBias);
    const FV lo = L::Splat(0.0f), hi = L::Splat(kTexMax);
    FV tu, tv;
    for (int i = 0; i < ends; i += N) {
        IV x = L::Min(laneX + L::Splat(i * kRun), lastX);
        FV k = __builtin_convertvector(x - leftX, FV);
        FV ww = vlw + vdw * k;
        FV inv = ww > minW ? one / ww : bigInv;
        // The bias keeps an edge coordinate of exactly 0 or 1 on its texel
        // when u' / w comes out a rounding step short.
        tu = L::Clamp((vlu + vdu * k) * inv + bias, lo, hi);
        tv = L::Clamp((vlv + vdv * k) * inv + bias, lo, hi);
        __builtin_memcpy(s.tu + i, &tu, sizeof tu);
        __builtin_memcpy(s.tv + i, &tv, sizeof tv);
    }
    __builtin_memcpy(s.tu + ends, &tu, sizeof tu);
    __builtin_memcpy(s.tv + ends, &tv, sizeof tv);
    return true;
}

// Each run of a row in 16.16 fixed point: its start and its step. Both
// coordinates stay within 0 .. 2047, so the values convert as signed and
// unsigned alike, the steps wrap nowhere and the texel address fits 22 bits.
// A step is the run's difference over its length, 16 pixels but in the last
// run (a division by 16 gives what a multiplication by 1 / 16 would,
// exactly); a run's far end is the next end. Every value is stored a whole
// vector at a time: the pixels read what they need straight from those stores.
template <int N>
inline __attribute__((always_inline)) void PrepareRuns(SpanRuns& s) {
    using L = Lanes<N>;
    using FV = typename L::F;
    using IV = typename L::I;
    using UV = typename L::U;
    const IV lane = L::Index();
    const FV fixed = L::Splat(65536.0f);
    const int count = s.count, runs = s.runs;
    for (int i = 0; i < runs; i += N) {
        FV u0, v0, u1, v1;
        __builtin_memcpy(&u0, s.tu + i, sizeof u0);
        __builtin_memcpy(&v0, s.tv + i, sizeof v0);
        __builtin_memcpy(&u1, s.tu + i + 1, sizeof u1);
        __builtin_memcpy(&v1, s.tv + i + 1, sizeof v1);
        // Lanes past the last run take a length of 1; nothing reads them.
        const IV length = L::Max(L::Min(L::Splat(count) - (L::Splat(i) + lane) * kRun, L::Splat(kRun)), L::Splat(1));
        const FV fl = __builtin_convertvector(length, FV);
        UV a = reinterpret_cast<UV>(__builtin_convertvector(u0 * fixed, IV));
        UV b = reinterpret_cast<UV>(__builtin_convertvector(v0 * fixed, IV));
        UV da = reinterpret_cast<UV>(__builtin_convertvector((u1 - u0) * fixed / fl, IV));
        UV db = reinterpret_cast<UV>(__builtin_convertvector((v1 - v0) * fixed / fl, IV));
        __builtin_memcpy(s.uf + i, &a, sizeof a);
        __builtin_memcpy(s.vf + i, &b, sizeof b);
        __builtin_memcpy(s.duf + i, &da, sizeof da);
        __builtin_memcpy(s.dvf + i, &db, sizeof db);
    }
}

// Portable pixels: the texel address of every pixel of the span, four at a
// time (u + j du wraps the same way as u accumulated j times), then one plain
// copy.
typedef u32 U4 __attribute__((vector_size(16)));

void PixelsPortable(u8* out, const u8* tex, const SpanRuns& s) {
    alignas(16) u32 at[kMaxRuns * kRun];
    const U4 step = {0, 1, 2, 3};
    for (int i = 0; i < s.runs; ++i) {
        const u32 su = s.duf[i], sv = s.dvf[i];
        U4 uu = U4{s.uf[i], s.uf[i], s.uf[i], s.uf[i]} + step * su;
        U4 vv = U4{s.vf[i], s.vf[i], s.vf[i], s.vf[i]} + step * sv;
        const U4 su4 = U4{su, su, su, su} * 4u, sv4 = U4{sv, sv, sv, sv} * 4u;
        for (int q = 0; q < kRun; q += 4) {
            U4 a = ((vv >> 16) << 11) + (uu >> 16);
            __builtin_memcpy(at + i * kRun + q, &a, sizeof a);
            uu += su4;
            vv += sv4;
        }
    }
    u8* o = out + s.start;
    const int count = s.count;
    int j = 0;
    for (; j + 8 <= count; j += 8) {
        o[j] = tex[at[j]];
        o[j + 1] = tex[at[j + 1]];
        o[j + 2] = tex[at[j + 2]];
        o[j + 3] = tex[at[j + 3]];
        o[j + 4] = tex[at[j + 4]];
        o[j + 5] = tex[at[j + 5]];
        o[j + 6] = tex[at[j + 6]];
        o[j + 7] = tex[at[j + 7]];
    }
    for (; j < count; ++j) o[j] = tex[at[j]];
}

#if PD_GROUND_AVX2
// AVX2 pixels: each run's sixteen texels in two gathers of eight.
alignas(32) const u8 kLowBytes[2][32] = {
    // Byte 0 of each word (its texel) to bytes 0..3 of its half (pixels
    // 0..7), or to bytes 4..7 (pixels 8..15).
    {0, 4, 8, 12, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128,
     0, 4, 8, 12, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128},
    {128, 128, 128, 128, 0, 4, 8, 12, 128, 128, 128, 128, 128, 128, 128, 128,
     128, 128, 128, 128, 0, 4, 8, 12, 128, 128, 128, 128, 128, 128, 128, 128},
};

// The texels of eight pixels at 16.16 coordinates uu, vv.
__attribute__((target("avx2"), always_inline)) inline __m256i Texels8(const u8* tex, __m256i uu, __m256i vv) {
    __m256i a = _mm256_add_epi32(_mm256_slli_epi32(_mm256_srli_epi32(vv, 16), 11), _mm256_srli_epi32(uu, 16));
    // Lanes of a last run past its end step on beyond the span; their
    // addresses are kept inside the texture and their texels never stored.
    a = _mm256_min_epu32(a, _mm256_set1_epi32(static_cast<int>(kLastTexel)));
    // Aligned words only, so that no read passes either end of the texture;
    // the texel is then shifted down from its byte of the word.
    const __m256i w = _mm256_i32gather_epi32(reinterpret_cast<const int*>(tex), _mm256_srli_epi32(a, 2), 4);
    return _mm256_srlv_epi32(w, _mm256_slli_epi32(_mm256_and_si256(a, _mm256_set1_epi32(3)), 3));
}

// The low bytes of sixteen words (two vectors of eight) as sixteen bytes.
__attribute__((target("avx2"), always_inline)) inline __m128i LowBytes16(__m256i first, __m256i second) {
    const __m256i low = _mm256_load_si256(reinterpret_cast<const __m256i*>(kLowBytes[0]));
    const __m256i high = _mm256_load_si256(reinterpret_cast<const __m256i*>(kLowBytes[1]));
    // The halves' words in pixel order: 0..3, 4..7, 8..11, 12..15.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 3, 6, 7);
    return _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(
        _mm256_or_si256(_mm256_shuffle_epi8(first, low), _mm256_shuffle_epi8(second, high)), order));
}

__attribute__((target("avx2"))) void PixelsAvx2(u8* out, const u8* tex, const SpanRuns& s) {
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    u8* o = out + s.start;
    for (int i = 0; i < s.runs; ++i, o += kRun) {
        const __m256i su = _mm256_set1_epi32(static_cast<int>(s.duf[i]));
        const __m256i sv = _mm256_set1_epi32(static_cast<int>(s.dvf[i]));
        const __m256i uu = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(s.uf[i])), _mm256_mullo_epi32(lane, su));
        const __m256i vv = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(s.vf[i])), _mm256_mullo_epi32(lane, sv));
        const __m128i p = LowBytes16(Texels8(tex, uu, vv), Texels8(tex, _mm256_add_epi32(uu, _mm256_slli_epi32(su, 3)),
                                                                   _mm256_add_epi32(vv, _mm256_slli_epi32(sv, 3))));
        const int left = s.count - i * kRun;
        if (left >= kRun) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), p);
        } else {
            alignas(16) u8 run[kRun];
            _mm_store_si128(reinterpret_cast<__m128i*>(run), p);
            std::memcpy(o, run, static_cast<std::size_t>(left));
        }
    }
}
#endif

#if PD_GROUND_AVX2
// AVX-512 VBMI pixels. Near the camera the texture is magnified, and most
// runs take their sixteen texels from a window of at most 8 rows and 16
// columns (on a lap of the track, all but a few in a thousand of those that
// fit 8 rows): such a run loads the window's 8 rows of 16 texels into two
// vectors and picks its texels from them with one byte permute; any other
// run gathers them, sixteen at once. On processors whose gathers are slow
// this is much faster, and it reads nothing outside the texture. (Windows of
// 64 columns, two rows to a permute, took more loads, permutes and blends a
// run, and choosing among window sizes run by run cost more in mispredicted
// branches than the smaller windows saved.)
#define PD_GROUND_VBMI __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi")))
// GCC's AVX-512 intrinsics start some results from an undefined register,
// which its flow analysis takes for a use before a set.
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

constexpr u32 kWindowRows = 8, kWindowColumns = 16;

// Columns 0..15 of the four rows from t down, a row to each 16 bytes.
PD_GROUND_VBMI inline __m512i FourRows(const u8* t) {
    constexpr std::size_t kRow = kGroundTextureSize;
    auto row = [t](std::size_t r) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + r * kRow)); };
    const __m512i two = _mm512_inserti32x4(_mm512_castsi128_si512(row(0)), row(1), 1);
    return _mm512_inserti32x4(_mm512_inserti32x4(two, row(2), 2), row(3), 3);
}

// Which runs of a span take their texels from a window, sixteen runs at a
// time, as soon as the span is set up: the runs' first and last texels bound
// the texels between (the coordinates are linear along a run), and a window
// must lie wholly inside the texture. Deciding here, in vectors, spares the
// pixels a chain of scalar tests a run.
PD_GROUND_VBMI void ClassifyWindows(SpanRuns& s) {
    const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i run = _mm512_set1_epi32(kRun), one = _mm512_set1_epi32(1);
    const __m512i lastCorner = _mm512_set1_epi32(
        static_cast<int>(kLastTexel - (kWindowColumns - 1) - (kWindowRows - 1) * kGroundTextureSize));
    for (int i = 0; i < s.runs; i += 16) {
        const __m512i u0 = _mm512_load_si512(s.uf + i), v0 = _mm512_load_si512(s.vf + i);
        const __m512i du = _mm512_load_si512(s.duf + i), dv = _mm512_load_si512(s.dvf + i);
        // Steps to a run's last pixel: 15, or one less than the last run's
        // length (lanes past the last run take any value; nothing reads them).
        const __m512i left = _mm512_sub_epi32(_mm512_set1_epi32(s.count),
                                              _mm512_mullo_epi32(_mm512_add_epi32(_mm512_set1_epi32(i), lane), run));
        const __m512i steps = _mm512_sub_epi32(_mm512_min_epi32(left, run), one);
        const __m512i u1 = _mm512_add_epi32(u0, _mm512_mullo_epi32(du, steps));
        const __m512i v1 = _mm512_add_epi32(v0, _mm512_mullo_epi32(dv, steps));
        const __m512i c0 = _mm512_srli_epi32(_mm512_min_epu32(u0, u1), 16);
        const __m512i c1 = _mm512_srli_epi32(_mm512_max_epu32(u0, u1), 16);
        const __m512i r0 = _mm512_srli_epi32(_mm512_min_epu32(v0, v1), 16);
        const __m512i r1 = _mm512_srli_epi32(_mm512_max_epu32(v0, v1), 16);
        const __m512i at = _mm512_add_epi32(_mm512_slli_epi32(r0, 11), c0);
        const __mmask16 fits =
            _mm512_cmplt_epu32_mask(_mm512_sub_epi32(c1, c0), _mm512_set1_epi32(kWindowColumns)) &
            _mm512_cmplt_epu32_mask(_mm512_sub_epi32(r1, r0), _mm512_set1_epi32(kWindowRows)) &
            _mm512_cmple_epu32_mask(at, lastCorner);
        _mm512_store_si512(s.window + i, _mm512_mask_blend_epi32(fits, _mm512_set1_epi32(-1), at));
        _mm512_store_si512(s.corner + i, _mm512_add_epi32(_mm512_slli_epi32(r0, 4), c0));
    }
}

PD_GROUND_VBMI void PixelsVbmi(u8* out, const u8* tex, const SpanRuns& s) {
    const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    constexpr std::size_t kRow = kGroundTextureSize;
    u8* o = out + s.start;
    const int last = s.runs - 1;
    const int lastLength = s.count - last * kRun;
    const __mmask16 lastStore = static_cast<__mmask16>(lastLength >= kRun ? 0xFFFF : (1u << lastLength) - 1);
    for (int i = 0; i < s.runs; ++i, o += kRun) {
        const __m512i uu = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int>(s.uf[i])),
                                            _mm512_mullo_epi32(lane, _mm512_set1_epi32(static_cast<int>(s.duf[i]))));
        const __m512i vv = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int>(s.vf[i])),
                                            _mm512_mullo_epi32(lane, _mm512_set1_epi32(static_cast<int>(s.dvf[i]))));
        const u32 window = s.window[i];
        __m128i p;
        if (window != kNoWindow) {
            // Byte k: where pixel k's texel lies in the window, 16 to a row.
            const __m512i at = _mm512_add_epi32(_mm512_srli_epi32(uu, 16), _mm512_slli_epi32(_mm512_srli_epi32(vv, 16), 4));
            const __m512i idx = _mm512_castsi128_si512(
                _mm512_cvtepi32_epi8(_mm512_sub_epi32(at, _mm512_set1_epi32(static_cast<int>(s.corner[i])))));
            const u8* t = tex + window;
            p = _mm512_castsi512_si128(_mm512_permutex2var_epi8(FourRows(t), idx, FourRows(t + 4 * kRow)));
        } else {
            __m512i a = _mm512_add_epi32(_mm512_slli_epi32(_mm512_srli_epi32(vv, 16), 11), _mm512_srli_epi32(uu, 16));
            // Lanes of a last run past its end step on beyond the span; their
            // addresses are kept inside the texture and their texels never stored.
            a = _mm512_min_epu32(a, _mm512_set1_epi32(static_cast<int>(kLastTexel)));
            // Aligned words only, as in the AVX2 form.
            const __m512i w = _mm512_i32gather_epi32(_mm512_srli_epi32(a, 2), tex, 4);
            p = _mm512_cvtepi32_epi8(_mm512_srlv_epi32(w, _mm512_slli_epi32(_mm512_and_si512(a, _mm512_set1_epi32(3)), 3)));
        }
        if (i == last) _mm_mask_storeu_epi8(o, lastStore, p);
        else _mm_storeu_si128(reinterpret_cast<__m128i*>(o), p);
    }
}
#endif

// The polygon walk, shared by every form of the pixels.
// What a form decides of a span once it is set up, before its pixels.
inline void NoClassify(SpanRuns&) {}

template <int N, void (*Pixels)(u8*, const u8*, const SpanRuns&), void (*Classify)(SpanRuns&) = NoClassify>
inline __attribute__((always_inline)) void Fill(const KGroundTarget& target, KProjectedVertex* const* polygon) {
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
    // Rows are set up a batch at a time, then drawn: the set-up of a span
    // (its divisions above all) is a long chain of latencies that the rows
    // before it cannot hide when each row is drawn as soon as it is set up,
    // while the set-ups of a batch, independent of each other, overlap.
    constexpr int kBatch = 8;
    SpanRuns spans[kBatch];
    u8* rows[kBatch];
    int ready = 0;
    auto Draw = [&](u8* const* at, int n) {
        for (int b = 0; b < n; ++b) {
            PrepareRuns<N>(spans[b]);
            Classify(spans[b]);
        }
        for (int b = 0; b < n; ++b) Pixels(at[b], target.texture, spans[b]);
    };
    const int rowBegin = target.rowBegin > 0 ? target.rowBegin : 0;
    const int rowEnd = target.rowEnd < kGroundHeight ? target.rowEnd : kGroundHeight;
    for (;;) {
        if (left.rows == 0 && !NextEdge(left, p, n, edgesLeft)) break;
        if (right.rows == 0 && !NextEdge(right, p, n, edgesLeft)) break;
        if (row >= rowEnd) break;
        if (row < rowBegin) {
            int skip = rowBegin - row;
            if (skip > left.rows) skip = left.rows;
            if (skip > right.rows) skip = right.rows;
            left.Advance(skip);
            right.Advance(skip);
            row += skip;
            continue;
        }
        if (PrepareEnds<N>(&left, &right, spans[ready])) {
            rows[ready] = target.image + static_cast<std::size_t>(row) * kGroundWidth;
            if (++ready == kBatch) {
                Draw(rows, ready);
                ready = 0;
            }
        }
        left.Advance(1);
        right.Advance(1);
        ++row;
    }
    Draw(rows, ready);
}


void FillPortable(const KGroundTarget& target, KProjectedVertex* const* polygon) { Fill<4, PixelsPortable>(target, polygon); }

#if PD_GROUND_AVX2
__attribute__((target("avx2"))) void FillAvx2(const KGroundTarget& target, KProjectedVertex* const* polygon) {
    Fill<8, PixelsAvx2>(target, polygon);
}
#endif

#if PD_GROUND_AVX2
PD_GROUND_VBMI void FillVbmi(const KGroundTarget& target, KProjectedVertex* const* polygon) {
    Fill<16, PixelsVbmi, ClassifyWindows>(target, polygon);
}
#endif

bool HasVbmi() {
#if PD_GROUND_AVX2
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi");
#else
    return false;
#endif
}

bool HasAvx2() {
#if PD_GROUND_AVX2
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

}  // namespace

const char* GroundFillPathName(GroundFillPath path) {
    switch (path) {
    case GroundFillPath::Portable: return "portable";
    case GroundFillPath::Avx2: return "AVX2";
    case GroundFillPath::Vbmi: return "AVX-512 VBMI";
    }
    return "?";
}

bool GroundFillPathAvailable(GroundFillPath path) {
    static const bool avx2 = HasAvx2(), vbmi = HasVbmi();
    switch (path) {
    case GroundFillPath::Portable: return true;
    case GroundFillPath::Avx2: return avx2;
    case GroundFillPath::Vbmi: return vbmi;
    }
    return false;
}

bool FillGroundPolygonOn(GroundFillPath path, const KGroundTarget& target, KProjectedVertex* const* polygon) {
    if (!GroundFillPathAvailable(path)) return false;
    if (!target.image || !target.texture || !polygon) return true;
#if PD_GROUND_AVX2
    if (path == GroundFillPath::Avx2) {
        FillAvx2(target, polygon);
        return true;
    }
    if (path == GroundFillPath::Vbmi) {
        FillVbmi(target, polygon);
        return true;
    }
#endif
    FillPortable(target, polygon);
    return true;
}

namespace {

struct ChosenPath {
    bool set = false;
    GroundFillPath path = GroundFillPath::Portable;
};

ChosenPath& Chosen() {
    static ChosenPath chosen;
    return chosen;
}

// The timing workload: the ground as a chase camera sees it, one polygon
// over the whole image from the magnified rows near the camera to the
// minified ones at the horizon, on a texture of the real size.
GroundFillPath MeasureFastest() {
    std::vector<u8> texture(static_cast<std::size_t>(kGroundTextureSize) * kGroundTextureSize);
    for (std::size_t i = 0; i < texture.size(); i += 4099) texture[i] = static_cast<u8>(i >> 12);
    std::vector<u8> image(kGroundImageBytes);
    KProjectedVertex v[4];
    v[0].x = -50.0f, v[0].y = 0.0f, v[0].invZ = 0.01f, v[0].u = 0.40f, v[0].v = 0.50f;
    v[1].x = 690.0f, v[1].y = 0.0f, v[1].invZ = 0.01f, v[1].u = 0.45f, v[1].v = 0.52f;
    v[2].x = 500.0f, v[2].y = 257.0f, v[2].invZ = 0.0005f, v[2].u = 0.62f, v[2].v = 0.90f;
    v[3].x = 140.0f, v[3].y = 257.0f, v[3].invZ = 0.0005f, v[3].u = 0.30f, v[3].v = 0.86f;
    KProjectedVertex* polygon[5] = {&v[0], &v[1], &v[2], &v[3], nullptr};
    bool available[kGroundFillPaths];
    for (int f = 0; f < kGroundFillPaths; ++f) available[f] = GroundFillPathAvailable(static_cast<GroundFillPath>(f));
    const int fastest = plat::FastestForm(kGroundFillPaths, available, 5, [&](int f) {
        FillGroundPolygonOn(static_cast<GroundFillPath>(f), {image.data(), texture.data()}, polygon);
    });
    return fastest < 0 ? GroundFillPath::Portable : static_cast<GroundFillPath>(fastest);
}

}  // namespace

GroundFillPath ChosenGroundFillPath() {
    ChosenPath& c = Chosen();
    if (!c.set) {
        c.path = MeasureFastest();
        c.set = true;
    }
    return c.path;
}

bool SetGroundFillPath(GroundFillPath path) {
    if (!GroundFillPathAvailable(path)) return false;
    Chosen() = {true, path};
    return true;
}

void FillGroundPolygon(const KGroundTarget& target, KProjectedVertex* const* polygon) {
    FillGroundPolygonOn(ChosenGroundFillPath(), target, polygon);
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
