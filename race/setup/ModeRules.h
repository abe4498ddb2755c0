#pragma once
// The game modes' rules, one record a mode (ModeRules.cpp): a mode is read
// there, not in mode checks spread over the race. Soccer and battle are the
// race's own mechanisms with other values and classes.
//
// The race's set-up chooses two records (CGameScene::SetRules): the map's
// mode byte chooses the world it builds (the classes of the cars, items and
// display, the start points, the item boxes, the ball, the team energy, what
// the standings carry and the car they show, when the display sends
// LeaveRace), and the room's game mode the rules the race plays by (the
// replays and the view, the items, the cool-down, the boxes' respawn, what a
// leaving car takes with it). Every room the lobby makes plays on a map of
// its own mode, so the two are one record there; a mode this client does not
// know builds nothing and plays by nothing.
#include "client/services/ClientIds.h"
#include "platform/Types.h"

class KCar;
class KItem;
class KUI;

struct ModeRules {
    // Whom a homing missile flies at.
    enum class Homing : u8 { None, CarAhead, BallCarriers };
    // What the game server's standings carry: the ranking of the racers,
    // or how a match ended and its score.
    enum class Standings : u8 { None, Ranking, MatchEnd };

    GameMode mode;

    // ---- the world the set-up builds ----
    // The classes of the mode's cars, items and display; null: no world.
    KCar* (*makeCar)();
    KItem* (*makeItem)();
    KUI* (*makeDisplay)();
    // Start points by team (0 to 3, 4 to 7), else by the seed's permutation.
    bool teamStarts;
    // The eight item boxes, where the map has their points.
    bool itemBoxes;
    // The soccer ball. Its carrier shoots with C, uses no item, and drops it
    // when leaving the race.
    bool ball;
    // Every car brings its energy (3) to its team's score and takes what it
    // has left away when it leaves the race.
    bool teamEnergy;
    // The display sends LeaveRace this long after the standings (seconds;
    // in team rooms the second).
    float leaveAfter, leaveAfterInTeams;
    Standings standings;
    // The standings take the camera and the display back to the own car from
    // the one its player watched while out of the match.
    bool ownCarAtStandings;

    // ---- the rules the race plays by ----
    // The history replays the world, the scene draws it and the cars of the
    // players who leave go; none of this in a mode unknown here.
    bool played;
    // An observer who watches no car sees the top view of the track.
    bool observerTopView;
    // The items are the player's own, bought in the shop: a room without
    // items has none to use, a used one leaves the player's record too and is
    // reported to the lobby, the homing missile flies at the car ahead, and
    // the display covers the slots of the items the room leaves out. The
    // lobby reads the same word (UsesShopItems, client/services/ClientIds.h)
    // when it hands the race the players' items.
    bool shopItems;
    Homing homing;
    // A car out of the match (state 11) watches the next car with Ctrl.
    bool watchWhenOut;
    // A negative map selector names the id of a random track.
    bool randomMaps;
    // Seconds between two uses of items.
    float itemCoolDown;
    // Seconds an item box stays away after its claim (0: back at once).
    float boxRespawn;

    float LeaveAfter(u32 teamMode) const { return teamMode ? leaveAfterInTeams : leaveAfter; }

    // The record of a mode value (a room's game mode, a map's mode byte); a
    // value of no mode gives the record of none.
    static const ModeRules& Of(int mode);
    static const ModeRules& Of(GameMode mode) { return Of(static_cast<int>(ToInt(mode))); }
};
