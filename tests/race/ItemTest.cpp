// Items and item boxes: launches, flights, hits and locks as the relays make
// them, on the owner's client and on another client of the same race.
#include "engine/graphics/KSprite.h"
#include "engine/util/FormatTemp.h"
#include "race/items/KItem.h"
#include "race/items/KItembox.h"
#include "tests/fixtures/SpriteWrite.h"
#include "tests/race/RaceFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace racetest;

namespace {

struct Anim {
    const char* name;
    int frames;
    u32 ms;
};

// An archive with the named animations, each frame shown for ms.
KSprite* Archive(std::initializer_list<Anim> anims) {
    fixtures::NriArchive a;
    a.palette.assign(256, 0xFFFFFF);
    for (const Anim& an : anims) {
        fixtures::NriAnimation anim;
        anim.name = an.name;
        for (int k = 0; k < an.frames; ++k) {
            a.frames.push_back(fixtures::MarkedImage(4, 4, 1, 2, 0));
            fixtures::NriAnimFrame f;
            f.value = an.ms;
            f.parts = {{static_cast<std::uint32_t>(a.frames.size() - 1), 0, 0, 0}};
            anim.frames.push_back(f);
        }
        a.animations.push_back(anim);
    }
    const std::string bytes = fixtures::NriFile(a);
    auto* s = new KSprite();
    EXPECT_TRUE(s->LoadBytes("test.nri", reinterpret_cast<const u8*>(bytes.data()), bytes.size(), nullptr, 0));
    return s;
}

ItemEvent Sent(const SentFrame& f) {
    ItemEvent e;
    ReadItemEvent(ByteReader(f.payload.data(), f.payload.size()), &e);
    return e;
}

// A race of cars 1, 2 and 3 seen from the client of `own`, its item slots
// holding `types` (car 1's first slot first).
struct ItemRace {
    Client c;
    ItemRace(int own, std::initializer_list<u8> types, KSprite* items = nullptr) : c({1, 2, 3}, own) {
        int j = 0;
        for (u8 t : types) c.m.title->roomSlots[1].items[j++] = t;
        c.m.itemArchive = items;
        c.Start();
    }
    KItem* Item(int slot) { return static_cast<KItem*>(c.scene->FindObject(raceid::ItemId(1, slot))); }
    void Relay(const std::vector<u8>& p) { c.Deliver(GameMessage::ItemEventRelay, p); }
    std::vector<ItemEvent> Reports() {
        std::vector<ItemEvent> out;
        for (const SentFrame& f : c.GameSent(ToByte(GameRequest::ItemEventReport))) out.push_back(Sent(f));
        return out;
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) c.Step();
    }
    const float* Pos(u8 car) { return c.Car(car)->position; }
};

// A launch pose `back` units behind `to`, heading at it from `from`'s side.
void AimAt(const float* from, const float* to, float back, float* x, float* z, float* h) {
    const float dx = to[0] - from[0], dz = to[2] - from[2];
    const float len = std::sqrt(dx * dx + dz * dz);
    *h = std::atan2(dx, dz);
    *x = to[0] - dx / len * back;
    *z = to[2] - dz / len * back;
}

}  // namespace

TEST(Item, CreatedByTypeWithItsOwnerAndName) {
    struct Case {
        u8 type;
        const char* name;
    };
    for (const Case& k : {Case{1, "item_bomb"}, Case{2, "item_msl"}, Case{4, "item_1stMSL"}, Case{5, "homing_msl"},
                          Case{128, "item_dong"}, Case{131, "item_booster"}, Case{132, "item_shield"},
                          Case{3, "item_unknown"}}) {
        KItem item;
        item.Create(FormatTemp("*id 21 *type %d", k.type));
        EXPECT_STREQ(item.Name(), k.name);
        EXPECT_EQ(item.OwnerSlot(), 3);
        EXPECT_EQ(item.radius, 30.0f);
        EXPECT_EQ(item.ItemType(), k.type);
    }
    // Seen from above, a missile flying along +x shows direction frame 2.
    EXPECT_EQ(KItem::DirectionFrame(1.5707964f, 0.0f), 2);
    EXPECT_EQ(KItem::DirectionFrame(-0.01f, 0.0f), 0);
    EXPECT_EQ(KItem::DirectionFrame(6.27f, 0.0f), 0);
    EXPECT_EQ(KItem::DirectionFrame(std::nanf(""), 0.0f), 0);
    EXPECT_EQ(KItem::DirectionFrame(1.0e30f, 0.0f), 0);
}

