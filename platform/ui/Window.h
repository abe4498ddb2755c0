#pragma once
// The window layer: a tree of windows in the 640 x 480 space of the composed
// frame, and the desktop that delivers input to it. It stands in for the
// framework's windows, dialogs and controls; the lobby screens derive from
// its classes and keep the framework's handler names.
//
// The family, one header each: Window.h (tree, desktop, input routing),
// Dialog.h (control tables, dialog manager, modal runs), Button.h, Edit.h,
// RichEdit.h, ListView.h (with the header), ComboBox.h, ToolTip.h,
// TreeModel.h, ImageList.h, ScrollBar.h, Fonts.h (frame fonts, shadowed
// text), Paint.h (contexts, retained surfaces, the composed frame) and
// Screen.h (the binding to the display and the input device).
//
// Everything here runs on the main thread; other threads post to the main
// loop (EventLoop.h).
//
// Contract:
//  - A window has a rectangle in its parent's client coordinates (a top-level
//    window: in desktop coordinates), a parent (children) or an owner
//    (top-level popups), visibility, enablement, a control id and style bits.
//    A window with the Border style has a one-pixel border; its client area
//    is inset by it.
//  - Z-order: a later sibling lies above an earlier one; BringWindowToTop
//    moves a window above its siblings. Top-level windows: the main frame at
//    the bottom, popups above it in the order they were last shown or raised
//    (showing a top-level window raises it, as activation did).
//  - ShowWindow sends OnShowWindow only on a real change of the window's own
//    visibility flag. A window is seen when it and every ancestor are shown.
//  - EnableWindow: a window takes input when it and every ancestor are
//    enabled; a disabled parent blocks its children. A disabled top-level
//    window (the frame while a modal dialog runs) does not block the popups
//    it owns. A control draws its disabled look from its own flag only: a
//    page disabled while its request is out blocks its controls' input
//    without greying them.
//  - Mouse input goes to the capture window when one is set, else to the
//    topmost seen window under the pointer; a disabled child is passed over
//    (its parent gets the event), and nothing is delivered when the window
//    found or one of its ancestors is disabled. Coordinates handed to the
//    handlers are in the receiving window's client space.
//  - Mouse wheel turns go to the window under the pointer and up its
//    parents until one OnMouseWheel answers true.
//  - Activation: showing a top-level dialog (a popup) activates it, as the
//    window system did: the focus moves into it (ActivationFocus: its first
//    tab stop, else the dialog itself) unless it is there already. Other
//    windows (the main window, tooltips, drop lists) take no focus by being
//    shown. Hiding a window clears the focus inside it. The active window is
//    the topmost seen top-level window, tooltips and drop lists (StyleNoHit,
//    StyleNoActivate) passed over.
//  - Keys and text go to the focus window; with no focus, to the active
//    window's innermost shown, enabled dialog (a popup itself, or the shown
//    page of the frame). A key other than a modifier or Backspace that comes
//    while the focus window composes text first commits the composition, so
//    the key reaches handlers after the committed text; so does a mouse
//    press anywhere, and the focus leaving the window (SetFocus elsewhere,
//    the window or an ancestor hidden or disabled): the composition is
//    committed once, into the window it was typed in. Where the input
//    method is the layer's own (Input::EndComposition), it is asked to end
//    it and its commit is what lands. Every input message first walks
//    PreTranslateMessage from its target through the parents (a top-level
//    window's parent is its owner) up to the main window; the first handler
//    that answers true consumes it.
//  - Double clicks: a second left press on the same window within the
//    double-click time and a 4-pixel square around the first reaches a window with WantsDoubleClicks
//    as OnLButtonDblClk, any other window as a second OnLButtonDown.
//  - TrackMouseEvent asks for OnMouseHover after the pointer rested in the
//    window for the hover time and for OnMouseLeave when it leaves the window
//    (or the window is hidden, destroyed or covered); each request is
//    answered once.
//  - Timers are window timers of the main loop keyed by (window, id); they
//    end with the window. Posted commands and closes are dropped when their
//    window was destroyed before they run; every call on a destroyed window
//    does nothing.
//  - Invalidate records an update area (with or without erase) that the next
//    paint pass handles: OnEraseBkgnd first when erasing was asked, then
//    OnPaint; the area's children are repainted after their parent.
//
// The drawing side (contexts, the composed frame) is in ui/Paint.h.
#include "platform/Geometry.h"
#include "platform/Text.h"
#include "platform/Types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plat::ui {

