// Ranking every step (finished cars by finish time, then crossings, then the
// angle along the lap; ties by car id, so every client orders equal cars
// alike) and the results of the standings.
#include "race/scene/CGameScene.h"

#include "client/manager/CClientManager.h"
#include "client/title/CTitleManager.h"
#include "engine/graphics/KMap.h"
#include "race/car/KCar.h"
#include "race/display/KUI.h"

#include <algorithm>

void CGameScene::ComputeRanks() {
    const CClientManager& m = ctx_.manager;
    if (resultsReceived || m.state != ClientState::Game) return;
    const bool observerRoom = InRoomWithObserver();
    KMap* map = Map();
    RankEntry entries[8];
    int n = 0;
    for (u8 id = 0; id < 8; ++id) {
        KCar* car = FindCar(id);
        if (!car) continue;
        RankEntry& e = entries[n++];
        e.car = id;
        if (observerRoom && id == 7) {
            e.trackAngle = 0.0f;
            e.finishTime = 0;
            e.crossings = -100;
        } else {
            e.trackAngle = map ? map->GetTrackAngle(car->position) : 0.0f;
            e.finishTime = static_cast<u32>(car->FinishTime());
            e.crossings = car->Crossings();
        }
    }
    rankedCount = n;
    auto before = [observerRoom](const RankEntry& a, const RankEntry& b) {
        if (observerRoom && (a.car == 7) != (b.car == 7)) return b.car == 7;
        if (a.finishTime != b.finishTime) return a.finishTime < b.finishTime;
        if (a.crossings != b.crossings) return a.crossings > b.crossings;
        if (a.trackAngle != b.trackAngle) return a.trackAngle > b.trackAngle;
        return a.car < b.car;
    };
    // At most 8 entries, a total order: an insertion sort, in place.
    for (int i = 1; i < n; ++i)
        for (int j = i; j > 0 && before(entries[j], entries[j - 1]); --j) std::swap(entries[j], entries[j - 1]);
    for (RankEntry& r : rankTable) r.car = 255;
    for (int i = 0; i < n; ++i) rankTable[i] = entries[i];
}

u8 CGameScene::GetCarIdAtRank(s32 rank) const { return rank >= 1 && rank <= 8 ? rankTable[rank - 1].car : 255; }

KCar* CGameScene::GetCarAtRank(s32 rank) const {
    const u8 id = GetCarIdAtRank(rank);
    return id == 255 ? nullptr : FindCar(id);
}

s32 CGameScene::GetRankOfCar(u8 car) const {
    for (s32 i = 0; i < rankedCount && i < 8; ++i)
        if (rankTable[i].car == car) return i + 1;
    return -1;
}

const ResultEntry* CGameScene::GetResultEntry(s32 place) const {
    if (place < 1 || place > 8 || resultTable[place - 1].car == 255) return nullptr;
    return &resultTable[place - 1];
}

s32 CGameScene::GetResultPlaceOfCar(u8 car) const {
    for (s32 i = 0; i < resultCount && i < 8; ++i)
        if (resultTable[i].car == car) return i + 1;
    return -1;
}

void CGameScene::UpdateLevelChange() {
    CTitleManager* title = ctx_.Title();
    const PlayerInfo* own = ctx_.OwnRecord();
    if (!title || !own) return;
    // The car id is the room slot's low byte.
    const s32 place = GetResultPlaceOfCar(static_cast<u8>(own->number & 0xFF));
    // A player missing from the results keeps the experience as it is.
    if (place < 1) return;
    u32 xp = own->experience;
    if (place <= countedResults) {
        xp = static_cast<u32>(static_cast<s64>(xp) + resultTable[place - 1].experience);
    } else {
        xp = xp <= 1 ? 0 : xp - 1;
    }
    const int level = title->GetLevel(xp);
    if (!display_) return;
    if (own->level < level)
        display_->levelChange = 0;
    else if (own->level > level)
        display_->levelChange = 1;
}
