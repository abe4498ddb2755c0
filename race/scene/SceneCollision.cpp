// The car's sweep: its circle moved along the step's displacement against
// the track's walls and the scene's objects, the first contact winning (a tie
// goes to the wall); car contacts exchange momentum with restitution 0.5;
// contacts the server must hear of are reported by the client that owns the
// item or the claiming car. The arena's sweep adds goal cells as walls, team
// mates that pass, the ball taken by touch and the carrier's knocks.
#include "race/scene/CGameScene.h"

#include "client/manager/CClientManager.h"
#include "engine/graphics/KMap.h"
#include "race/car/CCarPhysics.h"
#include "race/car/KCar.h"
#include "race/car/KCar_Soccer.h"
#include "race/items/KBall_Soccer.h"
#include "race/history/CHistoryBuffer.h"
#include "race/items/KItem.h"
#include "race/items/KItembox.h"
#include "race/math/KVector2.h"
#include "race/protocol/GameProtocol.h"

#include <cmath>

namespace {

// These types spare their owner, or the owner's whole team when teams play, and are disarmed by
// their first report.
bool IsBombOrDung(u8 type) { return type == 1 || type == 128; }

// Measured on the ground plane: the height in p[1] and q[1] does not count.
float Distance2DTo(const float p[3], const float q[3]) { return Distance2D(p[0], p[2], q[0], q[2]); }

}  // namespace

bool SegmentCircleEntry(float sx, float sz, float dx, float dz, float R, float hit[2]) {
    const float ex = sx + dx, ez = sz + dz;
    float cand[2][2];
    // The end points are compared, not dx with 0: a dx so small that sx + dx rounds to sx would
    // otherwise divide by zero in the slope below.
    if (sx == ex) {
        if (sx < -R || sx > R) return false;
        const float h = std::sqrt(R * R - sx * sx);
        cand[0][0] = sx;
        cand[0][1] = h;
        cand[1][0] = sx;
        cand[1][1] = -h;
    } else {
        // The path's line z = m * x + b is put into x * x + z * z = R * R and solved for x. From
        // (-10, 0) moving (20, 0) with R = 5, m and b are 0, disc is 25 and the candidates are x =
        // 5 and x = -5; both lie on the path, and -5 wins, being 5 from the start against 15.
        const float m = (ez - sz) / (ex - sx);
        const float b = sz - m * sx;
        const float disc = R * R * m * m - b * b + R * R;
        // A negative value means that even the endless line misses the circle, and its root would
        // be NaN.
        if (disc < 0.0f) return false;
        const float root = std::sqrt(disc);
        const float x1 = (root - m * b) / (1.0f + m * m);
        const float x2 = (-m * b - root) / (1.0f + m * m);
        cand[0][0] = x1;
        cand[0][1] = m * x1 + b;
        cand[1][0] = x2;
        cand[1][1] = m * x2 + b;
    }
    // On the moving axis: x when the path moves in x, else z.
    const bool alongX = sx != ex;
    // The crossings belong to the endless line, so those beyond the step are dropped here. One
    // axis is enough, since both points lie on that line.
    const float lo = alongX ? std::fmin(sx, ex) : std::fmin(sz, ez);
    const float hi = alongX ? std::fmax(sx, ex) : std::fmax(sz, ez);
    int best = -1;
    float bestDist = 0.0f;
    for (int i = 0; i < 2; ++i) {
        const float a = alongX ? cand[i][0] : cand[i][1];
        if (a < lo || a > hi) continue;
        const float dist = std::fabs(a - (alongX ? sx : sz));
        if (best < 0 || dist < bestDist) {
            best = i;
            bestDist = dist;
        }
    }
    if (best < 0) return false;
    hit[0] = cand[best][0];
    hit[1] = cand[best][1];
    return true;
}