class Window;
class Dialog;
class PaintDC;

// Virtual key codes: the framework's values, so that tables of keys read as
// the game's own tables write them.
enum class Key : u16 {
    None = 0,
    Back = 0x08,
    Tab = 0x09,
    Return = 0x0D,
    Shift = 0x10,
    Control = 0x11,
    Menu = 0x12,  // Alt
    Escape = 0x1B,
    Space = 0x20,
    Prior = 0x21,
    Next = 0x22,
    End = 0x23,
    Home = 0x24,
    Left = 0x25,
    Up = 0x26,
    Right = 0x27,
    Down = 0x28,
    Snapshot = 0x2C,
    Insert = 0x2D,
    Delete = 0x2E,
    Digit0 = 0x30,
    A = 0x41,
    Z = 0x5A,
    F1 = 0x70,
    F4 = 0x73,
    F11 = 0x7A,
    F12 = 0x7B,
    // A key the input method took: what it makes of the key (a composition,
    // a commit) follows this key-down.
    ProcessKey = 0xE5,
};
inline Key KeyFromChar(char c) { return static_cast<Key>(static_cast<unsigned char>(c)); }

enum Modifier : unsigned { ModNone = 0, ModShift = 1, ModCtrl = 2, ModAlt = 4 };

// Window style bits.
enum Style : u32 {
    StyleChild = 1u << 0,       // a child of its parent (else a top-level popup)
    StyleBorder = 1u << 1,      // one-pixel border around the client area
    StyleTabStop = 1u << 2,     // Tab reaches it in a dialog
    StyleGroup = 1u << 3,
    StyleTopmost = 1u << 4,     // stays above the other top-level windows
    StyleDoubleClicks = 1u << 5,  // gets OnLButtonDblClk (the class style of owner-draw buttons)
    StyleOwnerDraw = 1u << 6,
    StylePassword = 1u << 7,
    StyleReadOnly = 1u << 8,
    StyleVScroll = 1u << 9,
    StyleMultiLine = 1u << 10,
    StyleAutoCheck = 1u << 11,
    StyleShowSelAlways = 1u << 12,
    StyleNoHit = 1u << 13,      // never under the pointer (tooltips): input passes through
    StyleNoActivate = 1u << 14, // a top-level window that showing never activates (drop lists)
};

// What an input message is, for PreTranslateMessage and RelayEvent.
enum class MsgKind {
    KeyDown,
    KeyUp,
    SysKeyDown,  // a key pressed with Alt held
    SysKeyUp,
    Char,         // one ASCII character or control code the keyboard typed
    ImeText,      // committed text, CP949
    ImeComposition,  // the text being composed, CP949 (empty: composition ended)
    LButtonDown,
    LButtonUp,
    LButtonDblClk,
    RButtonDown,
    RButtonUp,
    MouseMove,
    MouseWheel,
};

struct Message {
    MsgKind kind = MsgKind::MouseMove;
    Window* target = nullptr;  // the window the message is delivered to
    Key key = Key::None;
    unsigned ch = 0;           // Char: the character
    unsigned mods = ModNone;
    Point pt;                  // mouse: in the target's client coordinates
    Point screenPt;            // mouse: in desktop coordinates
    int wheel = 0;             // MouseWheel: +120 per notch away from the player
    std::string text;          // ImeText / ImeComposition: CP949
    bool IsKey() const { return kind == MsgKind::KeyDown || kind == MsgKind::KeyUp || kind == MsgKind::SysKeyDown || kind == MsgKind::SysKeyUp; }
    bool IsMouse() const { return kind >= MsgKind::LButtonDown; }
};

