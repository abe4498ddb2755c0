#pragma once
// A car contact writes the push into the other car's entry of the frame
// being stepped, and the other car takes it if it steps that frame after the
// pusher. A frame is stepped more than once: a replay re-steps its frames,
// and the live step then steps the present frame again. Every pass over a
// frame must start from its entries as the first pass found them, or a
// second pass takes a push the first never took, or sweeps against a push
// the first wrote: two clients of one race, one replaying and one not, then
// differ. So the scene keeps what each push overwrote:
//  - a push onto a car that has already stepped the frame stands while the
//    pass is in that frame (the later cars' sweeps and the ball see it, as in
//    a run without replays) and is taken back when the pass leaves it;
//  - a push onto a car that steps later stays, since that car stepped from
//    it; when the pusher steps the same frame again, the push is taken back
//    first (unless the entry has been written anew since), so the sweep finds
//    the entry as the first pass did and pushes again as it did. A pusher that
//    a pass does not step (the own car in an input's replay, a car a report
//    placed) cannot push again: its push is put back as it made it, also
//    where the replay has written the pushed car's entry anew.
#include "platform/Types.h"
#include "race/history/CHistoryBuffer.h"

class ContactPushes {
public:
    void Clear();
    // `pusher` pushes `pushed` in its entry of `frame`; `stepped`: the pushed
    // car has already stepped that frame in this pass.
    void Push(CarFrameState& entry, u8 pushed, u8 pusher, u32 frame, bool stepped, float vx, float vz);
    // Before `car` steps `frame`: its pushes of that frame from an earlier pass.
    void TakeBackPushesOf(CHistoryBuffer& history, u8 car, u32 frame);
    // `car` does not step `frame` in this pass.
    void KeepPushesOf(CHistoryBuffer& history, u8 car, u32 frame);
    // The pass leaves `frame`.
    void EndFrame(CHistoryBuffer& history);

private:
    static constexpr u32 kNone = 0xFFFFFFFFu;
    static constexpr int kCars = FrameRecord::kCars;
    struct Kept {
        u32 frame = kNone;
        u8 pusher = 0;
        float vx = 0.0f, vz = 0.0f;              // the entry before the push
        float pushedVx = 0.0f, pushedVz = 0.0f;  // what the push wrote
    };
    Kept kept_[CHistoryBuffer::kFrames][kCars];
    // This pass's pushes onto cars that had stepped, one a car (the first).
    struct Late {
        u32 frame = kNone;
        float vx = 0.0f, vz = 0.0f;
    };
    Late late_[kCars];
};
