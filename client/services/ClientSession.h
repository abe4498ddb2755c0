#pragma once
// The client manager's race-wide values and the few of its operations that
// the lobby side uses: the title manager's handlers (the state, the room's
// settings, the race seed, the observer flags, the debug bits, the race scene
// for race lines) and the lobby dialogs (the state, the room's settings, the
// screenshot, the screen mode, the emoticon pictures, the web shop's
// address and the friend manager). CClientManager implements it; tests pass
// a client manager built without devices.
#include "client/services/ClientIds.h"
#include "platform/Types.h"

#include <algorithm>
#include <string>

class CEmoticonCache;
class IFriendManager;
class IGameScene;

// The settings of the room the player sits in, as the room messages set them
// and the make-room popup and the race set-up read them.
struct RoomSettings {
    static constexpr int kItemPairs = 7;
    static constexpr u8 kDefaultItems[kItemPairs][2] = {{1, 1}, {1, 2}, {1, 5}, {1, 128}, {1, 131}, {1, 132}, {0, 0}};

    u32 itemKind = 0;  // 1 no items
    u32 teamMode = 0;  // non-zero: red and blue teams
    GameMode gameMode = GameMode::Race;
    u8 itemSet[kItemPairs][2] = {{1, 1}, {1, 2}, {1, 5}, {1, 128}, {1, 131}, {1, 132}, {0, 0}};
    // When the master last changed the item set (the clock's milliseconds),
    // which the game room reads.
    u32 itemSetChangeTime = 0;
};

class IClientSession {
public:
    virtual ~IClientSession() = default;
    virtual ClientState State() const = 0;
    virtual RoomSettings& Room() = 0;
    virtual void SetRaceSeed(u32 seed) = 0;
    // This client is the race's observer (nothing in this client sets it).
    virtual bool Observer() const = 0;
    // The room has an observer, who takes slot 7.
    virtual u8 ObserverPresent() const = 0;
    virtual void SetObserverPresent(u8 present) = 0;
    virtual void ToggleDebugBits(u8 bits) = 0;
    // The race scene (its display's chat and the players leaving a race).
    virtual IGameScene* Scene() = 0;
    // The in-race chat input is open (the race page lets keys through).
    virtual bool RaceChatOpen() const = 0;
    // Print Screen: the next numbered capture; false when none was written.
    virtual bool SaveScreenshot() = 0;
    // F11: window <-> full screen.
    virtual void ToggleScreenMode() = 0;
    // The extra sound switch (1 at start, not kept in the settings file),
    // which the options popup carries as a hidden pair.
    virtual u8 ExtraEffectsOn() const { return 1; }
    virtual void SetExtraEffectsOn(u8) {}
    // The emoticon pictures shared by the screens and the race; null before
    // the devices exist.
    virtual CEmoticonCache* Emoticons() { return nullptr; }
    // The web shop's page (server.ini WEBSHOP_URL), which the web-shop popup
    // opens in the desktop's browser; "" when there is none.
    virtual std::string WebShopAddress() const { return {}; }
    // The friend manager (the profile's add-friend prompt); null before
    // InitSettings and after shutdown.
    virtual IFriendManager* Friends() { return nullptr; }
};
