#pragma once
// What the lobby controls use of the client: texts, sounds, the title
// directory, the interface sprites and icon lists, the page shown, the shops'
// double-click actions, the profile popup, a confirmation box, and the title
// manager, network device and resource manager with the room's modes. Every
// CBitmapDialog answers from its LobbyContext (client/services/LobbyContext.h).
//
// A control asks the dialog it sits in (ControlHostOf walks its parents and
// owners to the first window that is a host: every CBitmapDialog is one), or
// is handed a host with SetControlHost; controls never reach the client any
// other way. Every answer may be null or empty while the client is still
// being made: the controls then draw or send nothing of it.
#include "client/services/ClientIds.h"
#include "platform/Types.h"

#include <string>

class CNetworkDevice;
class CTitleManager;
class KResourceManager;
class KSprite;
struct PlayerInfo;
namespace plat::ui {
class ImageList;
class Window;
}  // namespace plat::ui

// The item-button double clicks: the item shop (page 6) buys for kind 1 and
// sells for kind 2, the emoticon shop (page 9) attaches for kind 4 and
// detaches for kind 5. The shop pages implement what they offer.
class IShopItemActions {
public:
    virtual ~IShopItemActions() = default;
    virtual void BuyItem() {}
    virtual void SellItem() {}
    virtual void AttachEmoticon() {}
    virtual void DetachEmoticon() {}
};

// The profile popup as a click on a player slot uses it.
class IProfilePopupView {
public:
    virtual ~IProfilePopupView() = default;
    virtual bool IsProfileShown() const = 0;
    // The popup's copy of a profile has a name.
    virtual bool HoldsProfile() const = 0;
    // A profile request went out for this player; the answer fills the popup.
    virtual void SetRequested(const PlayerInfo& player) = 0;
    // Centres and shows the popup with the own record (own, no expel button).
    virtual void ShowLocalProfile(const PlayerInfo& own) = 0;
};

struct RoomModes {
    bool observer = false;  // either of the client manager's observer flags
    bool teamMode = false;
    GameMode gameMode = GameMode::Race;
};

class IControlHost {
public:
    virtual ~IControlHost() = default;
    // A text of the text table (CP949), "" when missing.
    virtual std::string HostText(const char* key) = 0;
    // name in the title directory (a backslash path).
    virtual std::string HostTitlePath(const char* name) = 0;
    // An effect of the sound directory: not looped, not streamed, volume 1.
    virtual void HostPlayEffect(const char* name, const char* fileName) = 0;
    // The title manager's "lobby.nri" ("new_item", "car_class", "key", "ready", "cash").
    virtual KSprite* InterfaceSprites() = 0;
    virtual const plat::ui::ImageList* LevelIcons() = 0;  // 16 x 16, image = level
    virtual const plat::ui::ImageList* RoomIcons() = 0;   // 12 x 12
    virtual Page CurrentPage() = 0;
    // The interface frame counter (0 to 31, one step per 100 ms tick).
    virtual u32 AnimationFrame() = 0;
    // The actions of the page's shop; null when the page has none.
    virtual IShopItemActions* ShopActions(Page page) = 0;
    virtual IProfilePopupView* ProfilePopup() = 0;
    // A modal box of the lobby's skin with OK and Cancel; true on OK.
    virtual bool Confirm(const char* text) = 0;
    virtual CTitleManager* Title() = 0;
    virtual CNetworkDevice* Network() = 0;
    virtual KResourceManager* Resources() = 0;
    virtual RoomModes Modes() = 0;
};

// The host of the dialog a window sits in, or null.
IControlHost* ControlHostOf(const plat::ui::Window* window);
