/*
 * Keeps the recent race frames in a ring and writes relayed records into the frames they belong
 * to. Records wait in four queues until Advance trims the ring, appends the next frame and applies
 * what is due, telling the listener of each record. Advance needs consecutive frame numbers,
 * because FindFrame first computes a slot from the distance to the oldest frame.
 */
#include "race/history/CHistoryBuffer.h"

#include "race/history/IHistoryListener.h"

CHistoryBuffer::CHistoryBuffer() : frames_(std::make_unique<FrameRecord[]>(kFrames)) { Reset(); }

bool CHistoryBuffer::SetListener(IGameScene* scene) {
    listener_ = dynamic_cast<IHistoryListener*>(scene);
    return true;
}

void CHistoryBuffer::Clear() {
    inputs_.Clear();
    states_.Clear();
    items_.Clear();
    balls_.Clear();
    read_ = write_ = 0;
    lost_ = false;
}

void CHistoryBuffer::Reset() {
    Clear();
    PushFrame(FrameRecord{});
}

void CHistoryBuffer::PushFrame(const FrameRecord& record) {
    frames_[write_] = record;
    write_ = (write_ + 1) % kFrames;
    // Equal indices mean an empty ring, so a full one gives up its oldest frame here; at most 249
    // of the 250 slots are in use.
    if (write_ == read_) read_ = (read_ + 1) % kFrames;
}

void CHistoryBuffer::DropOldest() { read_ = (read_ + 1) % kFrames; }

FrameRecord* CHistoryBuffer::FindFrame(u32 frame) {
    return const_cast<FrameRecord*>(static_cast<const CHistoryBuffer*>(this)->FindFrame(frame));
}

const FrameRecord* CHistoryBuffer::FindFrame(u32 frame) const {
    const u32 n = FrameCount();
    if (n == 0) return nullptr;
    // With the oldest frame 100 in slot 240, frame 115 has offset 15 and slot 255 % 250 = 5. A
    // frame older than the oldest wraps to a huge unsigned offset and fails the test.
    const u32 offset = frame - frames_[read_].frame;
    if (offset < n) {
        const FrameRecord& r = frames_[(read_ + offset) % kFrames];
        if (r.frame == frame) return &r;
    }
    // Not consecutive (only a hand-built ring): the plain search.
    for (u32 i = 0; i < n; ++i) {
        const FrameRecord& r = frames_[(read_ + i) % kFrames];
        if (r.frame == frame) return &r;
    }
    return nullptr;
}

bool CHistoryBuffer::IsFrameKept(u32 frame) const { return frame >= frames_[read_].frame; }

bool CHistoryBuffer::GetCarEntry(u32 frame, u8 car, HistoryCarEntry& out) const {
    const FrameRecord* r = FindFrame(frame);
    if (!r || car >= FrameRecord::kCars) return false;
    const CarFrameState& c = r->car[car];
    out.x = c.x;
    out.z = c.z;
    out.angle = c.heading;
    out.vx = c.vx;
    out.vz = c.vz;
    out.flags = c.flags;
    return true;
}

void CHistoryBuffer::Advance(u32 f) {
    while (FrameCount() > kKeptBeforeAppend) DropOldest();
    FrameRecord next;
    next.frame = f + 1;
    PushFrame(next);
    if (lost_) {
        // A record was dropped unapplied: this client's race can no longer
        // match the others. Once told, the race stops; nothing more applies.
        lost_ = false;
        if (listener_) listener_->OnHistoryLost();
        return;
    }
    ApplyInputs(f);
    ApplyStates(f);
    ApplyItems(f);
    ApplyBalls(f);
}

void CHistoryBuffer::ApplyInputs(u32 f) {
    inputs_.SortByFrame();
    // Inputs stop one frame earlier than the other records: at f = 10 an input of frame 9 is
    // applied and one of frame 10 waits.
    while (!inputs_.Empty() && inputs_.Front().frame < f) {
        const InputEvent e = inputs_.Front();
        inputs_.PopFront();
        // A record whose frame has left the ring writes nothing, yet the listener still hears of
        // it.
        if (FrameRecord* r = FindFrame(e.frame); r && e.car < FrameRecord::kCars) r->car[e.car].input = e.bits;
        if (listener_) listener_->OnInputEvent(e.frame, e.car);
    }
}

void CHistoryBuffer::ApplyStates(u32 f) {
    states_.SortByFrame();
    while (!states_.Empty() && states_.Front().frame <= f) {
        const CarStateEvent e = states_.Front();
        states_.PopFront();
        if (FrameRecord* r = FindFrame(e.frame); r && e.car < FrameRecord::kCars) {
            CarFrameState& c = r->car[e.car];
            c.x = e.x;
            c.z = e.z;
            c.vx = e.vx;
            c.vz = e.vz;
            c.heading = e.heading;
            // The low four bits are kept as flags, the high four choose the source: 0x13 gives
            // flags 3 and source 2, 0x23 flags 3 and source 1.
            c.flags = static_cast<u8>(e.flags & 0x0F);
            c.source = (e.flags >> 4) == 1 ? 2 : 1;
        }
        if (listener_) listener_->OnCarStateEvent(e.frame, e.car);
    }
}

void CHistoryBuffer::ApplyItems(u32 f) {
    items_.SortByFrame();
    while (!items_.Empty() && items_.Front().frame <= f) {
        const ItemEvent e = items_.Front();
        items_.PopFront();
        // Slot 0 belongs to item 8. A smaller number wraps to a huge slot and fails the bound, so
        // no entry is written.
        const u32 slot = static_cast<u32>(e.item) - 8u;
        if (FrameRecord* r = FindFrame(e.frame); r && slot < FrameRecord::kItems) {
            ItemFrameState& it = r->item[slot];
            it.spare = e.spare;
            it.itemState = e.state;
            it.itemId = e.item;
            it.target = e.target;
            it.x = e.x;
            it.z = e.z;
            it.heading = e.heading;
        }
        if (listener_) listener_->OnItemEvent(e.frame, e.item);
    }
}

void CHistoryBuffer::ApplyBalls(u32 f) {
    balls_.SortByFrame();
    while (!balls_.Empty() && balls_.Front().frame <= f) {
        const BallStateEvent e = balls_.Front();
        balls_.PopFront();
        // A frame has one ball, so there is no index to check; of two records for the same frame,
        // the one applied later wins.
        if (FrameRecord* r = FindFrame(e.frame)) {
            BallFrameState& b = r->ball;
            b.state = e.state;
            b.holder = e.holder;
            b.push = e.push;
            b.x = e.x;
            b.z = e.z;
            b.vx = e.vx;
            b.vz = e.vz;
            b.heading = e.heading;
        }
        if (listener_) listener_->OnBallEvent(e.frame, e.holder);
    }
}