// Command codes a control sends its parent with OnCommand.
enum class Cmd : int {
    Clicked = 0,      // BN_CLICKED; also menu-less commands posted by id
    DoubleClicked,
    SetFocus,         // EN_SETFOCUS / CBN_SETFOCUS
    KillFocus,
    Change,           // EN_CHANGE
    MaxText,          // EN_MAXTEXT: typing refused at the limit
    SelChange,        // CBN_SELCHANGE
    DropDown,         // CBN_DROPDOWN
    CloseUp,
};

// Well-known command ids of dialogs.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

// Notification codes a control sends its parent with OnNotify.
enum class Notify : int {
    Click,            // NM_CLICK (item: the row under the pointer, -1 none)
    DblClk,           // NM_DBLCLK
    RClick,
    ColumnClick,      // LVN_COLUMNCLICK (subItem: the column)
    ItemChanged,      // LVN_ITEMCHANGED
    HeaderItemClick,  // HDN_ITEMCLICK (item: the header item, button: 0 left)
    HeaderBeginTrack, // HDN_BEGINTRACK: answer 1 to refuse
    HeaderBeginDrag,
    HeaderDividerDblClick,
    CustomDraw,       // NM_CUSTOMDRAW (see Controls.h)
    NeedText,         // TTN_NEEDTEXT: fill text (at most 79 bytes are shown)
    SetCursor,
};

struct NotifyInfo {
    Window* from = nullptr;
    int id = 0;
    Notify code = Notify::Click;
    int item = -1;
    int subItem = -1;
    int button = 0;   // 0 left, 1 right
    Point pt;         // in the sender's client coordinates
    std::string text; // NeedText: the answer, CP949
    void* detail = nullptr;  // code-specific record (custom draw)
};

// The item a DrawItem handler paints.
enum ItemState : unsigned { ODS_SELECTED = 1, ODS_FOCUS = 2, ODS_DISABLED = 4, ODS_CHECKED = 8 };
struct DrawItemInfo {
    Window* control = nullptr;
    int ctlId = 0;
    int itemId = -1;     // list rows: the row
    unsigned state = 0;  // ItemState bits
    Rect rcItem;         // in the control's client coordinates
    PaintDC* dc = nullptr;
};

// Keys and input a control wants for itself inside a dialog.
enum DlgCode : unsigned { DlgWantArrows = 1, DlgWantTab = 2, DlgWantAllKeys = 4, DlgWantChars = 8, DlgButton = 16, DlgDefButton = 32, DlgHasSetSel = 64 };

enum class TrackFlags : unsigned { Hover = 1, Leave = 2, Both = 3 };

// What a point of a window is on (the framework's WM_NCHITTEST answers that
// the window layer has): nothing, or the window's own area. The caption
// and borders of the main window are the window system's.
enum class HitArea : u8 { Nowhere, Client };

// Colours the control-colours hook gives a control.
struct CtlColors {
    u32 text = 0x000000;       // 0x00RRGGBB
    u32 back = 0xFFFFFF;       // the brush, 0x00RRGGBB
    bool transparentText = false;
};
enum class CtlType { Edit, Button, Static, ListBox };

class Window {
public:
    Window();
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Creates the window: rect in the parent's client coordinates (child) or
    // in desktop coordinates (popup, owned by owner). Returns false when it
    // already exists. Windows start hidden unless visible is given.
    bool CreateWindowed(Window* parentOrOwner, const Rect& rect, u32 style, int id, bool visible = false);
    // Destroys the window and its children: OnDestroy, then the children,
    // then the window leaves the tree. The main window's end ends the loop.
    void DestroyWindow();
    bool IsWindow() const { return created_; }

    // Tree.
    Window* GetParent() const { return parent_; }
    Window* GetOwner() const { return owner_; }
    // The parent, or a top-level window's owner.
    Window* GetParentOrOwner() const { return parent_ ? parent_ : owner_; }
    const std::vector<Window*>& Children() const { return children_; }
    Window* GetDlgItem(int id) const;
    Window* GetTopLevel();
    bool IsChild() const { return (style_ & StyleChild) != 0; }
    bool IsDescendantOf(const Window* w) const;

