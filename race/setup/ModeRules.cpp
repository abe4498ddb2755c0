#include "race/setup/ModeRules.h"

#include "race/car/KCar.h"
#include "race/car/KCar_Battle.h"
#include "race/car/KCar_Soccer.h"
#include "race/display/KUI.h"
#include "race/display/KUI_Battle.h"
#include "race/display/KUI_Soccer.h"
#include "race/items/KItem.h"
#include "race/items/KItem_Battle.h"
#include "race/items/KItem_Soccer.h"

#include <new>

namespace {

template <class T, class Base>
Base* Make() {
    return new (std::nothrow) T();
}

using H = ModeRules::Homing;
using S = ModeRules::Standings;

// The race: laps of a track from the seed's start order, with the items of
// the shop.
constexpr ModeRules kRace{
    .mode = GameMode::Race,
    .makeCar = &Make<KCar, KCar>,
    .makeItem = &Make<KItem, KItem>,
    .makeDisplay = &Make<KUI, KUI>,
    .teamStarts = false,
    .itemBoxes = false,
    .ball = false,
    .teamEnergy = false,
    .leaveAfter = 12.0f,
    .leaveAfterInTeams = 18.0f,
    .standings = S::Ranking,
    .ownCarAtStandings = false,
    .played = true,
    .observerTopView = true,
    .shopItems = UsesShopItems(GameMode::Race),
    .homing = H::CarAhead,
    .watchWhenOut = false,
    .randomMaps = true,
    .itemCoolDown = 2.0f,
    .boxRespawn = 0.0f,
};

// Soccer: two teams in an arena, a ball, goals; items from the boxes.
constexpr ModeRules kSoccer{
    .mode = GameMode::Soccer,
    .makeCar = &Make<KCar_Soccer, KCar>,
    .makeItem = &Make<KItem_Soccer, KItem>,
    .makeDisplay = &Make<KUI_Soccer, KUI>,
    .teamStarts = true,
    .itemBoxes = true,
    .ball = true,
    .teamEnergy = false,
    .leaveAfter = 8.0f,
    .leaveAfterInTeams = 8.0f,
    .standings = S::MatchEnd,
    .ownCarAtStandings = false,
    .played = true,
    .observerTopView = false,
    .shopItems = UsesShopItems(GameMode::Soccer),
    .homing = H::BallCarriers,
    .watchWhenOut = false,
    .randomMaps = false,
    .itemCoolDown = 2.0f,
    .boxRespawn = 10.0f,
};

// Battle: two teams in an arena, each car's energy its team's; items from
// the boxes, with a longer cool-down.
constexpr ModeRules kBattle{
    .mode = GameMode::Battle,
    .makeCar = &Make<KCar_Battle, KCar>,
    .makeItem = &Make<KItem_Battle, KItem>,
    .makeDisplay = &Make<KUI_Battle, KUI>,
    .teamStarts = true,
    .itemBoxes = true,
    .ball = false,
    .teamEnergy = true,
    .leaveAfter = 8.0f,
    .leaveAfterInTeams = 8.0f,
    .standings = S::MatchEnd,
    .ownCarAtStandings = true,
    .played = true,
    .observerTopView = false,
    .shopItems = UsesShopItems(GameMode::Battle),
    .homing = H::None,
    .watchWhenOut = true,
    .randomMaps = false,
    .itemCoolDown = 4.0f,
    .boxRespawn = 5.0f,
};

// A mode value this client does not know: no world, no play.
constexpr ModeRules kNone{
    .mode = static_cast<GameMode>(255),
    .makeCar = nullptr,
    .makeItem = nullptr,
    .makeDisplay = nullptr,
    .teamStarts = false,
    .itemBoxes = false,
    .ball = false,
    .teamEnergy = false,
    .leaveAfter = 12.0f,
    .leaveAfterInTeams = 18.0f,
    .standings = S::None,
    .ownCarAtStandings = false,
    .played = false,
    .observerTopView = false,
    .shopItems = UsesShopItems(static_cast<GameMode>(255)),
    .homing = H::None,
    .watchWhenOut = false,
    .randomMaps = false,
    .itemCoolDown = 2.0f,
    .boxRespawn = 0.0f,
};

}  // namespace

const ModeRules& ModeRules::Of(int mode) {
    switch (mode) {
    case 0: return kRace;
    case 1: return kSoccer;
    case 2: return kBattle;
    default: return kNone;
    }
}
