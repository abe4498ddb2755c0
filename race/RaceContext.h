#pragma once
// What the race is given: the client manager that owns it (the race-wide
// values: state, waiting flag, current frame, own car, race controls, room
// settings, latency and step adjustment, the generator) and, through it, the
// devices it calls (network, sound, text table, title manager, resources,
// viewport); the race's own parts, which the race factory links as it makes
// them; and the lobby interface's room (IRaceRoom), which the composition root
// fills. Nothing of the race reaches anything through a global, so a test
// builds a scene with its own client manager and two scenes live in one
// process.
#include "platform/Types.h"

class CClientManager;
class CNetworkDevice;
class KSoundManager;
class KStringTable;
class CTitleManager;
class KResourceManager;
class KViewport;
class KSprite;
class CGameScene;
class CHistoryBuffer;
class CInputDevice;
class CCarPhysics;
struct PlayerInfo;

// What the race reads of the lobby interface: the game room's eight player
// slots (the record a slot shows, null for an empty one; the car picture it
// shows, null when it has none) and the race page's chat edit (its text, the
// syllable the input method is composing in it, not yet part of the text;
// emptied, given the keyboard focus as the race chat opens, and the focus
// taken from it as the line closes, so that the car's keys reach neither
// the edit nor the input method). The lobby
// interface implements it (lobbyui/CRaceRoomLink.h).
class IRaceRoom {
public:
    virtual ~IRaceRoom() = default;
    virtual const PlayerInfo* SlotRecord(int slot) = 0;
    virtual KSprite* SlotCarSprite(int slot) = 0;
    virtual const char* ChatText() = 0;
    virtual const char* ChatComposition() { return ""; }
    virtual void ClearChat() = 0;
    virtual void FocusChat() = 0;
    virtual void ReleaseChat() = 0;
};

struct RaceContext {
    explicit RaceContext(CClientManager& m) : manager(m) {}

    CClientManager& manager;
    // The race's parts (linked by the race factory, or by a test).
    CGameScene* scene = nullptr;
    CHistoryBuffer* history = nullptr;
    CInputDevice* input = nullptr;
    CCarPhysics* physics = nullptr;
    // The lobby room; without one the title manager's room slots serve.
    IRaceRoom* room = nullptr;

    // The devices, read when used: the client manager creates them after the scene.
    CNetworkDevice* Network() const;
    KSoundManager* Sound() const;
    KStringTable* Strings() const;
    CTitleManager* Title() const;
    KResourceManager* Resources() const;
    KViewport* Viewport() const;
    KSprite* UiSprites() const;
    KSprite* EffectSprites() const;
    KSprite* ObserverSprites() const;
    // A text of the table, "" without one.
    const char* Text(const char* key) const;
    const PlayerInfo* SlotRecord(int slot) const;
    const PlayerInfo* OwnRecord() const;
    // The race page's chat edit: "" and nothing without a room.
    const char* ChatText() const { return room ? room->ChatText() : ""; }
    const char* ChatComposition() const { return room ? room->ChatComposition() : ""; }
    void ClearChat() const {
        if (room) room->ClearChat();
    }
    void FocusChat() const {
        if (room) room->FocusChat();
    }
    void ReleaseChat() const {
        if (room) room->ReleaseChat();
    }

    // Game-server and lobby sends; nothing without a network device.
    void SendToGame(u8 type, const void* payload, u32 length) const;
    void SendToLobby(u8 type, const void* payload, u32 length) const;
    // A sound of a world object: nothing without a sound manager.
    void PlayEffect(const char* name, const char* file, u8 loop, float volume) const;
    void StopEffect(const char* name) const;
};