    int GetDlgCtrlID() const { return id_; }
    void SetDlgCtrlID(int id) { id_ = id; }
    u32 GetStyle() const { return style_; }
    void ModifyStyle(u32 remove, u32 add) { style_ = (style_ & ~remove) | add; }

    // Geometry. Window rectangles are in the parent's client coordinates.
    Rect GetWindowRect() const { return rect_; }
    Rect GetClientRect() const;
    // The client area's top-left corner in desktop coordinates.
    Point ClientOrigin() const;
    Rect WindowRectOnScreen() const;
    Point ClientToScreen(Point p) const;
    Point ScreenToClient(Point p) const;
    void MoveWindow(const Rect& rect, bool repaint = true);
    void MoveWindow(int x, int y, int w, int h, bool repaint = true) { MoveWindow(Rect::FromSize(x, y, w, h), repaint); }
    void SetWindowSize(int w, int h);    // keeps the top-left corner (SWP_NOMOVE)
    void SetWindowPosition(int x, int y);  // keeps the size (SWP_NOSIZE)
    // Centres a child on its parent's client area, a popup on its owner
    // (or the desktop when it has none).
    void CenterWindow();
    void BringWindowToTop();
    void SetTopmost(bool topmost);

    // Visibility and enablement.
    void ShowWindow(bool show);
    bool IsWindowVisible() const;   // this and every ancestor shown
    bool IsShownFlag() const { return visible_; }
    void EnableWindow(bool enable);
    bool IsWindowEnabled() const { return enabled_; }
    bool TakesInput() const;        // this and every ancestor enabled

    // The font the window draws its text in (WM_SETFONT); without one of its
    // own, its parent's, else the default interface font (Fonts.h).
    void SetFont(FontPtr font, bool redraw = true);
    FontPtr GetFont() const;
    // A new font was set (WM_SETFONT): controls lay their text out again.
    virtual void OnSetFont() {}

    // Text (CP949).
    virtual void SetWindowText(std::string_view text);
    virtual std::string GetWindowText() const { return text_; }
    // At most max - 1 bytes, cut on a character boundary.
    std::string GetWindowText(std::size_t max) const;
    std::size_t GetWindowTextLength() const { return GetWindowText().size(); }

    // Focus and capture.
    Window* SetFocus();  // returns the previous focus
    bool HasFocus() const;
    void SetCapture();
    void ReleaseCapture();
    bool HasCapture() const;
    bool TrackMouseEvent(TrackFlags flags, u32 hoverMs = 1);
    // Drags the top-level window with the pointer until the left button is
    // released, as a press on a caption did (WM_NCLBUTTONDOWN, HTCAPTION).
    void StartCaptionDrag();

    // Timers (ms periods; an existing id restarts).
    bool SetTimer(u32 id, u32 periodMs);
    void KillTimer(u32 id);

    // Painting bookkeeping.
    void Invalidate(bool erase = true);
    void InvalidateRect(const Rect& clientRect, bool erase = true);
    void UpdateWindow();  // paints this window's pending area now
    bool HasUpdate() const { return !update_.IsEmpty(); }
    Rect UpdateArea() const { return update_; }
    bool UpdateErases() const { return updateErase_; }

    // Messages sent and posted.
    void SendCommand(int id, Cmd code = Cmd::Clicked);  // to this window's OnCommand
    void PostCommand(int id, Cmd code = Cmd::Clicked);
    // A close asked for inside a handler takes effect after the handler
    // returns: both run OnClose from the main loop's queue, so no window is
    // destroyed under a handler that is still running.
    void PostClose();
    void SendClose() { PostClose(); }
    // Sends a key-down straight to the window's handler (SendMessage of WM_KEYDOWN).
    void SendKeyDown(Key key, unsigned mods = ModNone) { if (created_) OnKeyDown(key, mods); }
    // A control tells its parent: OnCommand with the control's id.
    void NotifyParentCommand(Cmd code);
    // A control tells its parent: the sender's reflected handler first, then
    // the parent's OnNotify. Returns the answer.
    intptr_t NotifyParent(NotifyInfo& info);