// Contact time of two moving circles and, on contact, their response
// displacements (restitution 0.5, momentum kept); 1 when they do not meet
// within the step.
float MovingCircleHit(const float pA[2], const float dA[2], float rA, float mA, float outA[2], const float pB[2],
                      const float dB[2], float rB, float mB, float outB[2]) {
    // Everything is taken relative to B, so B rests and A alone moves by dA - dB. The contact time
    // solves |p + t * d| = rA + rB.
    const float px = pA[0] - pB[0], pz = pA[1] - pB[1];
    const float dx = dA[0] - dB[0], dz = dA[1] - dB[1];
    const float a = dx * dx + dz * dz;
    const float b = dx * px + dz * pz;
    // With equal displacements the gap never changes, and the division by a below would fail. The
    // early returns leave outA and outB unwritten.
    if (a == 0.0f) return 1.0f;
    const float R = rA + rB;
    const float disc = b * b - (px * px + pz * pz - R * R) * a;
    if (disc <= 0.0f) return 1.0f;
    // The smaller root is the moment the circles first touch. Centres 20 apart, radii summing to
    // 15 and a closing move of 10 give a = 100, b = -200, disc = 22500 and t = (200 - 150) / 100 =
    // 0.5. Circles that overlap already, or move apart, have a negative t and count as no contact.
    const float t = (-b - std::sqrt(disc)) / a;
    if (t > 1.0f || t < 0.0f) return 1.0f;
    const float sum = mA + mB;
    for (int i = 0; i < 2; ++i) {
        // The exchange works on whole displacements, x and z alike, not only along the line
        // between the centres. With equal masses, dA = 10 and dB = 0, outA is 2.5 and outB 7.5:
        // the sum stays 10 and the difference is halved to 5.
        outA[i] = ((mA - 0.5f * mB) * dA[i] + 1.5f * mB * dB[i]) / sum;
        outB[i] = outA[i] + 0.5f * (dA[i] - dB[i]);
    }
    return t;
}

float CGameScene::TraceWall(const float p[3], const float d[3], float radius, float slide[2]) const {
    KMap* map = Map();
    // Without a track nothing blocks the move, and slide keeps what the caller put there, which is
    // why the sweeps zero it first.
    if (!map) return 1.0f;
    return map->TraceMove(p, d, radius, slide);
}

// Ruling: a wall or a car that the step reaches stops the car also when the
// ball's fraction is smaller, rather than every comparison being strict
// (which gives such a step the ball's hit kind and the whole displacement).
// A ball lying at a wall or at another car is touched first whenever a car
// drives at it, and the car would go on into the wall or through the car for
// every step until its take comes back relayed. The ball's contact is still
// tested and reported in that step.
u32 CGameScene::ContactKind(float tW, float tO, float tB) {
    // Fractions of 0.6 for the wall, 0.4 for an object and 0.2 for the ball give the object; 0.5
    // for both wall and object gives the wall.
    if (tO < tW && tO < 1.0f) return kObjectHit;
    if (tW < 1.0f) return kWallHit;
    return tB < 1.0f ? kBallHit : kNoHit;
}

// Turns the winning contact into the car's response. What slide holds depends on the kind: the new
// velocity after an object hit, the trace's own slide after a wall hit. With no hit, or only the
// ball's, slide and the state's velocity stay as they were.
float CGameScene::FirstContact(float tW, const float wallSlide[2], float tO, const float objectVelocity[2], float tB,
                               CarFrameState* state, float slide[2], u32* hitKind) const {
    *hitKind = ContactKind(tW, tO, tB);
    if (*hitKind == kObjectHit) {
        slide[0] = objectVelocity[0];
        slide[1] = objectVelocity[1];
        state->vx = objectVelocity[0];
        state->vz = objectVelocity[1];
        return tO;
    }
    if (*hitKind == kWallHit) {
        slide[0] = wallSlide[0];
        slide[1] = wallSlide[1];
        // The velocity is six times the slide, limited to a length of 1000: a slide of (200, 0)
        // gives 1200 and is cut to 1000. The slide handed back is not cut.
        float vx = 6.0f * wallSlide[0], vz = 6.0f * wallSlide[1];
        if (std::sqrt(vx * vx + vz * vz) > 1000.0f) ScaleToLength(vx, vz, 1000.0f);
        state->vx = vx;
        state->vz = vz;
        return tW;
    }
    // A ball contact lets the car drive on.
    return 1.0f;
}

