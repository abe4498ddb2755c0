/*
 * Gives the arena car its battle rules: energy that item hits use up, and a count of hits scored.
 * OnItemHit takes the energy, credits the item's owner and lowers the team score. OnEvent lets the
 * base car handle the event first and then puts a car without energy into state 11. DrawMarkers
 * shows both numbers over the other cars.
 */
#include "race/car/KCar_Battle.h"

#include "client/manager/CClientManager.h"
#include "client/title/TitleText.h"
#include "engine/graphics/KSprite.h"
#include "engine/graphics/KViewport.h"
#include "engine/util/ScanKey.h"
#include "race/car/CCarPhysics.h"
#include "race/items/KItem.h"
#include "race/protocol/GameProtocol.h"
#include "race/scene/CGameScene.h"

#include <cstring>
#include <new>

K_IMPLEMENT_CLASS(KCar_Battle, KCar, &KCar_Battle::CreateObject);

KObject* KCar_Battle::CreateObject() { return new (std::nothrow) KCar_Battle(); }

KCar_Battle::KCar_Battle() { arena_ = true; }

bool KCar_Battle::Create(const char* params) {
    // The base goes first because the palette change below needs the car sprite and the player's
    // team.
    const bool ok = KCar::Create(params);
    KResourceManager* res = scene_ ? scene_->Ctx().Resources() : nullptr;
    if (carSprite_) carSprite_->ChangePalette(player_.team == 0 ? 5 : 6, res, 1);
    energy_ = kEnergy;
    hitsScored_ = 0;
    return ok;
}

void KCar_Battle::Mover(CarFrameState* s, const KCarInfo* car, float dt, u8 ground) {
    if (CCarPhysics* p = scene_ ? scene_->Ctx().physics : nullptr)
        p->MoveBattleCar(s, car, dt, ground);
    else
        CCarPhysics().MoveBattleCar(s, car, dt, ground);
}

void KCar_Battle::OnItemHit(const KItem& item) {
    // A car already out of energy loses nothing more, so energy_ stays at 0 or above and neither
    // score moves.
    if (energy_ == 0) return;
    --energy_;
    if (KCar* owner = scene_->FindCar(item.OwnerSlot()); owner && owner->IsKindOf(&KCar_Battle::classRecord))
        static_cast<KCar_Battle*>(owner)->AddHit();
    scene_->teamScore[player_.team == 0 ? 0 : 1] -= 1;
    // Only the hit car's own client reports it, so one hit is not sent by every client.
    if (IsOwnCar()) scene_->Ctx().SendToGame(ToByte(GameRequest::BattleHitReport), nullptr, 0);
}

void KCar_Battle::OnEvent(const char* name, const char* params) {
    if (!scene_) return;
    if (name && std::strcmp(name, "collision") == 0) {
        // A collision that names no item is ignored whole, the game-over
        // check included.
        int guid = -1;
        const char* p = params;
        // The range test comes before the cast to u8, which would fold a guid of 300 onto 44.
        if (!ScanKey(&p, "*guid", "%d", &guid) || guid < raceid::kFirstItem || guid > raceid::kLastItem ||
            !scene_->FindObject(static_cast<u8>(guid)))
            return;
    }
    KCar::OnEvent(name, params);
    // Tested after the base handling so that energy lost during it counts at once; the state 11
    // test keeps the chat line from being posted again.
    if (energy_ != 0 || state_ == 11) return;
    const std::string line = FormatChecked(scene_->Ctx().Text("SYSTEM_BATTLE_GAMEOVER"), {Name()});
    scene_->PostChatLine(line.c_str());
    state_ = 11;
    if (IsOwnCar()) scene_->Manager().carStateReportOn = 0;
}

void KCar_Battle::DrawMarkers(KViewport* target) {
    const CClientManager& m = scene_->Manager();
    if (IsOwnCar() || m.watchedCar == id_) return;
    KSprite* battle = m.battleArchive;
    if (!battle) return;
    // The energy left and the hits scored serve directly as frame numbers.
    battle->DrawInWorld(target, position, player_.team == 0 ? "energy_red" : "energy_blue", energy_, 0, 0, nullptr);
    battle->DrawInWorld(target, position, "font", hitsScored_, 0, 0, nullptr);
}
