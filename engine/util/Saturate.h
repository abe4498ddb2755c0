#pragma once
// Float to int where the value is drawn. C++ leaves the conversion of a NaN,
// an infinity or a value beyond int undefined, and what the race draws comes
// from the world, which a peer's records move. SaturatedInt converts toward
// zero as static_cast<int> does; a NaN gives 0 and values beyond +-2^30 stop
// there, so that a few screen offsets added to the result still fit an int.
// Every drawing-side conversion of a world value goes through it.
#include <type_traits>

constexpr int kSaturatedIntLimit = 1 << 30;

template <typename F>
constexpr int SaturatedInt(F v) {
    static_assert(std::is_floating_point_v<F>);
    if (!(v == v)) return 0;
    if (v >= static_cast<F>(kSaturatedIntLimit)) return kSaturatedIntLimit;
    if (v <= -static_cast<F>(kSaturatedIntLimit)) return -kSaturatedIntLimit;
    return static_cast<int>(v);
}
