/*
 * Turns the polled keyboard into race actions. Poll advances three cool-down clocks, hands an
 * observing client over to Observe, and otherwise copies the keys into locals and acts on those
 * copies. Driving bits go straight to the own car, while item use, shots and emoticons leave
 * through the scene as requests, with UseItem deciding about the item keys. A clock returns to 0
 * only when its request is sent, so a refused press can be repeated at once.
 */
#include "race/input/CInputDevice.h"

#include "client/manager/CClientManager.h"
#include "client/net/LobbyProtocol.h"
#include "engine/root/KDirectInput.h"
#include "race/camera/KCamera.h"
#include "race/car/KCar.h"
#include "race/car/KCar_Soccer.h"
#include "race/display/KUI.h"
#include "race/history/CHistoryBuffer.h"
#include "race/items/KBall_Soccer.h"
#include "race/protocol/GameProtocol.h"
#include "race/scene/CGameScene.h"

#include <cmath>


// The key source set by SetKeySource wins over the device. Its bytes are masked to 0..3, so a test
// may pass larger values without producing a fifth state.
u8 CInputDevice::GetKeyState(u8 key) const {
    if (keys_) return keys_[key] & 3;
    return device_ ? static_cast<u8>(device_->GetKeyState(key)) : 0;
}

void CInputDevice::PostRefusal(const char* key) {
    if (scene_) scene_->PostChatLine(scene_->Ctx().Text(key));
}

void CInputDevice::Observe() {
    CClientManager& m = manager_;
    // The 0 key goes first and stores 255, which is no car id, so nobody is watched.
    if (GetKeyState(k0)) {
        m.watchedCar = 255;
    } else {
        for (int r = 1; r <= 8; ++r) {
            // Ranks are tried from 1 up and the first key that is down ends the search, even when
            // its rank has no car or the car is refused. With 2 and 5 both down, only rank 2 is
            // considered.
            if (!GetKeyState(static_cast<u8>(k1 + r - 1))) continue;
            KCar* car = scene_ ? scene_->GetCarAtRank(r) : nullptr;
            if (car && car->Id() != 7) scene_->Watch(car);
            break;
        }
    }
    if (m.state != ClientState::Title && !m.waiting && m.carStateReportOn && scene_) {
        const u8 space = GetKeyState(kSpace);
        if (KCamera* cam = scene_->Camera()) {
            if (space == 1) cam->SetRearView(true);
            if (space == 2) cam->SetRearView(false);
        }
    }
}

