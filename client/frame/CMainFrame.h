#pragma once
// The client's one top-level window: a 640 x 480 client area titled
// "Plinkerdrome" that holds every screen (page) and popup of the lobby
// interface, created hidden once and only shown and hidden afterwards. It
// owns the 100 ms interface timer that steps the shown page (or the overlay),
// the one-shot 30-second login time-out, the shared fonts, and the rules for
// what a page switch hides.
//
// The dialogs come from a factory that the lobby interface installs
// (SetDialogFactory); a slot the factory leaves empty stays empty. What the
// frame needs of the rest of the client (connections, client state, sounds,
// texts, screenshots) comes through FrameHooks, so tests drive it with
// recording fakes.
#include "client/frame/CFrameDialog.h"
#include "client/services/FrameServices.h"
#include "platform/Types.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/Window.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CTitleManager;
class CNetworkDevice;
class KResourceManager;
class IGameScene;

// The client's parts the lobby controls read and call (null until the client
// manager has made them), and the room modes it keeps.
struct FrameClientParts {
    CTitleManager* title = nullptr;
    CNetworkDevice* network = nullptr;
    KResourceManager* resources = nullptr;
    bool observer = false;  // either of the two observer flags
    bool teamMode = false;
    u32 gameMode = 0;       // 0 race, 1 soccer, 2 battle
    u32 animationFrame = 0; // the interface frame counter, 0 to 31
    IGameScene* scene = nullptr;  // the race scene, whose display takes the race page's lines
    bool raceChatOpen = false;    // the in-race chat input is open
};

struct FrameHooks {
    std::function<void()> closeGame;
    std::function<void()> closeLobby;
    // The client manager's state is GAME (the race is running).
    std::function<bool()> inGame;
    // The client manager's state is TITLE.
    std::function<bool()> inTitle;
    // A text of the text table (CP949), "" when missing.
    std::function<std::string(const char* key)> getString;
    // The title directory (backslash path) where the dialogs' bitmaps live.
    std::function<std::string()> titleDir;
    std::function<void(const char* name, const char* fileName)> playEffect;
    std::function<void()> saveScreenshot;
    std::function<void()> toggleScreenMode;
    std::function<void()> advanceAnimation;
    // The lobby connection and the login request of the login page.
    std::function<bool()> connectLobby;
    std::function<void()> sendLoginRequest;
    // Commands offered to the friend manager first; true when it took one.
    std::function<bool(int id)> friendCommand;
    std::function<FrameClientParts()> clientParts;
};

enum class FrameSlot { Page, Popup };
using FrameDialogFactory = std::function<std::unique_ptr<CFrameDialog>(FrameSlot kind, int index)>;

class CMainFrame : public plat::ui::Window, public IMainFrame {
public:
    static constexpr int kPageCount = 10;
    static constexpr int kPopupCount = 16;
    enum Page : u32 { kLogin = 0, kFirstCar, kChannelList, kLobby, kGameRoom, kGarage, kItemShop, kCarShop, kRace,
                      kEmoticonShop };
    enum Popup : int { kWhisper = 0, kInvitation, kProfile, kInviteList, kExpulsionVote, kExpulsionRequest,
                       kMakeRoom, kHelp, kOptions, kInviteRequest, kRoomPassword, kInviteRefused, kMessageBox,
                       kReport, kMapList, kCarList };
    static constexpr u32 kUITimerId = 100;
    static constexpr u32 kUITimerMs = 100;
    static constexpr u32 kLoginTimeoutMs = 30000;
    // The icon lists' files in the title directory: 22 level icons of
    // 16 x 16 and 6 room icons of 12 x 12, magenta transparent.
    static constexpr const char* kLevelIconsFile = "icons_level.bmp";
    static constexpr const char* kRoomIconsFile = "icons_room.bmp";
    // The screens' control background (their edit fields and lists).
    static constexpr u32 kControlBackground = 0x00657A;  // RGB(0, 101, 122)

    // The dialog resource number and size of each slot.
    struct SlotInfo {
        unsigned idd;
        int cx, cy;
    };
    static const SlotInfo kPageSlots[kPageCount];
    static const SlotInfo kPopupSlots[kPopupCount];

