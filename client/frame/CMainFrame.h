#pragma once
// The client's one top-level window: a 640 x 480 client area titled
// "Plinkerdrome" that holds every screen (page) and popup of the lobby
// interface, created hidden once and only shown and hidden afterwards. It
// owns the 100 ms interface timer that steps the shown page (or the overlay),
// the one-shot 30-second login time-out, the shared fonts, and the rules for
// what a page switch hides.
//
// The dialogs come from the lobby interface's factory, given to CreateFrame
// with the context they are built with (client/services/LobbyContext.h); a
// slot the factory leaves empty stays empty. What the frame needs of the rest
// of the client (connections, client state, sounds, texts, the friend
// manager) comes through IFrameHost, so tests drive it with a recording fake.
#include "client/frame/CFrameDialog.h"
#include "client/frame/IFrameHost.h"
#include "client/services/ClientIds.h"
#include "client/services/FrameServices.h"
#include "client/services/LobbyContext.h"
#include "platform/Types.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/Window.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class CMainFrame : public plat::ui::Window, public IMainFrame {
public:
    static constexpr int kPageCount = ::kPageCount;
    static constexpr int kPopupCount = ::kPopupCount;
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
    static const SlotInfo& SlotOf(Popup popup) { return kPopupSlots[ToInt(popup)]; }

    explicit CMainFrame(IFrameHost& host);
    ~CMainFrame() override;

    // Opens the display titled "Plinkerdrome" (windowed or full screen) and
    // binds the window layer to it; false when no display opens.
    static bool OpenDisplay(bool windowed);
    // Makes the window (centred, the fonts, every dialog the factory makes,
    // built with the context, page 0) and makes it the main window; without
    // a factory no dialog is made.
    bool CreateFrame(const LobbyDialogFactory& dialogs, const LobbyContext& context);
    bool CreateFrame();

    std::string GetString(const char* key) const { return host_.GetString(key); }
    // A lobby effect: the sound of that name from the file name + ".wav".
    void PlayEffect(const char* name);
    // A lobby effect with its file name given.
    void PlayEffect(const char* name, const char* fileName) { host_.PlayEffect(name, fileName); }
    // The interface animation frame (0 to 31), advanced by every interface tick.
    u32 AnimationFrame() const { return animationFrame_; }
    // The level icons (16 x 16, image = level) and the room icons (12 x 12).
    const plat::ui::ImageList& LevelIcons() const { return levelIcons_; }
    const plat::ui::ImageList& RoomIcons() const { return roomIcons_; }

    void SetPage(Page page) override;
    Page CurrentPage() const override { return m_nCurrentPage; }
    Page PreviousPage() const { return previousPage_; }
    void ShowPopup(PopupNumber number);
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

    CFrameDialog* GetPage(Page page) const {
        return ToInt(page) < static_cast<u32>(kPageCount) ? pages_[ToInt(page)].get() : nullptr;
    }
    CFrameDialog* GetPopup(Popup popup) const {
        const int i = ToInt(popup);
        return i >= 0 && i < kPopupCount ? popups_[i].get() : nullptr;
    }
    CFrameDialog* GetMessageBoxDialog() const { return GetPopup(Popup::MessageBox); }

    // The frame's one modeless message box: shown flag, and a new text shown
    // centred with a kind (unless a shown box closes the client on OK).
    bool IsMessageBoxShown() const override;
    void ShowMessageBox(const char* text, MessageBoxKind kind) override;
    // Without the lobby's box there is nothing to ask: it answers OK.
    bool RunModalBox(const char* text) override;
    // WM_CLOSE: takes effect after the handler that asks for it.
    void Close() override {
        closeAsked_ = true;
        PostClose();
    }
    bool Closing() const override { return closing_ || closeAsked_; }
    void EngineFrameShown() override;

    // Framework overrides.
    bool PreTranslateMessage(plat::ui::Message& msg) override;
    bool OnCommand(int id, plat::ui::Cmd code) override;
    void OnTimer(u32 id) override;
    bool OnEraseBkgnd(plat::ui::PaintDC& dc) override { return true; }
    void OnClose() override;
    void OnDestroy() override;
    // In the GAME state the frame's own area is nowhere: no mouse message
    // reaches it (its caption is the window system's, which the program
    // cannot refuse a drag).
    plat::ui::HitArea OnNcHitTest(plat::Point pt) const override;
    // Records the window's new place with the client.
    void OnMove(const plat::Rect& clientOnDesktop) override { host_.WindowMoved(clientOnDesktop); }

private:
    bool CreateFrame(const LobbyDialogFactory& dialogs, const LobbyContext* context);
    void OnLoginTimeout(std::uint64_t generation);

    void LoadIconLists(const std::string& titleDir);
    // PDROME_SHOTS: the page switched to is pictured once it has composed
    // its first whole frame (shotPending_ until then).
    void TakePageShot(bool engineFrame);

    IFrameHost& host_;
    plat::ui::ImageList levelIcons_;
    plat::ui::ImageList roomIcons_;
    std::array<std::unique_ptr<CFrameDialog>, kPageCount> pages_;
    std::array<std::unique_ptr<CFrameDialog>, kPopupCount> popups_;
    CFrameDialog* m_pOverlayDialog = nullptr;
    Page m_nCurrentPage = Page::Login;
    Page previousPage_ = Page::Login;
    u32 animationFrame_ = 0;
    std::optional<Page> shotPending_;
    u32 m_nUITimerId = 0;
    std::uint64_t m_nLoginTimeoutId = 0;
    // Tells a posted time-out apart from a time-out that was stopped or
    // restarted after the timer's thread posted it (main thread only).
    std::uint64_t loginGeneration_ = 0;
    u32 m_nBlockTimerId = 0;
    bool closing_ = false;
    bool closeAsked_ = false;  // a close is on its way (Close, the login time-out)
};
