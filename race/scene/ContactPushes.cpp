/*
 * Remembers velocities that car pushes overwrite in history entries, so a frame stepped again
 * starts from the values the first pass found. Push sorts them by whether the pushed car has
 * stepped: those in late_ are undone by EndFrame, those in kept_ are undone by TakeBackPushesOf or
 * renewed by KeepPushesOf when their pusher's turn in the frame comes again.
 */
#include "race/scene/ContactPushes.h"

void ContactPushes::Clear() {
    for (auto& frame : kept_)
        for (Kept& k : frame) k = Kept{};
    for (Late& l : late_) l = Late{};
}

void ContactPushes::Push(CarFrameState& entry, u8 pushed, u8 pusher, u32 frame, bool stepped, float vx, float vz) {
    if (pushed >= kCars) return;
    if (stepped) {
        Late& l = late_[pushed];
        // A second late push in the same frame leaves the saved velocity alone, so EndFrame goes
        // back to before both.
        if (l.frame != frame) l = Late{frame, entry.vx, entry.vz};
    } else {
        // Frames a buffer length apart share a slot, hence the checks of k.frame.
        Kept& k = kept_[frame % CHistoryBuffer::kFrames][pushed];
        // A record of an earlier pass whose entry was written anew since (the
        // car stepped the frame before, a report) keeps nothing of this one.
        if (k.frame != frame || entry.vx != k.pushedVx || entry.vz != k.pushedVz) {
            k.frame = frame;
            k.pusher = pusher;
            k.vx = entry.vx;
            k.vz = entry.vz;
        }
        k.pushedVx = vx;
        k.pushedVz = vz;
    }
    entry.vx = vx;
    entry.vz = vz;
}

void ContactPushes::TakeBackPushesOf(CHistoryBuffer& history, u8 car, u32 frame) {
    FrameRecord* r = history.FindFrame(frame);
    for (int id = 0; id < kCars; ++id) {
        Kept& k = kept_[frame % CHistoryBuffer::kFrames][id];
        if (k.frame != frame || k.pusher != car) continue;
        // Exact equality shows that the entry still holds the push; a value written since then
        // stays.
        if (r && r->car[id].vx == k.pushedVx && r->car[id].vz == k.pushedVz) {
            r->car[id].vx = k.vx;
            r->car[id].vz = k.vz;
        }
        k.frame = kNone;
    }
}

void ContactPushes::KeepPushesOf(CHistoryBuffer& history, u8 car, u32 frame) {
    FrameRecord* r = history.FindFrame(frame);
    if (!r) return;
    for (int id = 0; id < kCars; ++id) {
        Kept& k = kept_[frame % CHistoryBuffer::kFrames][id];
        if (k.frame != frame || k.pusher != car) continue;
        CarFrameState& e = r->car[id];
        // A report that came since is the pushed car's own word on the frame.
        if (e.source != 0 || (e.vx == k.pushedVx && e.vz == k.pushedVz)) continue;
        // The rewritten velocity becomes the one to take back later.
        k.vx = e.vx;
        k.vz = e.vz;
        e.vx = k.pushedVx;
        e.vz = k.pushedVz;
    }
}

void ContactPushes::EndFrame(CHistoryBuffer& history) {
    for (int id = 0; id < kCars; ++id) {
        Late& l = late_[id];
        if (l.frame == kNone) continue;
        if (FrameRecord* r = history.FindFrame(l.frame)) {
            r->car[id].vx = l.vx;
            r->car[id].vz = l.vz;
        }
        l = Late{};
    }
}
