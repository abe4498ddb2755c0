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
constexpr float kReplayStep = 0.04f;
}

void CGameScene::OnHistoryLost() { LoseGameLink(1); }

void CGameScene::OnInputEvent(u32 frame, u32 id) {
    if (!ctx_.history || !ctx_.history->IsFrameKept(frame)) {
        LoseGameLink(1);
        return;
    }
    switch (ctx_.manager.room.gameMode) {
    case GameMode::Race: ReplayInputRace(frame, id); break;
    case GameMode::Soccer: ReplayInputSoccer(frame, id); break;
    case GameMode::Battle: ReplayInputBattle(frame, id); break;
    default: break;
    }
}

void CGameScene::OnCarStateEvent(u32 frame, u32 id) {
    if (!ctx_.history || !ctx_.history->IsFrameKept(frame)) {
        LoseGameLink(1);
        return;
    }
    switch (ctx_.manager.room.gameMode) {
    case GameMode::Race: ReplayStateRace(frame, id); break;
    case GameMode::Soccer: ReplayStateSoccer(frame, id); break;
    case GameMode::Battle: ReplayStateBattle(frame, id); break;
    default: break;
    }
}

void CGameScene::OnItemEvent(u32 frame, u32 id) {
    if (!ctx_.history || !ctx_.history->IsFrameKept(frame)) {
        LoseGameLink(1);
        return;
    }
    switch (ctx_.manager.room.gameMode) {
    case GameMode::Race: ReplayItemRace(frame, id); break;
    case GameMode::Soccer:
    case GameMode::Battle: ReplayItemArena(frame, id); break;
    default: break;
    }
}

void CGameScene::OnBallEvent(u32 frame, u32) {
    if (!ctx_.history || !ctx_.history->IsFrameKept(frame)) {
        LoseGameLink(1);
        return;
    }
    const u32 now = ctx_.manager.frameNumber;
    for (KObject* o : live_) {
        if (o->GetRuntimeClass() != &KBall_Soccer::classRecord) continue;
        for (u32 v = frame; v <= now; ++v) static_cast<KBall_Soccer*>(o)->SyncFromFrame(v, 1, kReplayStep);
    }
}

void CGameScene::ReplayInputRace(u32 frame, u32 id) {
    const u32 now = ctx_.manager.frameNumber;
    for (u32 v = frame; v <= now; ++v) {
        for (std::size_t i = 0; i < live_.size(); ++i) {
            KObject* o = live_[i];
            if (o->IsKindOf(&KCar::classRecord)) {
                KCar* car = static_cast<KCar*>(o);
                if (car->IsOwnCar()) continue;
                car->StepFrame(v, car->Id() == (id & 0xFF) ? 1 : 0, kReplayStep);
            } else if (o->IsKindOf(&KItem::classRecord)) {
                static_cast<KItem*>(o)->StepFrame(v, 0, kReplayStep);
            } else if (o->GetRuntimeClass() == &KBall_Soccer::classRecord) {
                static_cast<KBall_Soccer*>(o)->SyncFromFrame(v, 0, kReplayStep);
            }
        }
    }
}

void CGameScene::ReplayStateRace(u32 frame, u32) {
    const u32 now = ctx_.manager.frameNumber;
    for (u32 v = frame; v <= now; ++v) {
        for (std::size_t i = 0; i < live_.size(); ++i) {
            KObject* o = live_[i];
            if (o->IsKindOf(&KCar::classRecord))
                static_cast<KCar*>(o)->StepFrameFromState(v, kReplayStep);
            else if (o->IsKindOf(&KItem::classRecord))
                static_cast<KItem*>(o)->StepFrame(v, 0, kReplayStep);
            else if (o->GetRuntimeClass() == &KBall_Soccer::classRecord)
                static_cast<KBall_Soccer*>(o)->SyncFromFrame(v, 0, kReplayStep);
        }
    }
}

void CGameScene::ReplayItemRace(u32 frame, u32 id) {
    const u32 now = ctx_.manager.frameNumber;
    for (u32 v = frame; v <= now; ++v) {
        for (std::size_t i = 0; i < live_.size(); ++i) {
            KObject* o = live_[i];
            if (o->IsKindOf(&KCar::classRecord))
                static_cast<KCar*>(o)->StepFrame(v, 0, kReplayStep);
            else if (o->IsKindOf(&KItem::classRecord))
                static_cast<KItem*>(o)->StepFrame(v, o->Id() == (id & 0xFF) ? 1 : 0, kReplayStep);
        }
    }
}

void CGameScene::ReplayItemArena(u32 frame, u32 id) { ReplayItemRace(frame, id); }