    // Tooltips on demand: windows that enable them are asked OnToolHitTest
    // while the pointer moves over them (see ToolTip in Controls.h).
    void EnableToolTips(bool enable);
    bool ToolTipsEnabled() const { return toolTips_; }

    // A weak handle that tells whether the window still exists.
    std::weak_ptr<Window*> Handle() const { return life_; }

    // ---- Message handlers (the framework's names) ----
    virtual bool PreTranslateMessage(Message& msg);
    // The window was just made, in the tree and still hidden (the
    // framework's PreSubclassWindow, which every created or subclassed
    // control ran): a control adjusts its style and parts here.
    virtual void PreSubclassWindow() {}
    virtual void OnShowWindow(bool show);
    virtual void OnPaint(PaintDC& dc);
    virtual bool OnEraseBkgnd(PaintDC& dc);
    // The control-colours hook: a parent colours its controls; return false
    // to leave the defaults.
    virtual bool OnCtlColor(PaintDC& dc, Window& control, CtlType type, CtlColors& colors);
    virtual void OnTimer(u32 id);
    virtual void OnLButtonDown(unsigned mods, Point pt);
    virtual void OnLButtonUp(unsigned mods, Point pt);
    virtual void OnLButtonDblClk(unsigned mods, Point pt);
    virtual void OnRButtonDown(unsigned mods, Point pt);
    virtual void OnRButtonUp(unsigned mods, Point pt);
    virtual void OnMouseMove(unsigned mods, Point pt);
    virtual bool OnMouseWheel(unsigned mods, int delta, Point screenPt);
    virtual void OnMouseHover(unsigned mods, Point pt);
    virtual void OnMouseLeave();
    virtual void OnCaptureChanged();
    virtual void OnKeyDown(Key key, unsigned mods);
    virtual void OnKeyUp(Key key, unsigned mods);
    virtual void OnSysKeyDown(Key key, unsigned mods);
    virtual void OnChar(unsigned ch, unsigned mods);
    virtual void OnImeText(std::string_view cp949);
    virtual void OnImeComposition(std::string_view cp949);
    virtual bool HasComposition() const { return false; }
    // Ends a composition in progress by committing it (a key ended it).
    virtual void CommitComposition() {}
    virtual void OnSetFocus(Window* old);
    virtual void OnKillFocus(Window* next);
    virtual bool OnSetCursor();
    virtual bool OnCommand(int id, Cmd code);
    virtual intptr_t OnNotify(NotifyInfo& info);
    // A notification this window sent, offered to itself first (the
    // framework's reflection); true when handled (result set).
    virtual bool OnNotifyReflect(NotifyInfo& info, intptr_t& result);
    // Owner-draw: a parent sees its control's DrawItem first; false lets the
    // control draw itself.
    virtual bool OnDrawItem(int id, DrawItemInfo& info);
    virtual void DrawItem(DrawItemInfo& info);
    virtual void OnClose();
    virtual void OnDestroy();
    virtual unsigned OnGetDlgCode() { return 0; }
    // Where the focus goes when showing the top-level window activates it;
    // null: nowhere (a plain window keeps the focus where it is).
    virtual Window* ActivationFocus() { return nullptr; }
    // Mouse messages on the window's non-client parts (the scroll bars of
    // lists and rich-text panes) come here first; true takes them, so the
    // client handlers (OnLButtonDown ...) never see them.
    virtual bool OnNcMouseEvent(const Message& msg) { return false; }
    // Tooltip hit test: the tool id (> 0) and its rectangle, or -1.
    virtual int OnToolHitTest(Point pt, Rect& toolRect);
    // What the point (desktop coordinates) is on, asked of the window a
    // mouse message would go to: Nowhere keeps every mouse message from it
    // (the press goes to no window). The window's own area answers Client.
    virtual HitArea OnNcHitTest(Point pt) const { return HitArea::Client; }
    // The main window: the display's window now has its client area there
    // on the desktop (the framework's WM_MOVE).
    virtual void OnMove(const Rect& clientOnDesktop) {}

protected:
    std::string text_;

private:
    friend class Desktop;
    friend class Dialog;
    void DetachFromTree();
    void Teardown();
    void MarkUpdate(const Rect& clientRect, bool erase);