void CInputDevice::Poll(u32 stepMs) {
    const float step = static_cast<float>(stepMs) * 0.001f;
    // The clocks run before the early returns below, so cool-downs also expire while the client is
    // inactive or observing.
    itemClock_ += step;
    shootClock_ += step;
    emoticonClock_ += step;
    CClientManager& m = manager_;
    if (!m.active) return;
    if (device_) device_->Poll();
    if (m.observer) {
        Observe();
        return;
    }
    u8 up = GetKeyState(kUp), down = GetKeyState(kDown), left = GetKeyState(kLeft), right = GetKeyState(kRight);
    u8 z = GetKeyState(kZ), x = GetKeyState(kX), c = GetKeyState(kC);
    u8 a = GetKeyState(kA), s = GetKeyState(kS), d = GetKeyState(kD), f = GetKeyState(kF);
    u8 digits[10];  // the keys 1, 2, ..., 9, 0: emoticon slots 0 to 9
    for (int k = 0; k < 10; ++k) digits[k] = GetKeyState(k < 9 ? static_cast<u8>(k1 + k) : static_cast<u8>(k0));
    if (m.state == ClientState::Title || m.waiting || !scene_) return;

    // A player whose own car is in state 11 steps through the ranked cars with left Ctrl until the
    // results arrive. watchIndex_ keeps the place in that cycle between presses.
    if (m.state == ClientState::Game && scene_->Rules().watchWhenOut && ownCar_ && ownCar_->State() == 11 &&
        !scene_->resultsReceived && GetKeyState(kLeftControl) == 1) {
        scene_->Watch(scene_->NextRankedCar(&watchIndex_, false));
    }

    if (m.carStateReportOn) {
        // Clearing the locals also makes the driving bits 0. If the player was steering when the
        // chat line opened, the comparison with lastBits_ below then reports the release, so the
        // car does not drive on with the old keys.
        if (m.raceChatOpen) {
            // Keys typed into the chat line act on nothing else.
            up = down = left = right = z = x = c = a = s = d = f = 0;
            for (u8& k : digits) k = 0;
        } else {
            const u8 tab = GetKeyState(kTab), space = GetKeyState(kSpace);
            if (KUI* ui = scene_->Display()) {
                if (tab == 1) ui->emoticonPanelShown = 1;
                if (tab == 2) ui->emoticonPanelShown = 0;
            }
            if (KCamera* cam = scene_->Camera()) {
                if (space == 1) cam->SetRearView(true);
                if (space == 2) cam->SetRearView(false);
            }
        }
        // Either key of a pair sets the same bit, so changing from Up to Z while one of them stays
        // down reports nothing. Up with Left gives 0x01 | 0x08 = 0x09, and opposite directions may
        // both be set.
        u8 bits = 0;
        if (up || z) bits |= 0x01;
        if (down || x) bits |= 0x02;
        if (right) bits |= 0x04;
        if (left) bits |= 0x08;
        if (ownCar_) ownCar_->SetOwnInput(bits);
        if (bits != lastBits_) scene_->SendInputChange(m.frameNumber, bits);
        UseItem(bits, a, s, d, f);
        // The hold is what the last step applied: a tap read in the step whose
        // update applies the take's relay meets a free ball and is no shot.
        if (scene_->World().ball && KCar_Soccer::Carries(ownCar_) && c == 1 && shootClock_ > 2.0f) {
            KObject* b = scene_->FindObject(raceid::kBall);
            // FindObject returns a plain KObject, so the exact class is compared before the
            // downcast.
            if (b && b->GetRuntimeClass() == &KBall_Soccer::classRecord &&
                static_cast<KBall_Soccer*>(b)->Holder() == ownCar_) {
                const FrameRecord* rec = scene_->Ctx().history ? scene_->Ctx().history->FindFrame(m.frameNumber) : nullptr;
                // Without the history entry of the present frame there is no pose to shoot from.
                // The press is then dropped and the shoot clock keeps its value.
                if (rec) {
                    const CarFrameState& cs = rec->car[ownCar_->Id() & 7];
                    // The shot starts in front of the car along its heading, not at its centre.
                    // The ball's radius is 60, so 66 beyond the car's radius leaves a gap of 6
                    // units between the two circles. At heading 0 the sine is 0 and the cosine 1,
                    // so only z grows, by R.
                    const float R = ownCar_->radius + 66.0f;
                    BallStateEvent e;
                    e.state = 0x1f;
                    e.frame = m.frameNumber;
                    e.holder = ownCar_->Id();
                    e.x = cs.x + R * std::sin(cs.heading);
                    e.z = cs.z + R * std::cos(cs.heading);
                    e.heading = cs.heading;
                    scene_->SendBallStateReport(e);
                    shootClock_ = 0.0f;
                }
            }
        }
        // Stored after the comparison above. Set any earlier, it would equal bits and no change
        // would ever be sent.
        lastBits_ = bits;
    }

    // Emoticons stand outside the carStateReportOn block, but the digits were zeroed there if the
    // chat line is open. The first pressed digit ends the scan, and an empty slot costs no
    // cool-down.
    if (m.state == ClientState::Game && ownCar_ && emoticonClock_ > 3.0f) {
        for (int k = 0; k < 10; ++k) {
            if (digits[k] != 1) continue;
            if (ownCar_->Slots().emoticon[k] != KItemSlots::kNoEmoticon) {
                scene_->SendEmoticonRequest(raceid::EmoticonId(ownCar_->Id(), k));
                emoticonClock_ = 0.0f;
            }
            break;
        }
    }
}

