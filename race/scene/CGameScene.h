#pragma once
// The world of one race: the object list (backdrop, cars, items, emoticons,
// boxes, ball, display, camera, in that order, which is the update order),
// the listener of the game-server connection and of the history buffer, the
// per-race results and the soccer and battle scores. One instance for the
// client's life, emptied by Reset between races and filled by the set-up.
//
// One race step, as the client manager runs it: the input controller reads
// the keys first (CInputDevice.h), then OnPacket for every received
// message (SceneProtocol.cpp: records are queued), the history advance (which
// calls the event slots: SceneReplay.cpp re-steps the world from the record's
// frame to the present), ComputeRanks (SceneRanking.cpp), then Update: commit,
// then every live object's Update in list order, the camera last. Render
// draws the ground, queues every other object's sprites, flushes them far to
// near and draws the display last. The cars' sweep against walls and objects
// is SceneCollision.cpp.
//
// Objects are found only by id (FindObject) and checked by class record
// before use: a relayed id never reaches an object of the wrong class.
// Soccer and battle are the race's mechanisms under the rules of their mode
// (ModeRules.h, chosen by the set-up: Rules, World); their cars, items and
// displays derive from the race classes (KCar, KItem, KUI).
//
// Every client computes the same bits from the same records: single
// precision in the written order (no contraction: cmake/PdFlags.cmake),
// every frame kFrameSeconds, live and replayed alike (the time sync's 38 and
// 42 ms steps change only how often frames come), stable sorts with ties
// broken by car id, and the set-up's generators seeded by the race seed.
#include "client/services/RaceServices.h"
#include "engine/network/KPacketListener.h"
#include "engine/objects/KObjectList.h"
#include "race/RaceContext.h"
#include "race/history/IHistoryListener.h"
#include "race/protocol/GameRecords.h"
#include "race/scene/ContactPushes.h"
#include "race/scene/WorldLimits.h"
#include "race/setup/ModeRules.h"

class ByteReader;
class KGround;
class KUI;
class KCamera;
class KCar;
class KMap;
class KObject;
struct CarFrameState;
struct BallFrameState;

struct RankEntry {
    float trackAngle = 0.0f;
    u8 car = 255;
    u32 finishTime = 999999;
    s32 crossings = 0;
};

struct GoalLogEntry {
    u32 car = 255;
    u8 ownTeamGoal = 1;
    u32 side = 2;
    char name[20] = {};
};

// Contact time of two moving circles (positions, displacements, radii,
// masses) and their response displacements, restitution 0.5; 1 for none.
float MovingCircleHit(const float pA[2], const float dA[2], float rA, float mA, float outA[2], const float pB[2],
                      const float dB[2], float rB, float mB, float outB[2]);

// The first point where the segment s..s + d (relative to a circle's centre)
// enters the circle of radius R: of the candidates on the segment (ends
// included, on the axis the segment moves along), the one nearer to s. False
// when the segment misses it.
bool SegmentCircleEntry(float sx, float sz, float dx, float dz, float R, float hit[2]);

class CGameScene final : public KObjectList, public KPacketListener, public IGameScene, public IHistoryListener {
public:
    static constexpr int kGoalLog = 20;
    // What one frame advances the history by, live and replayed alike.
    static constexpr float kFrameSeconds = 0.04f;
    static constexpr u32 kNoGoal = 999999;
    // The observer top view maps the world square -15360..15360 onto 440 x 440 pixels.
    static int TopViewX(float x);
    static int TopViewY(float z);

    explicit CGameScene(CClientManager& manager);
    ~CGameScene() override;

    RaceContext& Ctx() { return ctx_; }
    const RaceContext& Ctx() const { return ctx_; }
    CClientManager& Manager() const { return ctx_.manager; }

    // The rules of the race (the room's mode) and of its world (the map's),
    // which the set-up chooses; the race's own after a reset.
    const ModeRules& Rules() const { return *rules_; }
    const ModeRules& World() const { return *world_; }
    void SetRules(const ModeRules& rules, const ModeRules& world) {
        rules_ = &rules;
        world_ = &world;
    }

    // ---- the client core's side (IGameScene) ----
    KPacketListener* Listener() override { return this; }
    void Update(float dt) override;
    void Render(KViewport* viewport) override;
    void Reset() override;
    void ComputeRanks() override;
    // Every pointer to the car (the own car's links, the camera's target,
    // the ball's holder, the car-present flag) goes before the commit
    // deletes it; a spectator watching it watches the car ranked next, or
    // none (the observer's top view, a display and camera without a car).
    void OnPlayerLeft(u8 car, const char* format) override;
    bool HasDisplay() const override { return display_ != nullptr; }
    int DisplayLineCount() const override;
    void AddChatLine(const ChatLine& line) override;
    const char* TakeShotTag() override;

