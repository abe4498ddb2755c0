// The game-server protocol: every message the client understands, and the
// senders of the race. A handler reads its whole payload with the bounded
// reader, drops the message when it was short (the reader overran), names
// an id of the wrong kind or carries floats outside the world (WorldLimits),
// and only then acts.
#include "race/scene/CGameScene.h"

#include "client/manager/CClientManager.h"
#include "client/net/CNetworkDevice.h"
#include "client/title/CTitleManager.h"
#include "client/title/TitleText.h"
#include "engine/graphics/KMap.h"
#include "engine/sound/KSoundManager.h"
#include "engine/util/ByteBuffer.h"
#include "engine/util/FormatTemp.h"
#include "platform/Clock.h"
#include "platform/Cp949.h"
#include "platform/Trace.h"
#include "race/camera/KCamera.h"
#include "race/car/KCar.h"
#include "race/car/KCar_Soccer.h"
#include "race/display/KUI_Soccer.h"
#include "race/display/KUI.h"
#include "race/history/CHistoryBuffer.h"
#include "race/items/KBall_Soccer.h"
#include "race/items/KEmoticon.h"
#include "race/items/KItem.h"
#include "race/items/KItembox.h"
#include "race/protocol/GameProtocol.h"
#include "race/setup/CRaceSetup.h"

#include <cstring>

using M = GameMessage;

// Each handler receives its own copy of the reader, so it starts at the payload's first byte. The
// result is true for every type, handled or not, and also when a handler dropped the message.
bool CGameScene::OnPacket(u8 type, const u8* payload, u32 length) {
    const ByteReader r(payload, length);
    switch (static_cast<M>(type)) {
    case M::GameJoinResult: OnGameJoinResult(r); break;
    case M::CarStateUpdate: OnCarStateUpdate(r); break;
    case M::RaceClockStart: OnRaceClockStart(); break;
    case M::InputRelay: OnInputRelay(r); break;
    case M::ItemEventRelay: OnItemEventRelay(r); break;
    case M::RaceStandings: OnRaceStandings(r); break;
    case M::TimeSync: OnTimeSync(r); break;
    case M::TimeEcho: OnTimeEcho(r); break;
    case M::EmoticonRelay: OnEmoticonRelay(r); break;
    case M::BallStateRelay: OnBallStateRelay(r); break;
    case M::GoalNotice: OnGoalNotice(r); break;
    case M::KickOff: OnKickOff(r); break;
    case M::ItemHitRelay: OnItemHitRelay(r); break;
    default: break;  // unknown types are consumed
    }
    return true;
}

void CGameScene::OnGameJoinResult(ByteReader r) {
    u8 result = 0;
    r = GetU8(r, &result);
    // Only the link's first answer counts: a repeat would build the world
    // again under the running race and send GameReady again.
    if (r.Overrun() || joinAnswered_) return;
    CClientManager& m = ctx_.manager;
    // Any non-zero result is a refusal. The flag is set here as well, so an acceptance that
    // arrives after it is ignored; the link is closed and the client stays waiting.
    if (result != 0) {
        joinAnswered_ = true;
        if (CNetworkDevice* n = ctx_.Network()) n->CloseGame();
        m.loadingClock = 0.0f;
        m.waiting = 1;
        return;
    }
    m.SetState(ClientState::Game);  // resets the scene, and with it the flag
    // This must follow SetState: set before it, the flag would be cleared by the reset and a
    // second answer would get through the check above.
    joinAnswered_ = true;
    m.loadingClock = 0.0f;
    m.waiting = 1;
    // The world has to stand before GameReady goes out. When the set-up fails the link is given up
    // instead, and the server never hears that this client is ready.
    if (!CRaceSetup(*this).Run()) {
        // A race this client cannot build (no track, no map entry).
        LoseGameLink(1);
        return;
    }
    SendGameReady();
}

// Starts the race clock from zero and ends the waiting that the join answer began. The latency
// measured so far is kept as the initial one, while the frame difference and both times of an
// earlier sync are cleared together with the frame timer.
void CGameScene::OnRaceClockStart() {
    CClientManager& m = ctx_.manager;
    m.initialLatency = m.currentLatency;
    m.frameDifference = 0;
    m.serverTime = 0.0f;
    m.clientTime = 0.0f;
    m.KFrameTimer::Reset();
    m.waiting = 0;
}

