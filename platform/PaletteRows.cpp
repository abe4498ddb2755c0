/*
 * Converts rows of 8-bit indices to 16- or 32-bit pixels, 64 at a time. Build splits the raw
 * pixels into byte planes; the row functions load those planes into registers, look up each byte
 * of the pixel separately and interleave the results. Layered rows are first merged as indices, so
 * the pixel lookup runs once per chunk however many layers there are. A table must be built, and
 * PaletteRowsAvailable() must have returned true, before a row function is called.
 */
#include "platform/PaletteRows.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define PD_PALETTE_VBMI 1
#endif

namespace plat {

void PaletteRowTable::Build(int bytesPerPixel, const u32 raw[256], u32 keyRaw) {
    bytes = bytesPerPixel;
    keyed = 0;
    for (int i = 0; i < 256; ++i) {
        // A raw pixel of 0x00112233 puts 0x33, 0x22 and 0x11 in planes 0, 1 and 2. The top byte is
        // not kept; 32-bit output writes 0 there.
        for (int b = 0; b < 3; ++b) plane[b][i] = static_cast<u8>(raw[i] >> (8 * b));
        opaque[i] = raw[i] != keyRaw ? 0xFF : 0;
        // The count rises only for key indices, so firstKeyed is set once, at the lowest of them.
        // Without a key it keeps its old value, which Opaque then does not use.
        if (!opaque[i] && keyed++ == 0) firstKeyed = static_cast<u8>(i);
    }
}

#if PD_PALETTE_VBMI

namespace {

// GCC's AVX-512 intrinsics start some results from an undefined register,
// which its flow analysis takes for a use before a set.
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// Enables the instructions function by function, so PaletteRowsAvailable itself can run on a
// processor that lacks them.
#define PD_VBMI __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi")))

// A table of 256 bytes in four registers.
struct Plane {
    __m512i q[4];
};

PD_VBMI inline Plane LoadPlane(const u8* bytes) {
    Plane p;
    // An aligned load: the address must be a multiple of 64, which the table's alignas(64) arrays
    // ensure.
    for (int i = 0; i < 4; ++i) p.q[i] = _mm512_load_si512(bytes + 64 * i);
    return p;
}

// The bytes of 64 indices through the plane: two 128-entry permutes, chosen
// by bit 7 of each index.
PD_VBMI inline __m512i Look(const Plane& p, __m512i idx, __mmask64 high) {
    // The permutes use only the low 7 bits of an index, so both halves are looked up. Index 200
    // reads entry 72 of each, and its set bit 7 picks the one from hi, entry 128 + 72.
    const __m512i lo = _mm512_permutex2var_epi8(p.q[0], idx, p.q[1]);
    const __m512i hi = _mm512_permutex2var_epi8(p.q[2], idx, p.q[3]);
    return _mm512_mask_blend_epi8(high, lo, hi);
}

struct Planes {
    Plane byte[3];
    Plane opaque;
};

PD_VBMI inline Planes LoadPlanes(const PaletteRowTable& t, int bytes) {
    Planes p;
    // For 16-bit pixels byte[2] stays unset, and Chunk16 does not read it.
    for (int b = 0; b < bytes; ++b) p.byte[b] = LoadPlane(t.plane[b]);
    p.opaque = LoadPlane(t.opaque);
    return p;
}

// Pixels 0..63 of a chunk from its indices, each written where its bit of
// 'write' is set. The byte planes are interleaved with in-lane unpacks, so
// the indices are first reordered (4-byte groups for 32-bit pixels, 8-byte
// groups for 16-bit ones) to make the unpacks' output come out in order.
PD_VBMI inline void Chunk32(u8* dst, __m512i idx, __mmask64 write, const Planes& p) {
    // Lane 0 now holds pixels 0-3, 16-19, 32-35 and 48-51; the two unpack steps split these four
    // groups over the four stores, so the first store gets pixels 0-15.
    idx = _mm512_permutexvar_epi32(_mm512_setr_epi32(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15), idx);
    // Taken after the reordering, so that each bit belongs to the index now in its place.
    const __mmask64 high = _mm512_movepi8_mask(idx);
    const __m512i b = Look(p.byte[0], idx, high), g = Look(p.byte[1], idx, high), r = Look(p.byte[2], idx, high);
    const __m512i z = _mm512_setzero_si512();
    const __m512i bgl = _mm512_unpacklo_epi8(b, g), bgh = _mm512_unpackhi_epi8(b, g);
    const __m512i rl = _mm512_unpacklo_epi8(r, z), rh = _mm512_unpackhi_epi8(r, z);
    // The output is back in pixel order, so write is used as it came, 16 bits a store. Pixels with
    // a clear bit are not touched in memory.
    _mm512_mask_storeu_epi32(dst, static_cast<__mmask16>(write), _mm512_unpacklo_epi16(bgl, rl));
    _mm512_mask_storeu_epi32(dst + 64, static_cast<__mmask16>(write >> 16), _mm512_unpackhi_epi16(bgl, rl));
    _mm512_mask_storeu_epi32(dst + 128, static_cast<__mmask16>(write >> 32), _mm512_unpacklo_epi16(bgh, rh));
    _mm512_mask_storeu_epi32(dst + 192, static_cast<__mmask16>(write >> 48), _mm512_unpackhi_epi16(bgh, rh));
}

PD_VBMI inline void Chunk16(u8* dst, __m512i idx, __mmask64 write, const Planes& p) {
    // Lane 0 gets pixels 0-7 and 32-39, so the low unpack yields pixels 0-31 and the high one
    // 32-63.
    idx = _mm512_permutexvar_epi64(_mm512_setr_epi64(0, 4, 1, 5, 2, 6, 3, 7), idx);
    const __mmask64 high = _mm512_movepi8_mask(idx);
    const __m512i lo = Look(p.byte[0], idx, high), hi = Look(p.byte[1], idx, high);
    _mm512_mask_storeu_epi16(dst, static_cast<__mmask32>(write), _mm512_unpacklo_epi8(lo, hi));
    _mm512_mask_storeu_epi16(dst + 64, static_cast<__mmask32>(write >> 32), _mm512_unpackhi_epi8(lo, hi));
}

// keyed: the table's count of key indices (0, 1, or more: looked up).
PD_VBMI inline __mmask64 Opaque(const Planes& p, __m512i idx, int keyed, __m512i firstKeyed) {
    if (keyed == 0) return ~0ULL;
    if (keyed == 1) return _mm512_cmpneq_epi8_mask(idx, firstKeyed);
    const __m512i o = Look(p.opaque, idx, _mm512_movepi8_mask(idx));
    return _mm512_test_epi8_mask(o, o);
}

// A shift by 64 is undefined, hence the separate case; n = 3 gives binary 111.
inline __mmask64 Limit(int n) { return n >= 64 ? ~0ULL : (1ULL << n) - 1; }

template <bool Wide>
PD_VBMI void Row(u8* dst, const u8* src, int n, const PaletteRowTable& t) {
    const Planes p = LoadPlanes(t, Wide ? 3 : 2);
    constexpr int kBytes = Wide ? 4 : 2;
    for (int i = 0; i < n; i += 64) {
        const __mmask64 limit = Limit(n - i);
        // Bytes past the limit are not read and become index 0. With n = 70 the second chunk loads
        // 6 bytes.
        const __m512i idx = _mm512_maskz_loadu_epi8(limit, src + i);
        if (Wide) Chunk32(dst + i * kBytes, idx, limit, p);
        else Chunk16(dst + i * kBytes, idx, limit, p);
    }
}

template <bool Wide>
PD_VBMI void Layers(u8* dst, const u8* const* layers, int count, int n, const PaletteRowTable& t, bool backShown) {
    const Planes p = LoadPlanes(t, Wide ? 3 : 2);
    constexpr int kBytes = Wide ? 4 : 2;
    const int keyed = t.keyed;
    const __m512i firstKeyed = _mm512_set1_epi8(static_cast<char>(t.firstKeyed));
    for (int i = 0; i < n; i += 64) {
        const __mmask64 limit = Limit(n - i);
        __m512i idx = _mm512_maskz_loadu_epi8(limit, layers[0] + i);
        __mmask64 shown = backShown ? ~0ULL : Opaque(p, idx, keyed, firstKeyed);
        for (int k = 1; k < count; ++k) {
            const __m512i front = _mm512_maskz_loadu_epi8(limit, layers[k] + i);
            const __mmask64 m = Opaque(p, front, keyed, firstKeyed);
            // Going back to front, each opaque index replaces the one below it, so the front-most
            // opaque layer remains.
            idx = _mm512_mask_blend_epi8(m, idx, front);
            shown |= m;
        }
        // The zeros filled in past the end may count as opaque, so without this the stores could
        // run beyond n pixels.
        shown &= limit;
        if (!shown) continue;
        if (Wide) Chunk32(dst + i * kBytes, idx, shown, p);
        else Chunk16(dst + i * kBytes, idx, shown, p);
    }
}

}  // namespace

// The processor is asked once and the answer kept. All four sets are required, since code under
// PD_VBMI may use any of them.
bool PaletteRowsAvailable() {
    static const bool available = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi");
    }();
    return available;
}

void PaletteRow(u8* dst, const u8* src, int n, const PaletteRowTable& table) {
    if (table.bytes == 4) Row<true>(dst, src, n, table);
    else Row<false>(dst, src, n, table);
}

void PaletteLayersRow(u8* dst, const u8* const* layers, int count, int n, const PaletteRowTable& table,
                      bool backShown) {
    // The loop reads layers[0] unconditionally, so an empty list has to stop here.
    if (count < 1) return;
    if (table.bytes == 4) Layers<true>(dst, layers, count, n, table, backShown);
    else Layers<false>(dst, layers, count, n, table, backShown);
}

#else

// On other processors the answer is false and the row functions leave dst unchanged.
bool PaletteRowsAvailable() { return false; }
void PaletteRow(u8*, const u8*, int, const PaletteRowTable&) {}
void PaletteLayersRow(u8*, const u8* const*, int, int, const PaletteRowTable&, bool) {}

#endif

}  // namespace plat