    // ---- the object list ----
    bool Add(KObject* object) override { return AddObject(object); }
    // False, with the object deleted, for a null object or one whose id
    // another object of the list already has (see KObjectList::Add).
    bool AddObject(KObject* object);
    KObject* FindObject(u8 id) const;
    KCar* FindCar(u8 id) const;  // a car object of id 0..7, or null
    KGround* Ground() const { return ground_; }
    KMap* Map() const;  // the ground's track, or null
    KUI* Display() const { return display_; }
    KCamera* Camera() const { return camera_; }
    void SetScoringTeam(s32 team);
    void PostChatLine(const char* text);  // a 5-second system line (colour kind 2)
    // A spectator watches a car: the watched car, the camera's target and
    // the display's car.
    void Watch(KCar* car);
    // The first car ranked after *rank (after 8 comes 1, eight ranks at
    // most) that has not left the race (state 4), and is not car 7 when
    // skipSlot7: *rank becomes its rank. Null when there is none.
    KCar* NextRankedCar(s32* rank, bool skipSlot7) const;

    // ---- the game-server connection (SceneProtocol.cpp) ----
    bool OnPacket(u8 type, const u8* payload, u32 length) override;
    // The world the relayed records must lie in (WorldLimits.h): the race
    // set-up gives it the fastest top speed of the race's cars; a reset
    // forgets it.
    void SetWorldLimits(const WorldLimits& limits) { limits_ = limits; }
    // The race step's time stamp and the senders the race uses.
    void SendGameReady();
    void SendInputChange(u32 frame, u8 bits);
    void SendItemEventReport(const ItemEvent& e);
    void SendBallStateReport(const BallStateEvent& e);
    void SendCarFinished(u32 frame, u8 random);
    void SendEmoticonRequest(u8 objectId);
    void SendItemHitReport(u8 car, u8 item, u8 box, u32 frame);
    void SendGoalReport(u32 frame, u8 side, u8 car);
    // The ball knocked loose from a carrier: at rest `distance` units ahead
    // of the carrier's entry in the current frame, with its heading.
    void SendBallKnock(const KCar* carrier, float distance, u32 frame);

    // ---- the history's events and the replays (SceneReplay.cpp) ----
    void OnInputEvent(u32 frame, u32 id) override;
    void OnCarStateEvent(u32 frame, u32 id) override;
    void OnItemEvent(u32 frame, u32 id) override;
    void OnBallEvent(u32 frame, u32 id) override;
    void OnHistoryLost() override;
    // The replays of a late record of each kind: one for every mode that is
    // played, soccer and battle replaying as the race does. A car contact's
    // push is re-stepped as its first pass had it (ContactPushes.h). One rule
    // of the race makes a replay differ from the first pass: the car object's
    // state (a speed-zone boost, which a crash ends, and the items' spin,
    // slide, booster and shield) is not history, so a replay writes the
    // present state into the frames it re-steps and a spin ends by each
    // client's live clock. The players' car reports (every 0.8 s) bring the
    // cars back together; bots send none.
    void ReplayInputRace(u32 frame, u32 id);
    void ReplayStateRace(u32 frame, u32 id);
    void ReplayItemRace(u32 frame, u32 id);
    // The race cannot be recomputed on this client: close the game link with
    // the loss reason, stop the steps.
    void LoseGameLink(s32 reason);

    // ---- collision (SceneCollision.cpp) ----
    enum HitKind : u32 { kNoHit = 0, kWallHit = 1, kObjectHit = 2, kBallHit = 3 };
    float SweepCar(KCar* car, const float p[3], CarFrameState* state, const float d[3], float radius, u32 frame,
                   float slide[2], float dt, u32* hitKind);
    float TraceWall(const float p[3], const float d[3], float radius, float slide[2]) const;
    float SweepObjects(KCar* car, const float p[3], const float d[3], float radius, u32 frame, float velocity[2],
                       float dt);
    void ReportContact(KCar* car, KObject* object, u32 frame);
    // A car is about to step a frame (it may have stepped it before), or
    // stands in this pass over it.
    void BeforeCarStep(u8 car, u32 frame);
    void CarStandsAt(u8 car, u32 frame);
    // The arena's sweep (soccer and battle cars): goal cells are walls, team
    // mates pass through each other, the ball is taken by touch and never
    // stops a car, and contacts of the ball carrier knock the ball loose.
    float SweepArenaCar(KCar* car, const float p[3], CarFrameState* state, const float d[3], float radius, u32 frame,
                        float slide[2], float dt, u32* hitKind);
    float TraceArenaWall(const float p[3], const float d[3], float radius, float slide[2]) const;
    float SweepArenaObjects(KCar* car, const float p[3], const float d[3], float radius, u32 frame,
                            float velocity[2], float dt);
    float SweepBallContact(KCar* car, const float p[3], const float d[3], float radius, u32 frame,
                           float velocity[2], float dt);
    void ReportArenaContact(KCar* car, KObject* object, u32 frame);
    // Which contact of a step's wall, object and ball fractions (1 for none)
    // stops the car: the first of wall and object, a tie going to the wall.
    // The ball never stops a car, so it is the step's contact only when
    // nothing else is: a ball just before a wall or a car must not carry the
    // car through it.
    static u32 ContactKind(float tW, float tO, float tB);
    float WallSlide(const float p[3], BallFrameState* ball, const float d[3], float radius, float slide[2],
                    u32* hitKind);
    KCar* FindCarOnPath(const KObject* item, const float q[2], const float v[2]) const;

