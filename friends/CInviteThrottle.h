#pragma once
// One invitation per 3 seconds, on the multimedia clock (u32 milliseconds).
#include "platform/Types.h"

class CInviteThrottle {
public:
    static constexpr u32 kSpacingMs = 3000;
    static constexpr int kSpacingSeconds = 3;

    virtual ~CInviteThrottle() = default;
    // True, remembering now, when more than 3000 ms passed since the last
    // allowed invitation. The difference is unsigned, so the clock may wrap.
    bool Allow(u32 now) {
        if (now - lastInvite_ <= kSpacingMs) return false;
        lastInvite_ = now;
        return true;
    }
    void Reset() { lastInvite_ = 0; }
    u32 LastInvite() const { return lastInvite_; }

private:
    u32 lastInvite_ = 0;
};