// Sends at most one kind of item per call, in a fixed order of checks: room and mode, the car's
// state, the cool-down, the slot, the room's item set, and the target last. The checks before the
// item set end silently; those after it post a chat line.
void CInputDevice::UseItem(u8, u8 a, u8 s, u8 d, u8 f) {
    CClientManager& m = manager_;
    if (!scene_) return;
    const ModeRules& rules = scene_->Rules();
    if (rules.shopItems && m.room.itemKind == 1) return;
    // The ball's holder stays set after a shot or a knock; what counts is
    // whether the car carries the ball now.
    if (rules.ball && KCar_Soccer::Carries(ownCar_)) return;
    // The clock must be strictly greater than the cool-down, so a value exactly equal to it still
    // refuses.
    if (!ownCar_ || ownCar_->State() != 1 || !(itemClock_ > rules.itemCoolDown)) return;
    // Only a fresh press (1) counts, so a held key does not fire again when the cool-down ends. If
    // several are pressed in one poll, A wins over S, S over D and D over F.
    int slot = a == 1 ? 0 : s == 1 ? 1 : d == 1 ? 2 : f == 1 ? 3 : -1;
    if (slot < 0) return;
    const u8 type = ownCar_->Slots().item[slot];
    if (type == KItemSlots::kEmpty) return;
    bool allowed = false, found = false;
    // Each pair is an allowed flag followed by an item type. The first pair of the type decides,
    // and a type without a pair is refused like a forbidden one.
    for (const auto& pair : m.room.itemSet) {
        if (pair[1] != type) continue;
        found = true;
        allowed = pair[0] != 0;
        break;
    }
    if (!found || !allowed) {
        PostRefusal("SYSTEM_CAN_NOT_USE_ITEM");
        return;
    }
    ItemEvent e;
    e.state = 14;
    e.frame = m.frameNumber;
    e.item = raceid::ItemId(ownCar_->Id(), slot);
    e.target = 255;
    // When rules.ball is set, a carrying car has already returned above, so the launcher can't be
    // among its own targets. The pose is computed anew for each target because the event passed in
    // already names it.
    if (type == 5 && rules.homing == ModeRules::Homing::BallCarriers) {
        // Soccer: one launch at each car that holds the ball.
        bool any = false;
        for (u8 i = 0; i < 8; ++i) {
            KCar* car = scene_->FindCar(i);
            if (!KCar_Soccer::Carries(car)) continue;
            any = true;
            e.target = i;
            ownCar_->Slots().ComputeLaunchPose(slot, &e);
            scene_->SendItemEventReport(e);
            itemClock_ = 0.0f;
        }
        if (!any) PostRefusal("SYSTEM_CAN_NOT_TARGET_HOMING_MSL");
        return;
    }
    if (type == 5) {
        if (rules.homing != ModeRules::Homing::CarAhead) {
            PostRefusal("SYSTEM_CAN_NOT_TARGET_HOMING_MSL");
            return;
        }
        const s32 r = scene_->GetRankOfCar(ownCar_->Id());
        // Homing aims one rank ahead. A car at rank 3 targets rank 2; for the leader r - 1 is 0,
        // and nobody is ahead to aim at.
        if (r - 1 <= 0) {
            PostRefusal("SYSTEM_CAN_NOT_TARGET_HOMING_MSL");
            return;
        }
        e.target = scene_->GetCarIdAtRank(r - 1);
    }
    ownCar_->Slots().ComputeLaunchPose(slot, &e);
    scene_->SendItemEventReport(e);
    itemClock_ = 0.0f;
    // Under shop-item rules the lobby is told as well, with the slot (0..3) as a single byte. The
    // homing launches at ball carriers return earlier and do not reach this report.
    if (rules.shopItems) {
        const u8 used = static_cast<u8>(slot);
        scene_->Ctx().SendToLobby(ToByte(LobbyRequest::ItemUsedReport), &used, 1);
    }
}
