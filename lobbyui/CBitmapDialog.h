#pragma once
// The base of every screen, popup and message box of the lobby interface: a
// dialog whose whole face is one bitmap of the title directory, painted in
// the erase step at the dialog's top-left corner and its own size, with
// bitmap-strip buttons placed at fixed pixel rectangles by each dialog's
// OnInitDialog. It gives every dialog the three keys that work everywhere
// outside the race: Print Screen (a screenshot, at most one per 4 s), F11
// (window <-> full screen) and Enter (sent to the focused control, so no
// default button ever fires).
//
// Every dialog is built with the LobbyContext of the running client
// (client/services/LobbyContext.h: the frame, the title manager, the request
// senders, sound, texts, resources, info, settings, the client's session) and
// keeps it; Context() gives it to the dialog's own code, and the dialog is
// the host of the controls it holds (IControlHost), answering from it.
#include "client/frame/CFrameDialog.h"
#include "client/services/LobbyContext.h"
#include "lobbyui/DialogLayout.h"
#include "lobbyui/controls/IControlHost.h"
#include "platform/Canvas.h"
#include "platform/Surface.h"

#include <span>
#include <string>
#include <vector>

class CCarButton;
class CHoverButton;
class CRadioButton;

// The loaded background and its size.
class CBackgroundBitmap {
public:
    virtual ~CBackgroundBitmap() = default;
    // A null path leaves no bitmap and succeeds; a file that does not load
    // fails and leaves no bitmap.
    bool Load(const char* path);
    // Draws the bitmap at (0, 0) at its own size; false without a bitmap.
    // The position and size arguments are not used.
    bool Draw(plat::Canvas& dc, int x, int y, int cx, int cy);
    bool HasBitmap() const { return loaded_; }
    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }

protected:
    plat::Surface m_bitmap;
    bool loaded_ = false;
    int m_nWidth = 0;
    int m_nHeight = 0;
};

class CBitmapDialog : public CFrameDialog, public CBackgroundBitmap, public IControlHost {
public:
    static constexpr std::uint32_t kCaptureSpacingMs = 4000;

    CBitmapDialog(const LobbyContext& context, const plat::ui::DialogTemplate* tmpl, unsigned idd);

    const LobbyContext& Context() const { return context_; }

    // Every dialog's override sets its background path, then calls this.
    bool Create(unsigned idd, plat::ui::Window* parent, int cx, int cy, int nCmdShow) override;
    void OnTick() override = 0;

    // At most 127 bytes are kept. Read once, by OnInitDialog.
    void SetBackgroundPath(const char* path);
    void SetBackgroundPath(const std::string& path) { SetBackgroundPath(path.c_str()); }
    const char* BackgroundPath() const { return m_szBackgroundPath; }
    unsigned Idd() const { return idd_; }

    // Places a button: moved to the rectangle's corner, sized to one frame
    // of its strip, with a tooltip unless the text is null.
    static void SetupHoverButton(CHoverButton* button, const plat::Rect* rect, const char* bitmapPath,
                                 const char* tooltip);
    // SetupHoverButton for every row whose id names a CHoverButton of this
    // dialog.
    void SetupHoverButtons(std::span<const HoverButtonRow> rows);
    // Control rows of owner-drawn buttons for a control table: one per id
    // with the rectangle of the same place, or one per command button.
    static void AddButtonRows(std::vector<plat::ui::ControlRow>& rows, std::span<const int> ids,
                              std::span<const plat::Rect> rects);
    static void AddButtonRows(std::vector<plat::ui::ControlRow>& rows, std::span<const HoverButtonRow> buttons);
    // The place of a control id in a table of ids, -1 when it is not there.
    static int IndexOfControl(std::span<const int> ids, int id);
    // A page's chat input: its line (at most 127 bytes) is taken, the input
    // emptied, and a line that is not empty goes to the title manager's chat
    // input (the flood block, the slash commands, the request).
    void SendChatLine(plat::ui::Window& input);
    // The same for item buttons (four-frame strips; an emoticon button loads
    // its own way) and car buttons.
    static void SetupRadioButton(CRadioButton* button, const plat::Rect* rect, const char* bitmapPath,
                                 const char* tooltip);
    static void SetupCarButton(CCarButton* button, const plat::Rect* rect, const char* bitmapPath,
                               const char* tooltip);

    // IControlHost.
    std::string HostText(const char* key) override { return Text(key); }
    std::string HostTitlePath(const char* name) override { return TitlePath(name); }
    void HostPlayEffect(const char* name, const char* fileName) override;
    KSprite* InterfaceSprites() override;
    const plat::ui::ImageList* LevelIcons() override;
    const plat::ui::ImageList* RoomIcons() override;
    Page CurrentPage() override;
    u32 AnimationFrame() override;
    IShopItemActions* ShopActions(Page page) override;
    IProfilePopupView* ProfilePopup() override;
    bool Confirm(const char* text) override;
    CTitleManager* Title() override;
    CNetworkDevice* Network() override;
    KResourceManager* Resources() override;
    RoomModes Modes() override;

    bool OnInitDialog() override;
    bool PreTranslateMessage(plat::ui::Message& msg) override;
    bool OnEraseBkgnd(plat::ui::PaintDC& dc) override;
    void OnPaint(plat::ui::PaintDC& dc) override {}
    void OnShowWindow(bool show) override;
    // A page is a child of the frame: the dialog manager's OK and Cancel
    // (Esc, the window system's close) never hide it.
    void OnOK() override;
    void OnCancel() override;

    // The title directory path + "\\" + name.
    std::string TitlePath(const char* name) const;
    std::string Text(const char* key) const;
    // A lobby effect ("lobby_ok" ...), from the file of that name + ".wav".
    void PlayEffect(const char* name) const;

    // The program-wide time of the last Print Screen capture (tests).
    static void ResetCaptureTime(std::uint32_t t = 0);

private:
    LobbyContext context_;
    unsigned idd_;
    char m_szBackgroundPath[128];
};