    bool created_ = false;
    Window* parent_ = nullptr;
    Window* owner_ = nullptr;
    std::vector<Window*> children_;
    Rect rect_;
    u32 style_ = 0;
    int id_ = 0;
    bool visible_ = false;
    bool enabled_ = true;
    bool toolTips_ = false;
    FontPtr font_;
    Rect update_;
    bool updateErase_ = false;
    std::shared_ptr<Window*> life_;
};

// The screen: top-level windows, focus, capture, hover tracking, the cursor
// counter, and the entry points where a backend (SDL or null) hands over
// input in desktop (640 x 480) coordinates.
class Desktop {
public:
    static constexpr int Width = 640;
    static constexpr int Height = 480;

    // Input.
    void MouseMove(Point pt, unsigned mods = ModNone);
    void MouseButton(bool left, bool down, Point pt, unsigned mods = ModNone);
    void MouseWheel(int delta, Point pt, unsigned mods = ModNone);
    void KeyDown(Key key, unsigned mods = ModNone);
    void KeyUp(Key key, unsigned mods = ModNone);
    // A typed ASCII character or control code (Char).
    void Char(unsigned ch, unsigned mods = ModNone);
    // Committed text (CP949) from the keyboard or input method: ASCII comes
    // as Char messages, other text as ImeText.
    void TextInput(std::string_view cp949);
    // The text being composed by the input method, CP949 (empty: none).
    void Composition(std::string_view cp949);
    // Asks the input method to end its composition (true when it did; what
    // it commits arrives meanwhile). The screen (Screen.h) passes it on to
    // the input device.
    void SetEndCompositionHook(std::function<bool()> hook) { endCompositionHook_ = std::move(hook); }
    // The window system asks the main window to close (Alt+F4, close button):
    // it arrives as an Alt+F4 key down through the same PreTranslateMessage
    // walk, and the main window closes only when no handler takes it (the
    // race page refuses it).
    void CloseRequested();
    // The display's window moved on the desktop: the main window's OnMove.
    void WindowMoved(const Rect& clientOnDesktop);

    // Helpers for tests and scripts: a full click at a point.
    void Click(Point pt);
    void DoubleClick(Point pt);
    void PressKey(Key key, unsigned mods = ModNone);  // down then up

    Point CursorPos() const { return cursor_; }
    Window* WindowFromPoint(Point pt) const;  // the topmost seen window, disabled ones included
    Window* HitTest(Point pt) const;          // where a press goes: nullptr when blocked
    Window* GetFocus() const { return focus_; }
    Window* GetCapture() const { return capture_; }
    Window* GetHover() const { return pointerIn_; }
    void SetMainWindow(Window* w) { main_ = w; }
    Window* GetMainWindow() const { return main_; }
    // The topmost seen top-level window, tooltips and drop lists passed over.
    Window* GetActiveWindow() const;
    // Where a key goes now (see the contract); null when it is blocked.
    Window* KeyTarget() const;
    const std::vector<Window*>& TopLevels() const { return topLevels_; }  // bottom to top

    // Text input (the input method) is wanted while an edit has the focus,
    // and, when the application keeps it, while keys may move the focus into
    // an edit (a page whose keys go to its chat input): the key that moves
    // the focus then still types its character there. An edit that does not
    // compose (Input::SetTextInput) says so. The screen (Screen.h) passes the
    // request on to the input device.
    using TextInputHook = std::function<void(bool active, const Rect& caretOnScreen, bool composes)>;
    void SetTextInputHook(TextInputHook hook) { textInputHook_ = std::move(hook); }
    void RequestTextInput(bool active, const Rect& caretOnScreen = {}, bool composes = true) {
        editWantsText_ = active;
        if (active) {
            textCaret_ = caretOnScreen;
            editComposes_ = composes;
        }
        ApplyTextInput();
    }
    void KeepTextInput(bool keep) {
        if (keepText_ == keep) return;
        keepText_ = keep;
        ApplyTextInput();
    }

