#pragma once
// The race's timeline: the simulation state of the last 248 frames (one
// FrameRecord each) and four queues of relayed records (inputs, car states,
// items, ball) waiting for their frame.
//
// Contract:
// - Reset leaves one all-zero frame numbered 0 and empty queues.
// - Advance(F), once per race step after the network poll: drops the oldest
//   frames down to 247, appends an all-zero frame F + 1, then for each queue in
//   the order input, car state, item, ball sorts the pending records by frame
//   (stably) and applies every due one, oldest first: inputs of frames before
//   F, the others of frames up to F. Applying writes the record into its frame
//   when that frame is held, then calls the listener, which replays at once.
//   A record that is not due stops its queue for this step.
// - A queue that overflows (2047 records pending) has lost a record: the next
//   Advance tells the listener OnHistoryLost and applies nothing.
// - FindFrame is exact: the record of that number or null. Frames are
//   consecutive, so it finds its slot by arithmetic and checks the number.
// - Storage is allocated once by the constructor; nothing during a step.
#include "client/services/RaceServices.h"
#include "race/history/EventQueue.h"
#include "race/history/FrameRecord.h"
#include "race/protocol/GameRecords.h"

#include <memory>

class IHistoryListener;

class CHistoryBuffer final : public IHistoryBuffer {
public:
    static constexpr u32 kFrames = 250;
    static constexpr u32 kQueueRecords = 2048;
    static constexpr u32 kKeptBeforeAppend = 247;

    CHistoryBuffer();

    // The client core's side: the scene it is given must be the race's.
    bool SetListener(IGameScene* scene) override;
    void SetHistoryListener(IHistoryListener* listener) { listener_ = listener; }
    void Reset() override;
    void Clear();
    void Advance(u32 frame) override;
    bool GetCarEntry(u32 frame, u8 car, HistoryCarEntry& out) const override;

    FrameRecord* FindFrame(u32 frame);
    const FrameRecord* FindFrame(u32 frame) const;
    bool IsFrameKept(u32 frame) const;
    void PushFrame(const FrameRecord& record);
    void DropOldest();
    u32 FrameCount() const { return write_ >= read_ ? write_ - read_ : kFrames - read_ + write_; }
    u32 OldestFrame() const { return frames_[read_].frame; }

    void PushInput(const InputEvent& e) { lost_ |= !inputs_.Push(e); }
    void PushState(const CarStateEvent& e) { lost_ |= !states_.Push(e); }
    void PushItem(const ItemEvent& e) { lost_ |= !items_.Push(e); }
    void PushBall(const BallStateEvent& e) { lost_ |= !balls_.Push(e); }
    u32 PendingInputs() const { return inputs_.Count(); }

private:
    void ApplyInputs(u32 f);
    void ApplyStates(u32 f);
    void ApplyItems(u32 f);
    void ApplyBalls(u32 f);

    IHistoryListener* listener_ = nullptr;
    EventQueue<InputEvent, kQueueRecords> inputs_;
    EventQueue<CarStateEvent, kQueueRecords> states_;
    EventQueue<ItemEvent, kQueueRecords> items_;
    EventQueue<BallStateEvent, kQueueRecords> balls_;
    std::unique_ptr<FrameRecord[]> frames_;
    u32 read_ = 0;
    u32 write_ = 0;
    bool lost_ = false;
};