// A missile that meets nobody explodes at 2.0 s on both clients alike; one
// that meets a car is reported by its owner's client alone, and only the
// relay of that report spins the car, on both clients.
TEST(Item, MissileMissesOnTimeAndHitsOnlyThroughTheOwnersReport) {
    ItemRace owner(1, {2}), other(2, {2});
    const u8 id = raceid::ItemId(1, 0);
    // Away from every car: out along the start line's normal.
    const u32 f0 = owner.c.m.frameNumber;
    for (ItemRace* r : {&owner, &other}) r->Relay(ItemRelay(14, f0, id, 255, 0.0f, 5000.0f, 0.0f));
    int ended[2] = {-1, -1};
    for (int step = 1; step <= 60; ++step) {
        int k = 0;
        for (ItemRace* r : {&owner, &other}) {
            r->Steps(1);
            if (ended[k] < 0 && r->Item(0)->ItemType() == KItem::kIdle) ended[k] = step;
            ++k;
        }
    }
    EXPECT_EQ(ended[0], ended[1]);
    EXPECT_GE(ended[0], 49);
    EXPECT_LE(ended[0], 52);
    EXPECT_EQ(owner.Item(0)->EventEffect(0).Type(), 7);  // the explosion replaced the trail
    EXPECT_TRUE(owner.Reports().empty());

    // Fired at car 2 from 400 units behind it.
    ItemRace a(1, {2}), b(2, {2});
    float x, z, h;
    AimAt(a.Pos(1), a.Pos(2), 400.0f, &x, &z, &h);
    const u32 f1 = a.c.m.frameNumber;
    for (ItemRace* r : {&a, &b}) {
        r->Relay(ItemRelay(14, f1, id, 255, x, z, h));
        r->Steps(4);
    }
    const std::vector<ItemEvent> sent = a.Reports();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(b.Reports().empty());
    EXPECT_EQ(sent[0].state, 19);
    EXPECT_EQ(sent[0].item, id);
    EXPECT_EQ(sent[0].target, 2);
    EXPECT_EQ(a.c.Car(2)->State(), 1);  // nothing before the relay
    // A replay that runs the deciding step again (the launch relayed twice)
    // reports nothing more.
    a.Relay(ItemRelay(14, f1, id, 255, x, z, h));
    a.Steps(1);
    EXPECT_EQ(a.Reports().size(), 1u);
    std::vector<u8> relay(21);
    WriteItemEvent(ByteWriter(relay.data(), relay.size()), sent[0]);
    for (ItemRace* r : {&a, &b}) {
        r->Relay(relay);
        r->Steps(1);
        EXPECT_EQ(r->c.Car(2)->State(), 6);
        EXPECT_EQ(r->Item(0)->ItemType(), KItem::kIdle);
    }
    EXPECT_EQ(a.Reports().size(), 1u);

    // A hit on a car that has left ends the flight and its trail all the same.
    ItemRace c(1, {2});
    c.Relay(ItemRelay(14, c.c.m.frameNumber, id, 255, 0.0f, 5000.0f, 0.0f));
    c.Steps(3);
    EXPECT_TRUE(c.Item(0)->EventEffect(0).Active());
    c.Relay(ItemRelay(19, c.c.m.frameNumber, id, 6, 0.0f, 5000.0f, 0.0f));
    c.Steps(2);
    EXPECT_EQ(c.Item(0)->ItemType(), KItem::kIdle);
    EXPECT_FALSE(c.Item(0)->EventEffect(0).Active());
}

// A hit relayed late, when the missile's flight has ended on the other client
// (it flew on and exploded after its 2.0 s there), still hits there: the
// replay steps the missile as it was in the hit's frame, and both clients end
// with the same records of the missile. (The car's spin runs from the
// present on, as the cars' reactions live outside the history.)
TEST(Item, AHitRelayedAfterTheFlightEndedStillHits) {
    ItemRace a(1, {2}), b(2, {2});
    const u8 id = raceid::ItemId(1, 0);
    float x, z, h;
    AimAt(a.Pos(1), a.Pos(2), 400.0f, &x, &z, &h);
    const u32 f1 = a.c.m.frameNumber;
    for (ItemRace* r : {&a, &b}) r->Relay(ItemRelay(14, f1, id, 255, x, z, h));
    a.Steps(4);
    b.Steps(4);
    const std::vector<ItemEvent> sent = a.Reports();
    ASSERT_EQ(sent.size(), 1u);
    std::vector<u8> relay(21);
    WriteItemEvent(ByteWriter(relay.data(), relay.size()), sent[0]);
    a.Relay(relay);
    a.Steps(60);
    b.Steps(60);
    ASSERT_EQ(b.Item(0)->ItemType(), KItem::kIdle);  // flown on and exploded
    ASSERT_EQ(b.c.Car(2)->State(), 1);
    b.Relay(relay);
    a.Steps(1);
    b.Steps(1);
    EXPECT_EQ(b.c.Car(2)->State(), 6);
    EXPECT_EQ(b.Item(0)->ItemType(), KItem::kIdle);
    const u32 now = a.c.m.frameNumber;
    ASSERT_EQ(now, b.c.m.frameNumber);
    for (u32 f = f1; f <= now; ++f) {
        const FrameRecord* ra = a.c.history->FindFrame(f);
        const FrameRecord* rb = b.c.history->FindFrame(f);
        ASSERT_TRUE(ra && rb) << f;
        EXPECT_EQ(std::memcmp(&ra->item[id - 8], &rb->item[id - 8], sizeof ra->item[0]), 0) << "frame " << f;
    }
    EXPECT_TRUE(b.Reports().empty());
}