namespace {
// The unsigned subtraction survives a wrap of the millisecond clock: sent 0xFFFFFFF6 and now 10
// differ by 20, which gives 10. A sent time later than now comes out negative.
s32 HalfTrip(u32 now, u32 sent) { return static_cast<s32>(now - sent) / 2; }
}  // namespace

void CGameScene::OnTimeEcho(ByteReader r) {
    u32 sent = 0;
    r = GetU32(r, &sent);
    if (r.Overrun()) return;
    // A negative half trip is stored as its unsigned bit pattern; OnTimeSync casts it back to
    // signed before using it.
    ctx_.manager.currentLatency = static_cast<u32>(HalfTrip(plat::NowMs(), sent));
}

void CGameScene::OnCarStateUpdate(ByteReader r) {
    CarStateEvent e;
    r = ReadCarStateEvent(r, &e);
    if (r.Overrun() || e.car >= 8 || !limits_.Admits(e)) return;
    if (ctx_.history) ctx_.history->PushState(e);
    CClientManager& m = ctx_.manager;
    // The relay of the own car's state doubles as a latency probe, measured like the time echo:
    // half of the time since the stamp in the record.
    if (m.ownCar && m.ownCar->id == e.car) m.currentLatency = static_cast<u32>(HalfTrip(plat::NowMs(), e.time));
}

void CGameScene::OnTimeSync(ByteReader r) {
    u32 serverFrame = 0, serverTime = 0;
    r = GetU32(r, &serverFrame);
    r = GetU32(r, &serverTime);
    if (r.Overrun()) return;
    CClientManager& m = ctx_.manager;
    // 64-bit arithmetic: a frame difference times 40 must not wrap.
    const s64 d = static_cast<s32>(m.frameNumber - serverFrame);
    // A frame counts 40 ms. Three frames ahead with a latency of 50 gives 120 - 50 = 70, so the
    // step adjustment is +0.002; one frame ahead with a latency of 60 gives -20, so it is -0.002.
    // Only the sign matters, not the size.
    const s64 e = d * 40 - static_cast<s64>(static_cast<s32>(m.currentLatency));
    m.stepAdjustment = e < 0 ? -0.002f : (e > 0 ? 0.002f : 0.0f);
    // Kept in milliseconds and without the latency taken off: three frames ahead are stored as
    // 120.
    m.frameDifference = static_cast<s32>(d * 40);
    m.serverTime = static_cast<float>(static_cast<double>(serverTime) * 0.001);
    m.clientTime = static_cast<float>(static_cast<double>(plat::NowMs() - m.StartTime()) * 0.001);
    // Worked out again in double from the integer clocks, since the two members above have already
    // been rounded to float.
    const double drift = static_cast<double>(plat::NowMs() - m.StartTime()) * 0.001 -
                         static_cast<double>(serverTime) * 0.001;
    // The tolerance of 1.6 s either way equals 40 frames of 40 ms. Beyond it the link is given up
    // rather than corrected by the small step adjustment.
    if (drift > 1.6 || drift < -1.6) LoseGameLink(2);
}

void CGameScene::OnInputRelay(ByteReader r) {
    InputEvent e;
    r = ReadInputEvent(r, &e);
    if (r.Overrun() || e.car >= 8) return;
    if (ctx_.history) ctx_.history->PushInput(e);
}

void CGameScene::OnBallStateRelay(ByteReader r) {
    BallStateEvent e;
    r = ReadBallStateEvent(r, &e);
    // The holder is a car slot from 0 to 7 or the value 255; anything between them drops the whole
    // record.
    if (r.Overrun() || (e.holder >= 8 && e.holder != 255) || !limits_.Admits(e)) return;
    if (ctx_.history) ctx_.history->PushBall(e);
}

void CGameScene::OnItemEventRelay(ByteReader r) {
    ItemEvent e;
    r = ReadItemEvent(r, &e);
    if (r.Overrun() || e.item < raceid::kFirstItem || e.item > raceid::kLastItem || !limits_.Admits(e)) return;
    // State 14 empties the owner's slot at once, outside the history. Items are numbered from 8,
    // four to a car: item 13 gives owner (13 - 8) / 4 = 1 and slot 13 - 8 - 4 = 1. The record
    // itself is pushed even when the owner is not there.
    if (e.state == 14) {
        const u8 owner = static_cast<u8>((e.item - 8) / 4);
        if (KCar* car = FindCar(owner)) car->Slots().ClearItem(e.item - 8 - 4 * owner, rules_->shopItems);
    }
    if (ctx_.history) ctx_.history->PushItem(e);
}