    // ---- ranking and results (SceneRanking.cpp) ----
    KCar* GetCarAtRank(s32 rank) const;
    u8 GetCarIdAtRank(s32 rank) const;
    s32 GetRankOfCar(u8 car) const;
    const ResultEntry* GetResultEntry(s32 place) const;
    s32 GetResultPlaceOfCar(u8 car) const;
    void UpdateLevelChange();

    // ---- per-race values ----
    TeamResult teamResult;
    RankEntry rankTable[8];
    ResultEntry resultTable[8];
    s32 rankedCount = 0;
    u8 resultsReceived = 0;
    u8 finalLapPlayed = 0;
    s32 countedResults = 0;
    s32 resultCount = 0;
    s32 teamScore[2] = {0, 0};
    s32 scoringTeam = -1;
    u32 goalFrame = kNoGoal;
    u8 matchEndKind = 0;
    GoalLogEntry goalLog[kGoalLog];
    // The start spot the soccer and battle set-up gave each room slot (8 for
    // none): the kick-off puts cars and ball back there.
    u32 startIndex[8] = {8, 8, 8, 8, 8, 8, 8, 8};

private:
    void RenderNormal(KViewport* viewport);
    void RenderTopView(KViewport* viewport);
    void ClearLinks();
    bool InRoomWithObserver() const;
    // The `car` trace lines: every 250 frames, frame F - 200 of the history
    // (settled by then), one line a car, floats as "%a": the clients of one
    // race write byte-equal lines. Only frames before the standings came:
    // each client ends the race (its cars stopped or braking) at the frame
    // it reads them, so from there the clients differ as they should.
    void TraceCars(u32 frame) const;
    // The sweep of the cars, race or arena.
    float SweepObjectsOf(KCar* car, const float p[3], const float d[3], float radius, u32 frame, float velocity[2],
                         float dt, bool arena);
    bool StepsBefore(const KCar* a, const KCar* b) const;
    float FirstContact(float tW, const float wallSlide[2], float tO, const float objectVelocity[2], float tB,
                       CarFrameState* state, float slide[2], u32* hitKind) const;

    // Protocol handlers: each reads its whole payload, checks it and only then acts.
    void OnGameJoinResult(ByteReader r);
    void OnCarStateUpdate(ByteReader r);
    void OnRaceClockStart();
    void OnInputRelay(ByteReader r);
    void OnItemEventRelay(ByteReader r);
    void OnRaceStandings(ByteReader r);
    void OnTimeSync(ByteReader r);
    void OnTimeEcho(ByteReader r);
    void OnEmoticonRelay(ByteReader r);
    void OnBallStateRelay(ByteReader r);
    void OnGoalNotice(ByteReader r);
    void OnKickOff(ByteReader r);
    void OnItemHitRelay(ByteReader r);

    // The live objects the replays and the sweep visit, by kind and in list
    // order, rebuilt when the live list changes (capacity reserved once).
    void RefreshKinds() const;
    mutable std::vector<class KCar*> cars_;
    mutable std::vector<class KItem*> items_;
    mutable std::vector<KObject*> sweep_;
    mutable class KBall_Soccer* ball_ = nullptr;
    mutable const void* kindsOf_ = nullptr;
    mutable std::size_t kindsSize_ = static_cast<std::size_t>(-1);

    RaceContext ctx_;
    const ModeRules* rules_ = &ModeRules::Of(GameMode::Race);
    const ModeRules* world_ = &ModeRules::Of(GameMode::Race);
    WorldLimits limits_ = WorldLimits::ForTopSpeed(0.0f);
    // The game link's GameJoinResult was acted on: a second one of the same
    // link (the link is new for every race, and the scene is reset in the
    // lobby before it) changes nothing.
    bool joinAnswered_ = false;
    // The frame whose step first saw the standings (kNoFrame before).
    static constexpr u32 kNoFrame = 0xFFFFFFFFu;
    u32 standingsFrame_ = kNoFrame;
    ContactPushes pushes_;
    KGround* ground_ = nullptr;
    KUI* display_ = nullptr;
    KCamera* camera_ = nullptr;
};
