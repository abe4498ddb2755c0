// Rollback: when the history applies a late record, the world is re-stepped
// from the record's frame up to the present, every object in list order for
// each frame, with the fixed replay step of 0.04 s.
#include "race/scene/CGameScene.h"

#include "client/manager/CClientManager.h"
#include "race/car/KCar.h"
#include "race/history/CHistoryBuffer.h"
#include "race/items/KBall_Soccer.h"
#include "race/items/KItem.h"

namespace {
constexpr float kReplayStep = CGameScene::kFrameSeconds;

// A replay re-steps each past frame with what the cars keep outside history
// (the soccer cars' hold on the ball) as that frame's first pass had it, set
// on every car before any car steps the frame, and leaves the present as it
// found it: a run that replays computes what a run without replays computes.
// Every car starts where its entry of the first re-stepped frame puts it: a
// car's sweep finds the others where they are in that frame, not where the
// present has them (a phantom contact with a car's later place made two
// clients that re-stepped from different frames disagree). The replay ends
// with every car where its entry of the present frame puts it, as the steps
// before it would have left it: the live step then steps the present frame
// again, and a car still to step it must be found there, not a frame on.
class ReplayedCars {
public:
    ReplayedCars(const std::vector<KCar*>& cars, u32 from, u32 now) : cars_(cars), now_(now) {
        for (KCar* car : cars_) {
            car->BeginReplay();
            car->PlaceAt(from);
        }
    }
    ~ReplayedCars() {
        for (KCar* car : cars_) {
            car->PlaceAt(now_);
            car->EndReplay();
        }
    }
    ReplayedCars(const ReplayedCars&) = delete;
    ReplayedCars& operator=(const ReplayedCars&) = delete;
    void At(u32 frame) const {
        for (KCar* car : cars_) car->ReplayFrame(frame);
    }

private:
    const std::vector<KCar*>& cars_;
    u32 now_;
};
}  // namespace

void CGameScene::OnHistoryLost() { LoseGameLink(1); }

void CGameScene::OnInputEvent(u32 frame, u32 id) {
    if (!ctx_.history || !ctx_.history->IsFrameKept(frame)) {
        LoseGameLink(1);
        return;
    }
    if (rules_->played) ReplayInputRace(frame, id);
}

void CGameScene::OnCarStateEvent(u32 frame, u32 id) {
    if (!ctx_.history || !ctx_.history->IsFrameKept(frame)) {
        LoseGameLink(1);
        return;
    }
    if (rules_->played) ReplayStateRace(frame, id);
}

void CGameScene::OnItemEvent(u32 frame, u32 id) {
    if (!ctx_.history || !ctx_.history->IsFrameKept(frame)) {
        LoseGameLink(1);
        return;
    }
    if (rules_->played) ReplayItemRace(frame, id);
}

void CGameScene::OnBallEvent(u32 frame, u32) {
    if (!ctx_.history || !ctx_.history->IsFrameKept(frame)) {
        LoseGameLink(1);
        return;
    }
    RefreshKinds();
    const u32 now = ctx_.manager.frameNumber;
    if (ball_)
        for (u32 v = frame; v <= now; ++v) ball_->SyncFromFrame(v, 1, kReplayStep);
}

// The objects step in list order; cars, items and the ball come in that
// order in the list, so visiting them kind by kind keeps it.
void CGameScene::ReplayInputRace(u32 frame, u32 id) {
    RefreshKinds();
    const u32 now = ctx_.manager.frameNumber;
    const ReplayedCars replayed(cars_, frame, now);
    for (u32 v = frame; v <= now; ++v) {
        replayed.At(v);
        // The own car's entries stand; it moves on to them in its turn.
        for (KCar* car : cars_) {
            if (car->IsOwnCar()) {
                CarStandsAt(car->Id(), v);
                car->PlaceAt(v + 1);
            } else {
                car->StepFrame(v, car->Id() == (id & 0xFF) ? 1 : 0, kReplayStep);
            }
        }
        for (KItem* item : items_) item->StepFrame(v, 0, kReplayStep);
        if (ball_) ball_->SyncFromFrame(v, 0, kReplayStep);
        pushes_.EndFrame(*ctx_.history);
    }
}

void CGameScene::ReplayStateRace(u32 frame, u32) {
    RefreshKinds();
    const u32 now = ctx_.manager.frameNumber;
    const ReplayedCars replayed(cars_, frame, now);
    for (u32 v = frame; v <= now; ++v) {
        replayed.At(v);
        for (KCar* car : cars_) car->StepFrameFromState(v, kReplayStep);
        for (KItem* item : items_) item->StepFrame(v, 0, kReplayStep);
        if (ball_) ball_->SyncFromFrame(v, 0, kReplayStep);
        pushes_.EndFrame(*ctx_.history);
    }
}

void CGameScene::ReplayItemRace(u32 frame, u32 id) {
    RefreshKinds();
    const u32 now = ctx_.manager.frameNumber;
    const ReplayedCars replayed(cars_, frame, now);
    KItem* stepped = nullptr;
    for (KItem* item : items_)
        if (item->Id() == (id & 0xFF)) stepped = item;
    if (stepped) stepped->BeginReplay(frame);
    for (u32 v = frame; v <= now; ++v) {
        replayed.At(v);
        for (KCar* car : cars_) car->StepFrame(v, 0, kReplayStep);
        for (KItem* item : items_) item->StepFrame(v, item == stepped ? 1 : 0, kReplayStep);
        pushes_.EndFrame(*ctx_.history);
    }
    if (stepped) stepped->EndReplay();
}