void CGameScene::OnItemHitRelay(ByteReader r) {
    u8 car = 0, item = 0, type = 0, box = 0;
    r = GetU8(r, &car);
    r = GetU8(r, &item);
    r = GetU8(r, &type);
    r = GetU8(r, &box);
    // The value is not used, but it has to be read: a message that ends before it counts as short
    // and is dropped.
    r = GetU32(r, nullptr);
    if (r.Overrun()) return;
    // The item must be one of that car's own four. Each of the three steps
    // is done when its object is there: a claimer who has left meanwhile
    // still leaves the box exploded and the item re-created.
    if (car >= 8 || item < raceid::ItemId(car, 0) || item > raceid::ItemId(car, 3)) return;
    // The check above keeps this slot index within 0 to 3.
    if (KCar* c = FindCar(car)) c->Slots().SetItem(item - raceid::ItemId(car, 0), type);
    if (KObject* o = FindObject(item); o && o->IsKindOf(&KItem::classRecord))
        o->Create(FormatTemp("*id %d *type %d", static_cast<int>(item), static_cast<int>(type)));
    // A box id outside the box range skips this step only; the slot and the item have already been
    // updated.
    if (box >= raceid::kFirstBox && box <= raceid::kLastBox) {
        if (KObject* b = FindObject(box); b && b->IsKindOf(&KItembox::classRecord)) b->SetState(19);
    }
}

void CGameScene::OnEmoticonRelay(ByteReader r) {
    // The 14 payload bytes go in from index 1 and record[0] stays 0, so the object id at record[2]
    // is the payload's second byte, where SendEmoticonRequest puts it too.
    u8 record[15] = {};
    r = GetBytes(r, record + 1, 14);
    if (r.Overrun()) return;
    const u8 id = record[2];
    if (id < raceid::kFirstEmoticon || id > raceid::kLastEmoticon) return;
    KObject* o = FindObject(id);
    if (o && o->GetRuntimeClass() == &KEmoticon::classRecord) static_cast<KEmoticon*>(o)->SetData(record);
}

void CGameScene::OnGoalNotice(ByteReader r) {
    u32 frame = 0;
    u8 side = 0, scorer = 0;
    r = GetU32(r, &frame);
    r = GetU8(r, &side);
    r = GetU8(r, &scorer);
    if (r.Overrun()) return;
    // The frame is kept even when the side is out of range; in that case no score changes and the
    // scoring team stays as it was.
    goalFrame = frame;
    if (side < 2) {
        ++teamScore[side];
        scoringTeam = side;
    }
    // A scorer that names no player of the room (8 and above, an empty slot)
    // still scores for the side, but has no name to log or announce.
    const PlayerInfo* rec = scorer < 8 ? ctx_.SlotRecord(scorer) : nullptr;
    // The side is the team that gets the point, not the scorer's. A scorer of team 0 with side 1
    // adds a point to team 1 and is announced with the suicide text.
    const bool ownTeam = rec && side == rec->team;
    if (rec) {
        // The log keeps the first 20 goals; later ones are still announced.
        for (GoalLogEntry& g : goalLog) {
            // An entry with car 255 is free, so the first such entry takes this goal.
            if (g.car != 255) continue;
            g.car = scorer;
            g.side = side;
            // The limit is one byte below the field's size, which leaves room for the terminator
            // written after the copy.
            const std::size_t n = plat::Cp949FitLength(rec->nickname, sizeof g.name - 1);
            std::memcpy(g.name, rec->nickname, n);
            g.name[n] = 0;
            g.ownTeamGoal = ownTeam ? 1 : 0;
            break;
        }
    }
    for (u8 i = 0; i < 8; ++i)
        if (KCar* c = FindCar(i); c && c->State() != 4) c->SetState(11);
    if (rec) {
        const std::string text =
            FormatChecked(ctx_.Text(ownTeam ? "SYSTEM_GOAL_IN" : "SYSTEM_SUICIDE_GOAL_IN"), {rec->nickname});
        PostChatLine(text.c_str());
    }
    if (display_ && display_->IsKindOf(&KUI_Soccer::classRecord)) static_cast<KUI_Soccer*>(display_)->SetGoalBannerActive(1);
}

