#pragma once
// The clock base of the client manager: the start of the run and the time of
// the last fixed step, in milliseconds of the platform clock. Differences are
// taken unsigned, so the clock's wrap-around never disturbs a step.
#include "platform/Types.h"

class KFrameTimer {
public:
    KFrameTimer();
    virtual ~KFrameTimer() = default;

    // Both times become now; returns now (the race clock start calls it).
    u32 Reset();

    u32 StartTime() const { return startTime_; }
    u32 LastStepTime() const { return lastStepTime_; }
    void SetLastStepTime(u32 ms) { lastStepTime_ = ms; }

private:
    u32 startTime_;
    u32 lastStepTime_;
};