// Through car 3 at car 2: the missile takes the first car on its path, the
// homing missile only its target.
TEST(Item, TheHomingMissileTurnsAtMostPiPerSecondAndHitsOnlyItsTarget) {
    for (u8 type : {KItem::kMissile, KItem::kHomingMissile}) {
        ItemRace r(1, {type});
        const float* p2 = r.Pos(2);
        const float* p3 = r.Pos(3);
        // Behind car 3 on the line from car 2 through car 3, facing car 2.
        float x, z, h;
        AimAt(p3, p2, 0.0f, &x, &z, &h);
        const float dx = p3[0] - p2[0], dz = p3[2] - p2[2], len = std::sqrt(dx * dx + dz * dz);
        x = p3[0] + dx / len * 300.0f;
        z = p3[2] + dz / len * 300.0f;
        r.Relay(ItemRelay(14, r.c.m.frameNumber, raceid::ItemId(1, 0), 2, x, z, h));
        r.Steps(30);
        const std::vector<ItemEvent> sent = r.Reports();
        ASSERT_EQ(sent.size(), 1u) << int(type);
        EXPECT_EQ(sent[0].target, type == KItem::kMissile ? 3 : 2) << int(type);
    }
    // Far off course it turns by pi x 0.04 in a step; a small deviation goes in one.
    for (float off : {1.5f, 0.05f}) {
        ItemRace r(1, {KItem::kHomingMissile});
        const float* p2 = r.Pos(2);
        const float x = p2[0] - 3000.0f, z = p2[2];  // car 2 lies along +x: heading pi/2
        r.Relay(ItemRelay(14, r.c.m.frameNumber, raceid::ItemId(1, 0), 2, x, z, 1.5707964f - off));
        r.Steps(1);  // launch (14 -> 17)
        const float before = r.Item(0)->WorkingState().heading;
        r.Steps(1);
        const float turned = r.Item(0)->rotation[1] - before;
        if (off > 1.0f) {
            EXPECT_EQ(turned, 3.14159265358979f * 0.04f);
        } else {
            EXPECT_NEAR(turned, off, 2e-4f);
        }
    }
}

// The lock comes 3.0 s after the launch, or at the end of a longer launch
// animation, on the leader; the hit 2.0 s after the lock's relay.
TEST(Item, TheFirstPlaceMissileLocksTheLeaderAndHitsTwoSecondsLater) {
    struct Case {
        int launchFrames;  // of 100 ms
        int lockAfter;     // frames from the launch
    };
    for (const Case& k : {Case{10, 75}, Case{40, 102}}) {
        auto sprites = [&] {
            return Archive({{"1st_msl_launch", k.launchFrames, 100}, {"lockon", 5, 100}, {"1st_msl_bang", 3, 100}});
        };
        ItemRace a(1, {KItem::kFirstMissile}, sprites()), b(2, {KItem::kFirstMissile}, sprites());
        const u32 f0 = a.c.m.frameNumber;
        for (ItemRace* r : {&a, &b}) r->Relay(ItemRelay(14, f0, raceid::ItemId(1, 0), 255, 0, 0, 0));
        int lockStep = -1;
        for (int i = 1; i <= 110 && lockStep < 0; ++i) {
            a.Steps(1);
            b.Steps(1);
            if (!a.Reports().empty()) lockStep = i;
        }
        EXPECT_NEAR(lockStep, k.lockAfter, 2) << k.launchFrames;
        ASSERT_EQ(a.Reports().size(), 1u);
        const ItemEvent lock = a.Reports()[0];
        EXPECT_EQ(lock.state, 23);
        EXPECT_EQ(lock.target, a.c.scene->GetCarIdAtRank(1));
        EXPECT_TRUE(b.Reports().empty());
        std::vector<u8> relay(21);
        WriteItemEvent(ByteWriter(relay.data(), relay.size()), lock);
        a.Relay(relay);
        b.Relay(relay);
        const u32 lockFrame = lock.frame;
        for (int i = 0; i < 60 && a.Reports().size() < 2; ++i) {
            a.Steps(1);
            b.Steps(1);
        }
        ASSERT_EQ(a.Reports().size(), 2u);
        const ItemEvent hit = a.Reports()[1];
        EXPECT_EQ(hit.state, 19);
        EXPECT_EQ(hit.target, lock.target);
        EXPECT_NEAR(static_cast<int>(hit.frame - lockFrame), 50, 1);
        EXPECT_TRUE(b.Reports().empty());
        EXPECT_EQ(b.Item(0)->WorkingState().itemState, 22);  // waiting for the relay
        WriteItemEvent(ByteWriter(relay.data(), relay.size()), hit);
        for (ItemRace* r : {&a, &b}) {
            r->Relay(relay);
            r->Steps(1);
            EXPECT_EQ(r->c.Car(hit.target)->State(), 6);
            r->Steps(6);  // the bang plays out
            EXPECT_EQ(r->Item(0)->ItemType(), KItem::kIdle);
        }
    }
}