// Puts every present car on its start point by pushing a state record for the kick-off frame into
// the history instead of moving the car directly. The ball is then given to the kicker and the
// scoring team of the last goal is cleared.
void CGameScene::OnKickOff(ByteReader r) {
    u32 frame = 0, time = 0;
    u8 kicker = 0;
    r = GetU32(r, &frame);
    r = GetU8(r, &kicker);
    r = GetU32(r, &time);
    if (r.Overrun()) return;
    KMap* map = Map();
    for (u8 i = 0; i < 8; ++i) {
        KCar* c = FindCar(i);
        if (!c) continue;
        const u32 start = c->Player().startIndex;  // stored by the soccer set-up
        CarStateEvent e;
        e.frame = frame;
        e.time = time;
        e.car = i;
        // A start index out of range leaves the car where it is.
        if (map && start < 8) {
            e.x = map->startPoints[start][0];
            e.z = map->startPoints[start][2];
            // Team 0 takes the first line angle, any other team value the second.
            e.heading = map->lineAngles[c->Player().team == 0 ? 0 : 1];
        } else {
            e.x = c->position[0];
            e.z = c->position[2];
            e.heading = c->rotation[1];
        }
        e.flags = 0x10;
        if (ctx_.history) ctx_.history->PushState(e);
        if (c->IsKindOf(&KCar_Soccer::classRecord)) static_cast<KCar_Soccer*>(c)->KickOffReset(i == kicker ? 1 : 0);
    }
    if (KObject* b = FindObject(raceid::kBall); b && b->GetRuntimeClass() == &KBall_Soccer::classRecord) {
        KBall_Soccer* ball = static_cast<KBall_Soccer*>(b);
        if (KCar* k = FindCar(kicker); k && k->IsKindOf(&KCar_Soccer::classRecord)) {
            ball->SetHolder(static_cast<KCar_Soccer*>(k));
        } else {
            // Without a soccer car in the kicker's slot there is no object to hold the ball, but
            // the slot number is still recorded.
            ball->SetHolder(nullptr);
            ball->SetHolderSlot(kicker);
        }
        ball->PlaceForKickOff();
    }
    SetScoringTeam(-1);
    ctx_.PlayEffect("ui_kickoff", "ui_kickoff.wav", 0, 1.0f);
}

// The mode's kind of standings decides the payload's layout. Both branches read everything into
// locals first, so a short message leaves the earlier results untouched; other kinds return before
// the shared ending.
void CGameScene::OnRaceStandings(ByteReader r) {
    CClientManager& m = ctx_.manager;
    const ModeRules::Standings kind = world_->standings;
    if (kind == ModeRules::Standings::Ranking) {
        u8 n = 0;
        r = GetU8(r, &n);
        ResultEntry entries[8];
        // All n entries are read, because the team result follows the last one. With n = 10 the
        // final two are read past and discarded.
        for (u32 i = 0; i < n; ++i) {
            ResultEntry e;
            r = ReadResultEntry(r, &e);
            if (i < 8) entries[i] = e;  // at most 8 are kept
        }
        TeamResult team;
        r = ReadTeamResult(r, &team);
        if (r.Overrun()) return;
        const u32 kept = n < 8 ? n : 8;
        for (u32 i = 0; i < 8; ++i) resultTable[i] = i < kept ? entries[i] : ResultEntry{};
        teamResult = team;
        resultsReceived = 1;
        countedResults = 0;
        // First place counts with positive experience even without a finish frame; the other
        // places need a finish frame. With finish frames 900, 0, 0 the count is 1, and
        // UpdateLevelChange then takes experience from places 2 and 3 instead of adding it.
        for (u32 i = 0; i < kept; ++i)
            if ((i == 0 && resultTable[i].experience > 0) || resultTable[i].finishFrame != 0) ++countedResults;
        for (u32 i = 0; i < kept; ++i) {
            KCar* c = FindCar(resultTable[i].car);
            if (!c || c->State() == 4) continue;
            if (resultTable[i].finishFrame == 0)
                c->SetState(12);
            else if (c->State() != 11)
                c->SetState(11);
        }
        // Must be set before UpdateLevelChange, which finds the own car's place by searching only
        // this many entries. It relies on countedResults as well.
        resultCount = static_cast<s32>(kept);
        UpdateLevelChange();
    } else if (kind == ModeRules::Standings::MatchEnd) {
        u8 endKind = 0, score0 = 0, score1 = 0;
        TeamResult team;
        r = GetU8(r, &endKind);
        r = ReadTeamResult(r, &team);
        r = GetU8(r, &score0);
        r = GetU8(r, &score1);
        if (r.Overrun()) return;
        matchEndKind = endKind;
        teamResult = team;
        // The final scores replace the ones counted up by OnGoalNotice, so a goal notice that was
        // dropped does not distort the result.
        teamScore[0] = score0;
        teamScore[1] = score1;
        resultsReceived = 1;
        for (u8 i = 0; i < 8; ++i)
            if (KCar* c = FindCar(i); c && c->State() != 4 && c->State() != 11) c->SetState(11);
        if (world_->ownCarAtStandings && m.ownCar && m.watchedCar != 254) Watch(FindCar(m.ownCar->id));
    } else {
        return;
    }
    // Only the first standings set the frame; a repeat keeps it.
    if (standingsFrame_ == kNoFrame) standingsFrame_ = m.frameNumber;
    if (m.carStateReportOn) m.carStateReportOn = 0;
    if (KSoundManager* s = ctx_.Sound()) s->StopBgm();
    ctx_.PlayEffect("ui_end", "ui_end.mp3", 0, 1.0f);
}