    // The cursor counter: the cursor shows while it is 0 or more. The screen
    // (Screen.h) mirrors it to the display.
    int ShowCursor(bool show);
    void SetCursorHook(std::function<void(bool show)> hook) { cursorHook_ = std::move(hook); }
    bool CursorVisible() const { return cursorCount_ >= 0; }

    // The shared tooltip's view of the pointer (ToolTip.cpp installs it).
    using ToolFilter = void (*)(const Message&);
    void SetToolFilter(ToolFilter f) { toolFilter_ = f; }

    void SetDoubleClickTime(u32 ms) { dblClickMs_ = ms; }
    u32 DoubleClickTime() const { return dblClickMs_; }

    // Paints every seen window that has a pending update (bottom to top);
    // the compositor (Paint.h) installs the painter.
    using Painter = std::function<void(Window&, const Rect& clientClip, bool erase)>;
    void SetPainter(Painter painter) { painter_ = std::move(painter); }
    void PaintPending();
    void PaintWindow(Window& w);

    // A change of what is seen (show, hide, move, z-order): the compositor
    // needs a new frame.
    bool FrameDirty() const { return frameDirty_; }
    void ClearFrameDirty() { frameDirty_ = false; }
    void MarkFrameDirty() { frameDirty_ = true; }

    // Forgets everything (tests).
    void Reset();

private:
    friend class Window;
    bool Dispatch(Message& msg);  // true when a pre-translate handler consumed it
    bool PreTranslateWalk(Message& msg);
    void Deliver(Message& msg);
    void DeliverMouse(MsgKind kind, Point pt, unsigned mods, int wheel = 0);
    void UpdatePointerWindow(Point pt, unsigned mods);
    void Forget(Window* w);
    void Expose(const Rect& screen, Window* except);
    void AddTopLevel(Window* w);
    void RemoveTopLevel(Window* w);
    void Raise(Window* w);
    void CheckHover(Window* w);
    void Activate(Window* w);
    // Commits the focus window's composition, once (see the contract).
    void CommitPendingComposition();

    std::vector<Window*> topLevels_;
    Window* main_ = nullptr;
    Window* focus_ = nullptr;
    Window* capture_ = nullptr;
    Window* pointerIn_ = nullptr;
    Point cursor_{-1, -1};
    int cursorCount_ = 0;
    u32 dblClickMs_ = 500;
    // Double-click detection.
    Window* lastClickWindow_ = nullptr;
    u32 lastClickTime_ = 0;
    Point lastClickPt_;
    bool lastWasDouble_ = false;
    bool haveLastClick_ = false;
    // Mouse tracking request of one window.
    struct Tracking {
        Window* window = nullptr;
        bool hover = false;
        bool leave = false;
        u32 hoverMs = 1;
        u32 since = 0;
    };
    Tracking tracking_;
    // Text committed on behalf of a key that ended a composition; the input
    // method's own commit of the same text that follows is dropped.
    std::string forcedCommit_;
    std::string composing_;
    Painter painter_;
    ToolFilter toolFilter_ = nullptr;
    TextInputHook textInputHook_;
    std::function<bool()> endCompositionHook_;
    bool editWantsText_ = false;
    bool keepText_ = false;
    bool editComposes_ = true;
    Rect textCaret_;
    void ApplyTextInput() {
        if (textInputHook_) textInputHook_(editWantsText_ || keepText_, textCaret_, !editWantsText_ || editComposes_);
    }
    std::function<void(bool)> cursorHook_;
    // A caption drag in progress.
    Window* dragging_ = nullptr;
    Point dragOffset_;
    bool frameDirty_ = true;
    int trackToken_ = 0;
};

Desktop& TheDesktop();
// The application's main window (AfxGetMainWnd), nullptr when none exists.
inline Window* GetMainWnd() { return TheDesktop().GetMainWindow(); }

}  // namespace plat::ui