// Both tests run before one is chosen, so an object contact is reported, and another car pushed,
// even when the wall then decides this car's own response. The 1 passed for the ball rules out a
// ball hit.
float CGameScene::SweepCar(KCar* car, const float p[3], CarFrameState* state, const float d[3], float radius,
                           u32 frame, float slide[2], float dt, u32* hitKind) {
    float wallSlide[2] = {0.0f, 0.0f};
    const float tW = TraceWall(p, d, radius, wallSlide);
    // An item contact writes no response: the car keeps its velocity.
    float objectVelocity[2] = {state->vx, state->vz};
    const float tO = SweepObjects(car, p, d, radius, frame, objectVelocity, dt);
    return FirstContact(tW, wallSlide, tO, objectVelocity, 1.0f, state, slide, hitKind);
}

// Works as SweepCar does, with the arena's walls and contact rules and a third test for the ball.
// That test is given objectVelocity but does not write it, so the response to a car hit survives.
float CGameScene::SweepArenaCar(KCar* car, const float p[3], CarFrameState* state, const float d[3], float radius,
                                u32 frame, float slide[2], float dt, u32* hitKind) {
    float wallSlide[2] = {0.0f, 0.0f};
    const float tW = TraceArenaWall(p, d, radius, wallSlide);
    float objectVelocity[2] = {state->vx, state->vz};
    const float tO = SweepArenaObjects(car, p, d, radius, frame, objectVelocity, dt);
    // All three tests run, so their reports go out whatever comes first.
    const float tB = SweepBallContact(car, p, d, radius, frame, objectVelocity, dt);
    return FirstContact(tW, wallSlide, tO, objectVelocity, tB, state, slide, hitKind);
}

float CGameScene::TraceArenaWall(const float p[3], const float d[3], float radius, float slide[2]) const {
    KMap* map = Map();
    if (!map) return 1.0f;
    return map->TraceMoveGoalsBlock(p, d, radius, slide);
}

float CGameScene::SweepObjects(KCar* car, const float p[3], const float d[3], float r, u32 frame, float velocity[2],
                               float dt) {
    return SweepObjectsOf(car, p, d, r, frame, velocity, dt, false);
}

float CGameScene::SweepArenaObjects(KCar* car, const float p[3], const float d[3], float r, u32 frame,
                                    float velocity[2], float dt) {
    return SweepObjectsOf(car, p, d, r, frame, velocity, dt, true);
}

void CGameScene::BeforeCarStep(u8 car, u32 frame) {
    // This must come before the car's sweep of the frame: run afterwards, it would take back the
    // pushes that sweep has just written.
    if (ctx_.history) pushes_.TakeBackPushesOf(*ctx_.history, car, frame);
}

void CGameScene::CarStandsAt(u8 car, u32 frame) {
    if (ctx_.history) pushes_.KeepPushesOf(*ctx_.history, car, frame);
}

// Every pass steps the cars in list order.
bool CGameScene::StepsBefore(const KCar* a, const KCar* b) const {
    // Reads cars_ as it stands, so RefreshKinds must have run, as SweepObjectsOf does first. In a
    // list 0, 1, 2, car 2 hitting car 0 pushes a car that has already stepped, while car 0 hitting
    // car 2 pushes one that steps later.
    for (const KCar* c : cars_) {
        if (c == a) return true;
        if (c == b) return false;
    }
    return false;
}