// ---- senders ----

void CGameScene::SendGameReady() { ctx_.SendToGame(ToByte(GameRequest::GameReady), nullptr, 0); }

void CGameScene::SendInputChange(u32 frame, u8 bits) {
    u8 p[5];
    ByteWriter w(p, sizeof p);
    w = PutU32(w, frame);
    w = PutU8(w, bits);
    ctx_.SendToGame(ToByte(GameRequest::InputChange), p, static_cast<u32>(w.Size()));
}

void CGameScene::SendItemEventReport(const ItemEvent& e) {
    u8 p[21];
    ByteWriter w = WriteItemEvent(ByteWriter(p, sizeof p), e);
    ctx_.SendToGame(ToByte(GameRequest::ItemEventReport), p, static_cast<u32>(w.Size()));
}

void CGameScene::SendBallStateReport(const BallStateEvent& e) {
    u8 p[30];
    ByteWriter w = WriteBallStateEvent(ByteWriter(p, sizeof p), e);
    ctx_.SendToGame(ToByte(GameRequest::BallStateReport), p, static_cast<u32>(w.Size()));
}

void CGameScene::SendGoalReport(u32 frame, u8 side, u8 car) {
    u8 p[6];
    ByteWriter w(p, sizeof p);
    w = PutU32(w, frame);
    w = PutU8(w, side);
    w = PutU8(w, car);
    ctx_.SendToGame(ToByte(GameRequest::GoalReport), p, static_cast<u32>(w.Size()));
}

void CGameScene::SendCarFinished(u32 frame, u8 random) {
    u8 p[5];
    ByteWriter w(p, sizeof p);
    w = PutU32(w, frame);
    w = PutU8(w, random);
    ctx_.SendToGame(ToByte(GameRequest::CarFinished), p, static_cast<u32>(w.Size()));
}

void CGameScene::SendEmoticonRequest(u8 objectId) {
    // The bytes after the object id are zero, filled in by the initializer.
    u8 p[14] = {14, objectId};
    ctx_.SendToGame(ToByte(GameRequest::EmoticonRequest), p, sizeof p);
}

void CGameScene::SendItemHitReport(u8 car, u8 item, u8 box, u32 frame) {
    u8 p[8];
    ByteWriter w(p, sizeof p);
    w = PutU8(w, car);
    w = PutU8(w, item);
    // The type byte goes out as 0; in the relay, OnItemHitRelay reads the item's type from this
    // position.
    w = PutU8(w, 0);
    w = PutU8(w, box);
    w = PutU32(w, frame);
    ctx_.SendToGame(ToByte(GameRequest::ItemHitReport), p, static_cast<u32>(w.Size()));
}

// Closes the link and leaves the reason with the title manager. Reason 1 is given for lost history
// and for a failed set-up, reason 2 for clock drift; only reason 1 puts the client back to
// waiting.
void CGameScene::LoseGameLink(s32 reason) {
    CClientManager& m = ctx_.manager;
    plat::trace::Event("gamelink", {"lost", reason == 1 ? "history" : "clock"});
    if (CNetworkDevice* n = ctx_.Network()) n->CloseGame();
    if (CTitleManager* t = ctx_.Title()) t->gameLinkLossReason = reason;
    m.loadingClock = 0.0f;
    if (reason == 1) m.waiting = 1;
}
