#pragma once
// The race set-up: when the game server accepts the join, the just-reset
// scene is filled with the world of the room's mode, the same on every client
// from the room's records, the race seed and the track:
//   backdrop 129 (the track), cars 0..7 at their start points (race: a
//   permutation from the seed; soccer and battle: by team), items 8..39,
//   emoticons 40..119, then in soccer and battle the item boxes 121..128, in
//   soccer the ball 120, the display 130 and the camera 131, last, so that it
//   updates after the cars.
// Music: one generator draw picks "bgm_%d.mp3" (soccer and winter maps pick
// between their two files with a second draw). Run refuses a race it cannot
// build (no map entry, no track), and the caller then drops the game link.
//
// The map's mode byte chooses the world's record of ModeRules.h (its classes,
// start points, boxes, ball and team energy), the room's game mode the rules
// the race plays by; both go to the scene.
#include "platform/Types.h"

#include <vector>

class CGameScene;
class KCar;
class KItem;
class KUI;
class KObject;
struct MapInfo;
struct ModeRules;

// The start order: its own copy of the race seed as generator state and the
// permutation of 0..n-1 (100 x n swaps of two drawn indices).
class StartOrder {
public:
    StartOrder(u32 seed, int n);
    int At(int m) const;  // entry m; past the end, the last entry (or m itself when empty)
    int Size() const { return n_; }
    u32 Next();

private:
    u32 state_;
    int n_;
    int order_[8] = {0, 1, 2, 3, 4, 5, 6, 7};
};

class CRaceSetup {
public:
    explicit CRaceSetup(CGameScene& scene) : scene_(scene) {}
    bool Run();
    // The number of "bgm_*.mp3" files in the music folder.
    int CountRaceBgm() const;
    // The map table's entry the room's selector names, or null.
    const MapInfo* SelectMap() const;

private:
    // The cars at their start points, their items and emoticons, the boxes
    // and the ball of the world's mode, its display.
    void CreateObjects(StartOrder& order);
    void ChooseMusic(const MapInfo& map);
    void AddItemsAndEmoticons();
    void AddItemBoxes();
    void AddBall();
    void AddCar(int slot, const float pos[3], float heading, u32 startIndex);
    void AddDisplay();

    CGameScene& scene_;
    const ModeRules* world_ = nullptr;
};