// Visits the objects in list order and ends at the first one that decides the step, so that order
// matters, not the smallest fraction. Only a car contact writes velocity; it also writes the other
// car's push into the frame's record.
float CGameScene::SweepObjectsOf(KCar* car, const float p[3], const float d[3], float r, u32 frame,
                                 float velocity[2], float dt, bool arena) {
    // A standing car detects nothing itself; another car can still run into it in that car's own
    // sweep.
    if (std::fabs(d[0]) < 0.00001f && std::fabs(d[2]) < 0.00001f) return 1.0f;
    const CClientManager& m = ctx_.manager;
    // No car has the id -1, so a client without an own car claims no box and reports no carrier's
    // contact.
    const s32 ownId = m.ownCar ? m.ownCar->id : -1;
    const float dlen = std::sqrt(d[0] * d[0] + d[2] * d[2]);
    // Without a record, items and boxes are still tested, but car contacts are not, since the
    // other car's velocity comes from it.
    FrameRecord* rec = ctx_.history ? ctx_.history->FindFrame(frame) : nullptr;
    auto report = [&](KObject* o) {
        if (arena)
            ReportArenaContact(car, o, frame);
        else
            ReportContact(car, o, frame);
    };
    RefreshKinds();
    for (KObject* o : sweep_) {
        const u8 id = o->Id();
        if (id > raceid::kLastBox || (id >= raceid::kFirstEmoticon && id <= raceid::kLastEmoticon) ||
            id == raceid::kBall)
            continue;
        if (id >= raceid::kFirstItem && id <= raceid::kLastItem) {
            if (!o->IsKindOf(&KItem::classRecord)) continue;
            KItem* item = static_cast<KItem*>(o);
            // Only the owner's client detects contacts with its items.
            if (item->OwnerSlot() != ownId || !item->armed) continue;
            // Without teams only the owner is spared by its bomb or dung. With teams the owner's
            // team has to be looked up, so an item whose owner's car is gone hits nobody.
            if (m.room.teamMode == 0) {
                if (car->Id() == item->OwnerSlot() && IsBombOrDung(item->ItemType())) continue;
            } else {
                KCar* owner = FindCar(item->OwnerSlot());
                if (!owner) continue;
                if (owner->Player().team == car->Player().team && IsBombOrDung(item->ItemType())) continue;
            }
            const float R = r + item->radius;
            // A car already inside the item's circle drives on, and the visit ends. The segment
            // test would only find the point where the car leaves the circle.
            if (Distance2DTo(p, item->position) < R) return 1.0f;
            float hit[2];
            if (SegmentCircleEntry(p[0] - item->position[0], p[2] - item->position[2], d[0], d[2], R, hit)) {
                // The hit is relative to the item's centre; adding the centre and taking off p
                // gives the way travelled. A car at x = 0 moving 120 towards an item at x = 100
                // with R = 40 hits at -40, has gone 60, and gets t = 0.5.
                const float hx = hit[0] + item->position[0] - p[0], hz = hit[1] + item->position[2] - p[2];
                const float t = dlen < 0.00001f ? 1.0f : std::sqrt(hx * hx + hz * hz) / dlen;
                report(item);
                return t;
            }
            continue;
        }
        if (id >= raceid::kFirstBox && id <= raceid::kLastBox) {
            if (!o->IsKindOf(&KItembox::classRecord) || car->Id() != ownId) continue;
            KItembox* box = static_cast<KItembox*>(o);
            // ReportContact clears present when it claims a box, so the following steps do not
            // claim it again.
            if (box->State() != KItembox::kAvailable || !box->present) continue;
            float hit[2];
            if (SegmentCircleEntry(p[0] - box->position[0], p[2] - box->position[2], d[0], d[2], box->radius + r, hit)) {
                report(box);
                // A box does not stop the car, hence 1, but it ends the visit: one step claims at
                // most one box.
                return 1.0f;
            }
            continue;
        }
        if (id < 8 && o != car && o->IsKindOf(&KCar::classRecord)) {
            KCar* other = static_cast<KCar*>(o);
            // Overlapping cars do not collide, which lets them drive apart.
            if (Distance2DTo(p, other->position) < other->radius + r) return 1.0f;
            if (!rec) continue;
            CarFrameState& os = rec->car[id];
            const float pa[2] = {p[0], p[2]}, da[2] = {d[0], d[2]};
            const float pb[2] = {other->position[0], other->position[2]};
            // The other car's move is taken from its entry in this frame, so a push that an
            // earlier sweep wrote there counts.
            const float db[2] = {os.vx * dt, os.vz * dt};
            float outA[2], outB[2];
            const float t = MovingCircleHit(pa, da, r, static_cast<float>(car->CarRecord().weight), outA, pb, db,
                                            other->radius, static_cast<float>(other->CarRecord().weight), outB);
            if (t < 1.0f) {
                if (arena) {
                    // Team mates pass through each other, and the visit ends there.
                    if (car->Player().team == other->Player().team) return 1.0f;
                    // Either car may be the carrier, but only the client that owns the carrier
                    // reports, so the two clients do not both knock the ball loose.
                    const bool ownCarrier = (KCar_Soccer::Carries(car) && car->Id() == ownId) ||
                                            (KCar_Soccer::Carries(other) && other->Id() == ownId);
                    if (ownCarrier) ReportArenaContact(car, other, frame);
                }
                // The responses are displacements over dt, so dividing gives velocities: 2 units
                // in 0.04 s are 50 a second.
                velocity[0] = outA[0] / dt;
                velocity[1] = outA[1] / dt;
                pushes_.Push(os, id, car->Id(), frame, StepsBefore(other, car), outB[0] / dt, outB[1] / dt);
                return t;
            }
        }
    }
    return 1.0f;
}