    explicit CMainFrame(FrameHooks hooks);
    ~CMainFrame() override;

    static void SetDialogFactory(FrameDialogFactory factory);
    // The live frame (the application's main window), or null.
    static CMainFrame* Get();

    // Opens the display titled "Plinkerdrome" (windowed or full screen) and
    // binds the window layer to it; false when no display opens.
    static bool OpenDisplay(bool windowed);
    // Makes the window (centred, the fonts, every dialog, page 0) and makes
    // it the main window.
    bool CreateFrame();
    // The login page's connect and login; false without a login page.
    bool ConnectAndLogin();

    const FrameHooks& Hooks() const { return hooks_; }
    std::string GetString(const char* key) const;
    // The title directory path + "\\" + name.
    std::string TitlePath(const char* name) const;
    void PlayEffect(const char* name);
    FrameClientParts ClientParts() const { return hooks_.clientParts ? hooks_.clientParts() : FrameClientParts{}; }
    // The level icons (16 x 16, image = level) and the room icons (12 x 12).
    const plat::ui::ImageList& LevelIcons() const { return levelIcons_; }
    const plat::ui::ImageList& RoomIcons() const { return roomIcons_; }

    void SetPage(u32 page) override;
    u32 CurrentPage() const override { return m_nCurrentPage; }
    u32 PreviousPage() const { return previousPage_; }
    void ShowPopup(u32 number);
    void SetOverlayDialog(CFrameDialog* dialog) { m_pOverlayDialog = dialog; }
    CFrameDialog* OverlayDialog() const { return m_pOverlayDialog; }
    void RecenterPopups();

    bool StartUITimer() override;
    void StopUITimer() override;
    bool UITimerRunning() const { return m_nUITimerId != 0; }
    void OnUITick();

    bool StartLoginTimeout() override;
    void StopLoginTimeout() override;
    bool LoginTimeoutRunning() const { return m_nLoginTimeoutId != 0; }

    void SetBlockTimerId(u32 id) { m_nBlockTimerId = id; }
    u32 BlockTimerId() const { return m_nBlockTimerId; }

    CFrameDialog* GetPage(u32 page) const { return page < kPageCount ? pages_[page].get() : nullptr; }
    CFrameDialog* GetPopup(int popup) const { return popup >= 0 && popup < kPopupCount ? popups_[popup].get() : nullptr; }
    CFrameDialog* GetMessageBoxDialog() const { return GetPopup(kMessageBox); }

    // The frame's one modeless message box: shown flag, and a new text shown
    // centred with a kind.
    bool IsMessageBoxShown() const override;
    void ShowMessageBox(const char* text, int kind) override;
    // WM_CLOSE: takes effect after the handler that asks for it.
    void Close() override { PostClose(); }

    // Framework overrides.
    bool PreTranslateMessage(plat::ui::Message& msg) override;
    bool OnCommand(int id, plat::ui::Cmd code) override;
    void OnTimer(u32 id) override;
    bool OnEraseBkgnd(plat::ui::PaintDC& dc) override { return true; }
    void OnClose() override;
    void OnDestroy() override;

private:
    void OnLoginTimeout(std::uint64_t generation);

    void LoadIconLists();

    FrameHooks hooks_;
    plat::ui::ImageList levelIcons_;
    plat::ui::ImageList roomIcons_;
    std::array<std::unique_ptr<CFrameDialog>, kPageCount> pages_;
    std::array<std::unique_ptr<CFrameDialog>, kPopupCount> popups_;
    CFrameDialog* m_pOverlayDialog = nullptr;
    u32 m_nCurrentPage = 0;
    u32 previousPage_ = 0;
    u32 m_nUITimerId = 0;
    std::uint64_t m_nLoginTimeoutId = 0;
    // Tells a posted time-out apart from a time-out that was stopped or
    // restarted after the timer's thread posted it (main thread only).
    std::uint64_t loginGeneration_ = 0;
    u32 m_nBlockTimerId = 0;
    bool closing_ = false;
};