// The booster's end sets state 1 even over a spin from a hit (the booster
// car crashes often; a spinning car stands still); the shield holds 30.
TEST(Item, BoosterAndShieldHoldTheCarsStateForTheirTime) {
    struct Case {
        u8 type, carState, heldState;
        int frames;  // 5.0 s and 10.0 s
    };
    for (const Case& k : {Case{KItem::kBooster, 8, 6, 125}, Case{KItem::kShield, 30, 30, 250}}) {
        ItemRace r(1, {k.type}, Archive({{"booster", 4, 100}, {"shield", 4, 100}, {"shield2", 3, 100}}));
        r.Relay(ItemRelay(14, r.c.m.frameNumber, raceid::ItemId(1, 0), 255, 0, 0, 0));
        r.Steps(2);
        EXPECT_EQ(r.c.Car(1)->State(), k.carState);
        r.Steps(k.frames - 12);
        if (k.type == KItem::kBooster) r.c.Car(1)->SetState(6);
        r.Steps(8);
        EXPECT_EQ(r.c.Car(1)->State(), k.heldState) << int(k.type);
        r.Steps(4);
        EXPECT_EQ(r.c.Car(1)->State(), 1) << int(k.type);
        r.Steps(2);
        EXPECT_EQ(r.Item(0)->ItemType(), KItem::kIdle);
    }
}

// A relayed contact spins (bomb) or slides (dung) the car; a contact whose
// car has left still uses the item up.
TEST(Item, ALyingBombOrDungActsOnTheRelayedContactEvenWithoutItsCar) {
    struct Case {
        u8 type, target, carState;
    };
    for (const Case& k : {Case{KItem::kBomb, 2, 6}, Case{KItem::kDung, 2, 7}, Case{KItem::kBomb, 6, 1},
                          Case{KItem::kDung, 6, 1}}) {
        ItemRace r(2, {k.type});
        const u8 id = raceid::ItemId(1, 0);
        r.Relay(ItemRelay(14, r.c.m.frameNumber, id, 255, 0.0f, 5000.0f, 0.0f));
        r.Steps(2);
        EXPECT_EQ(r.Item(0)->armed, 1);
        EXPECT_EQ(r.Item(0)->WorkingState().itemState, 17);
        r.Relay(ItemRelay(19, r.c.m.frameNumber, id, k.target, 0.0f, 5000.0f, 0.0f));
        r.Steps(1);
        EXPECT_EQ(r.Item(0)->ItemType(), KItem::kIdle) << int(k.type) << " " << int(k.target);
        EXPECT_EQ(r.c.Car(2)->State(), k.carState);
    }
}

// A soccer item box 121 at the origin, in the scene from the next commit.
KItembox* AddBox(Client& c) {
    auto* box = new KItembox();
    box->SetScene(c.scene);
    box->Create("*id 121 *type 255 *pos 0 0 0 *gamemode 1");
    c.scene->AddObject(box);
    return box;
}