// Gives the fraction at which the car touches the ball and writes no response. The radius argument
// goes unused; the car's own radius counts.
float CGameScene::SweepBallContact(KCar* car, const float p[3], const float d[3], float, u32 frame, float[2],
                                   float) {
    if (std::fabs(d[0]) < 0.00001f && std::fabs(d[2]) < 0.00001f) return 1.0f;
    RefreshKinds();
    KBall_Soccer* ball = ball_;
    if (!ball) return 1.0f;
    const FrameRecord* rec = ctx_.history ? ctx_.history->FindFrame(frame) : nullptr;
    const u8 state = rec ? rec->ball.state : 0;
    // A ball held by the other team is not ruled out below, so driving into it reports a take.
    const KCar_Soccer* holder = ball->Holder();
    // A carrier, a shot's frame and a team mate's ball are not taken.
    if (KCar_Soccer::Carries(car) || state == KBall_Soccer::kShot ||
        (state == KBall_Soccer::kHeld && holder && holder->Player().team == car->Player().team))
        return 1.0f;
    float hit[2];
    const float R = ball->radius + car->radius;
    if (!SegmentCircleEntry(p[0] - ball->position[0], p[2] - ball->position[2], d[0], d[2], R, hit)) return 1.0f;
    const float hx = hit[0] + ball->position[0] - p[0], hz = hit[1] + ball->position[2] - p[2];
    const float dlen = std::sqrt(d[0] * d[0] + d[2] * d[2]);
    const float t = dlen < 0.00001f ? 1.0f : std::sqrt(hx * hx + hz * hz) / dlen;
    // This is reached for other players' cars too; ReportArenaContact sends a take only for the
    // own car.
    ReportArenaContact(car, ball, frame);
    return t;
}

void CGameScene::ReportContact(KCar* car, KObject* object, u32 frame) {
    const u8 id = object->Id();
    if (id >= raceid::kFirstItem && id <= raceid::kLastItem && object->IsKindOf(&KItem::classRecord)) {
        KItem* item = static_cast<KItem*>(object);
        // Disarming at once makes this client's next sweeps skip the item; other types stay armed.
        if (IsBombOrDung(item->ItemType())) item->armed = 0;
        ItemEvent e;
        e.state = 19;
        e.frame = frame;
        e.item = id;
        e.target = car->Id();
        e.spare = 0;
        if (const FrameRecord* r = ctx_.history ? ctx_.history->FindFrame(frame) : nullptr) {
            // Item ids start at 8, so item 13 is entry 5 of the record.
            const ItemFrameState& s = r->item[id - 8];
            e.x = s.x;
            e.z = s.z;
            e.heading = s.heading;
        }
        SendItemEventReport(e);
        return;
    }
    if (id >= raceid::kFirstBox && id <= raceid::kLastBox && object->IsKindOf(&KItembox::classRecord)) {
        // The box goes to the car's first idle item slot. With none idle nothing is sent and the
        // box stays present.
        for (int j = 0; j < 4; ++j) {
            const u8 itemId = raceid::ItemId(car->Id(), j);
            KObject* o = FindObject(itemId);
            if (!o || !o->IsKindOf(&KItem::classRecord) || static_cast<KItem*>(o)->ItemType() != KItem::kIdle) continue;
            static_cast<KItembox*>(object)->present = 0;
            SendItemHitReport(car->Id(), itemId, id, frame);
            return;
        }
    }
}

