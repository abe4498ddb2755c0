/*
 * Sets both times from one clock reading, so they start equal.
 */
#include "engine/root/KFrameTimer.h"

#include "platform/Clock.h"

KFrameTimer::KFrameTimer() {
    startTime_ = lastStepTime_ = plat::NowMs();
}

u32 KFrameTimer::Reset() {
    startTime_ = lastStepTime_ = plat::NowMs();
    return startTime_;
}