// The own car's pass claims the first free slot; full slots send nothing.
TEST(Itembox, AClaimNeedsAFreeSlotAndTheRelayMakesTheBoxExplode) {
    Client c({1, 2}, 1);
    c.Start();
    KItembox* box = AddBox(c);
    c.scene->Commit();
    for (int j = 0; j < 4; ++j) c.scene->FindObject(raceid::ItemId(1, j))->Create(FormatTemp("*id %d *type 2", raceid::ItemId(1, j)));
    const float p[3] = {-200.0f, 0.0f, 0.0f}, d[3] = {400.0f, 0.0f, 0.0f};
    float v[2] = {};
    c.scene->SweepObjects(c.Car(1), p, d, 48.0f, c.m.frameNumber, v, 0.04f);
    EXPECT_TRUE(c.GameSent(ToByte(GameRequest::ItemHitReport)).empty());
    EXPECT_EQ(box->present, 1);
    static_cast<KItem*>(c.scene->FindObject(raceid::ItemId(1, 2)))->Reset();
    c.scene->SweepObjects(c.Car(1), p, d, 48.0f, c.m.frameNumber, v, 0.04f);
    c.scene->SweepObjects(c.Car(1), p, d, 48.0f, c.m.frameNumber, v, 0.04f);
    const auto claims = c.GameSent(ToByte(GameRequest::ItemHitReport));
    ASSERT_EQ(claims.size(), 1u);
    EXPECT_EQ(claims[0].payload[1], raceid::ItemId(1, 2));
    EXPECT_EQ(claims[0].payload[3], 121);
    EXPECT_EQ(box->present, 0);
    const u8 relay[8] = {1, raceid::ItemId(1, 2), KItem::kShield, 121, 0, 0, 0, 0};
    c.scene->OnPacket(ToByte(GameMessage::ItemHitRelay), relay, sizeof relay);
    EXPECT_EQ(box->State(), KItembox::kExplode);
    EXPECT_EQ(c.Car(1)->Slots().item[2], KItem::kShield);
    EXPECT_EQ(static_cast<KItem*>(c.scene->FindObject(raceid::ItemId(1, 2)))->ItemType(), KItem::kShield);
    // A relay naming another car's item is not acted on.
    const u8 wrong[8] = {2, raceid::ItemId(1, 3), KItem::kShield, 122, 0, 0, 0, 0};
    c.scene->OnPacket(ToByte(GameMessage::ItemHitRelay), wrong, sizeof wrong);
    EXPECT_EQ(c.Car(2)->Slots().item[3], 255);
}

// The claimer left before the relay came: its slot is gone with it, but the
// box still explodes and the item is still re-created with the granted type.
TEST(Itembox, TheRelayOfAClaimerWhoLeftStillActsOnTheBoxAndTheItem) {
    Client c({1, 2}, 2);
    c.Start();
    KItembox* box = AddBox(c);
    c.scene->OnPlayerLeft(1, "%s left");
    c.Step();
    ASSERT_EQ(c.Car(1), nullptr);
    const u8 relay[8] = {1, raceid::ItemId(1, 2), KItem::kShield, 121, 0, 0, 0, 0};
    c.scene->OnPacket(ToByte(GameMessage::ItemHitRelay), relay, sizeof relay);
    EXPECT_EQ(box->State(), KItembox::kExplode);
    EXPECT_EQ(static_cast<KItem*>(c.scene->FindObject(raceid::ItemId(1, 2)))->ItemType(), KItem::kShield);
}

// Away for the explosion, then more than the mode's delay, then the install.
TEST(Itembox, ComesBackAfterItsModesDelay) {
    struct Case {
        int mode;
        float delay;
    };
    for (const Case& k : {Case{1, 10.0f}, Case{2, 5.0f}, Case{0, 0.0f}}) {
        KItembox box;
        box.Create(FormatTemp("*id 121 *type 255 *pos 0 0 0 *gamemode %d", k.mode));
        box.SetSpriteSet(Archive({{"install", 3, 100}, {"active", 2, 100}, {"explode", 5, 100}}));
        EXPECT_EQ(box.RespawnDelay(), k.delay);
        EXPECT_STREQ(box.AnimationName(), "active");
        box.present = 0;
        box.SetState(KItembox::kExplode);
        int steps = 0, waitingAt = -1;
        while (box.State() != KItembox::kAvailable && steps < 1000) {
            box.Update(0.04f);
            ++steps;
            if (waitingAt < 0 && box.State() == KItembox::kWaiting) waitingAt = steps;
            if (box.State() == KItembox::kWaiting) {
                EXPECT_EQ(box.present, 0);
            }
        }
        // 0.5 s of explosion (13 steps), the delay, 0.3 s of install (8 steps).
        const int delaySteps = static_cast<int>(k.delay / 0.04f);
        EXPECT_NEAR(waitingAt, 13, 1) << k.mode;
        EXPECT_NEAR(steps, 13 + delaySteps + 1 + 8, 2) << k.mode;
        EXPECT_EQ(box.present, 1);
    }
}