void CGameScene::ReportArenaContact(KCar* car, KObject* object, u32 frame) {
    const u8 id = object->Id();
    if (id >= raceid::kFirstItem && id <= raceid::kLastItem) {
        ReportContact(car, object, frame);
        // The item owner's client, which alone sees the contact, knocks the ball loose.
        if (KCar_Soccer::Carries(car)) SendBallKnock(car, car->radius + 36.0f, frame);
        return;
    }
    if (id >= raceid::kFirstBox && id <= raceid::kLastBox) {
        ReportContact(car, object, frame);
        return;
    }
    if (id == raceid::kBall) {
        const CClientManager& m = ctx_.manager;
        if (!m.ownCar || m.ownCar->id != car->Id() || !car->IsKindOf(&KCar_Soccer::classRecord)) return;
        // Keeps a car from retaking at once the ball it has just released. Written as a negation,
        // the test turns NaN away as well.
        if (!(static_cast<const KCar_Soccer*>(car)->SinceRelease() > 1.0f)) return;
        BallStateEvent e;
        e.state = KBall_Soccer::kTaken;
        e.frame = frame;
        e.holder = car->Id();
        SendBallStateReport(e);
        return;
    }
    if (id < 8 && object->IsKindOf(&KCar::classRecord)) {
        KCar* other = static_cast<KCar*>(object);
        // Whether this client may report is not checked here; SweepObjectsOf has to do it before
        // the call.
        const KCar* carrier = KCar_Soccer::Carries(car) ? car : (KCar_Soccer::Carries(other) ? other : nullptr);
        if (carrier) SendBallKnock(carrier, car->radius + 36.0f, frame);
    }
}

void CGameScene::SendBallKnock(const KCar* carrier, float distance, u32 frame) {
    // The place comes from the present frame, while the event carries the contact's frame; the two
    // differ when an older frame is being re-stepped. Without a present record no knock is sent.
    const FrameRecord* now = ctx_.history ? ctx_.history->FindFrame(ctx_.manager.frameNumber) : nullptr;
    if (!now) return;
    const CarFrameState& cs = now->car[carrier->Id() & 7];
    BallStateEvent e;
    e.state = KBall_Soccer::kKnocked;
    e.frame = frame;
    e.holder = carrier->Id();
    // Heading 0 points along +z: a distance of 60 then adds 60 to z and nothing to x.
    e.x = cs.x + distance * std::sin(cs.heading);
    e.z = cs.z + distance * std::cos(cs.heading);
    e.heading = cs.heading;
    SendBallStateReport(e);
}

// The ball's counterpart of the car's wall response, using the plain wall trace and not the
// arena's. Without a hit the ball keeps its velocity.
float CGameScene::WallSlide(const float p[3], BallFrameState* ball, const float d[3], float radius, float slide[2],
                            u32* hitKind) {
    *hitKind = kNoHit;
    const float t = TraceWall(p, d, radius, slide);
    if (t < 1.0f) {
        // A slide of length 30 gives a speed of 750; one of 50 would give 1250 and is cut to 1000.
        float vx = 25.0f * slide[0], vz = 25.0f * slide[1];
        if (std::sqrt(vx * vx + vz * vz) > 1000.0f) ScaleToLength(vx, vz, 1000.0f);
        ball->vx = vx;
        ball->vz = vz;
        *hitKind = kWallHit;
        return t;
    }
    return 1.0f;
}

// Finds a car other than the item's owner whose circle, widened by 30, the move v from q enters.
// The first such car in list order is returned, which need not be the nearest.
KCar* CGameScene::FindCarOnPath(const KObject* item, const float q[2], const float v[2]) const {
    if (v[0] == 0.0f && v[1] == 0.0f) return nullptr;
    // Each car has four item ids in a row: 8 to 11 belong to car 0, and 13 gives 5 / 4 = 1, car 1.
    const u8 owner = static_cast<u8>((item->Id() - 8) / 4);
    for (KObject* o : live_) {
        if (o->Id() >= 8 || o->Id() == owner || !o->IsKindOf(&KCar::classRecord)) continue;
        KCar* car = static_cast<KCar*>(o);
        if (car->radius <= 0.0f) continue;
        float hit[2];
        if (SegmentCircleEntry(q[0] - car->position[0], q[1] - car->position[2], v[0], v[1], car->radius + 30.0f, hit))
            return car;
    }
    return nullptr;
}
