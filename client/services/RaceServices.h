#pragma once
// What the client core drives of the race: the scene, the race timeline, the
// local input controller and the car physics. The race library implements
// these and hands its RaceFactory to the client's composition root
// (programs/pdrome_main.cpp); a factory left empty makes the least forms of
// LeastServices.cpp (no world, no timeline). The client manager owns every
// one.
#include "platform/Types.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string_view>

class KPacketListener;
class KViewport;
class KDirectInput;
class CClientManager;

// An in-race chat line (96 bytes in the race's record): used, index, seconds
// to live, colour kind (1 notices, 2 system texts, 3 chat of others, 4 own
// chat, 5 whisper, 6 team chat) and a terminated text of at most 79 bytes.
struct ChatLine {
    u8 used = 0;
    s32 index = -1;
    s32 secondsToLive = 0;
    s32 colourKind = 0;
    char text[80] = {};
};

// Fills a line's text, cut to 79 bytes at a CP949 character boundary.
void SetChatLineText(ChatLine& line, std::string_view cp949);

// The colour kinds of the lines the lobby side posts.
enum class RaceLineColour : s32 { Notice = 1, System = 2, OthersChat = 3, OwnChat = 4, Whisper = 5, TeamChat = 6 };

class IGameScene {
public:
    virtual ~IGameScene() = default;
    // The listener part that the game connection hands its messages to.
    virtual KPacketListener* Listener() = 0;
    virtual void Update(float seconds) = 0;
    virtual void Render(KViewport* viewport) = 0;
    virtual void Reset() = 0;
    virtual void ComputeRanks() = 0;
    virtual void OnPlayerLeft(u8 slot, const char* format) = 0;
    // The in-race display's chat: false when there is no display (outside a race).
    virtual bool HasDisplay() const = 0;
    virtual int DisplayLineCount() const = 0;
    virtual void AddChatLine(const ChatLine& line) = 0;
    // The name of the race moment the frame just shown pictures, once each
    // (the countdown, the race, the finish banner, the results), or null;
    // the client manager saves it to PDROME_SHOTS when that is set.
    virtual const char* TakeShotTag() { return nullptr; }
};

// Posts a line of the lobby side on the in-race display: used, the display's
// line count as its index, 5 seconds to live, the colour and the text.
// Nothing happens without a scene or a display; true when it was added. The
// callers post only in the GAME state.
bool PostRaceLine(IGameScene* scene, std::string_view cp949, RaceLineColour colour);

// One car's entry of a history frame, as CarStateUpdate copies it.
struct HistoryCarEntry {
    float x = 0.0f, z = 0.0f, angle = 0.0f, vx = 0.0f, vz = 0.0f;
    u8 flags = 0;
};

class IHistoryBuffer {
public:
    virtual ~IHistoryBuffer() = default;
    virtual bool SetListener(IGameScene* scene) = 0;
    virtual void Reset() = 0;
    virtual void Advance(u32 frame) = 0;
    // The car's entry of a held frame; false when the frame is not held.
    virtual bool GetCarEntry(u32 frame, u8 car, HistoryCarEntry& out) const = 0;
};

class IInputController {
public:
    virtual ~IInputController() = default;
    virtual bool Init(KDirectInput* input) = 0;
    virtual void Poll(u32 stepMs) = 0;
    virtual void Reset() = 0;
};

class ICarPhysics {
public:
    virtual ~ICarPhysics() = default;
};

// The own car as the car-state report reads it.
struct OwnCarRef {
    u8 id = 0;
};

// How the client manager makes the race's objects, in CreateDevices. Each
// maker gets the client manager that creates and owns the object, whose
// devices and race-wide values (state, current frame, own car, room
// settings, latency, step adjustment ...) the race uses; its devices exist
// from its construction, so a reference taken there stays valid, and its
// main frame is manager.frame.
// Nothing of the race reaches the client through a global.
struct RaceFactory {
    std::function<std::unique_ptr<IGameScene>(CClientManager&)> makeScene;
    std::function<std::unique_ptr<IHistoryBuffer>(CClientManager&)> makeHistory;
    std::function<std::unique_ptr<IInputController>(CClientManager&)> makeInput;
    std::function<std::unique_ptr<ICarPhysics>(CClientManager&)> makePhysics;
};
// The factory with every empty entry filled with its least form.
RaceFactory WithLeastRace(RaceFactory factory);
