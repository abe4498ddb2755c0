/*
 * Runs a tree of windows on one shared desktop: creation and teardown, geometry, focus, capture,
 * timers, painting and the routing of input. Input enters through the Desktop methods, which pick
 * a target window, offer the message to the pre-translate handlers from the target upwards and
 * then call the matching handler. Invalidation gathers an update rectangle in each window, and
 * PaintPending later draws them from the bottom up. Handlers may destroy windows, so code that
 * goes on after calling one takes a Handle first and tests it. Lists of windows run from bottom to
 * top.
 */
#include "platform/ui/Window.h"

#include "platform/Clock.h"
#include "platform/Cp949.h"
#include "platform/EventLoop.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Paint.h"

#include <algorithm>
#include <cstdlib>

namespace plat::ui {

// The desktop is built on first use, so windows can reach it whatever the order in which static
// objects are initialized.
Desktop& TheDesktop() {
    static Desktop desktop;
    return desktop;
}

// ---------------------------------------------------------------- Window

Window::Window() : life_(std::make_shared<Window*>(this)) {}

// The shared pointer life_ dies with the object, so handles still held elsewhere expire.
Window::~Window() {
    if (!created_) return;
    // No virtual calls here: the derived parts are gone. Children still in
    // the tree (not members of a derived class) are torn down quietly.
    Teardown();
}

// Detaches the subtree from the leaves up without calling OnDestroy. The list is copied because a
// child's DetachFromTree erases it from children_.
void Window::Teardown() {
    std::vector<Window*> kids = children_;
    for (Window* c : kids) c->Teardown();
    DetachFromTree();
}

// Links the window into its parent's children or into the desktop's top-level list. It fails when
// the window exists already; after DestroyWindow the same object can be created again.
bool Window::CreateWindowed(Window* parentOrOwner, const Rect& rect, u32 style, int id, bool visible) {
    if (created_) return false;
    if (!life_ || !*life_) life_ = std::make_shared<Window*>(this);
    style_ = style;
    id_ = id;
    rect_ = rect;
    // Kept false until the window is linked: ShowWindow returns early when the flag already has
    // the wanted value, and would then skip the raise, the painting and the activation.
    visible_ = false;
    created_ = true;
    if ((style & StyleChild) && parentOrOwner) {
        parent_ = parentOrOwner;
        parent_->children_.push_back(this);
    } else {
        // A child style without a parent is dropped and the window becomes a top-level one. For
        // top-level windows the given window is the owner: it does not clip or move them, but
        // DestroyWindow takes them along with it.
        style_ &= ~StyleChild;
        owner_ = parentOrOwner;
        TheDesktop().AddTopLevel(this);
    }
    PreSubclassWindow();
    if (visible) ShowWindow(true);
    return true;
}

// The common end of Teardown and DestroyWindow: removes what the loop, the desktop and the parent
// hold on this window, then resets its state so that it can be created again.
void Window::DetachFromTree() {
    Desktop& d = TheDesktop();
    MainLoop().KillTimers(this);
    d.Forget(this);
    if (parent_) {
        auto& sib = parent_->children_;
        // The window leaves the list before its area is invalidated, so MarkUpdate no longer
        // passes the update on to it.
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
        if (visible_ && parent_->created_) parent_->InvalidateRect(rect_, true);
        parent_ = nullptr;
    } else {
        d.RemoveTopLevel(this);
        if (visible_) d.Expose(rect_, this);
    }
    owner_ = nullptr;
    created_ = false;
    visible_ = false;
    update_ = {};
    // Handles taken so far must read as dead although the object may live on. The null reaches
    // code that has locked one, and the fresh pointer serves handles taken from now on.
    if (life_) *life_ = nullptr;
    life_ = std::make_shared<Window*>(this);
    d.MarkFrameDirty();
}

// Calls OnDestroy on the parent before its children, but detaches the children before the parent.
// Owned popups go after the children and before the window itself.
void Window::DestroyWindow() {
    if (!created_) return;
    auto alive = Handle();
    OnDestroy();
    // OnDestroy may itself have destroyed the window, and then nothing is left to do.
    if (alive.expired() || !*alive.lock()) return;
    std::vector<Window*> kids = children_;
    for (Window* c : kids) c->DestroyWindow();
    // Read now because DetachFromTree calls Forget, which clears the main window pointer.
    bool wasMain = TheDesktop().GetMainWindow() == this;
    // Popups owned by this window go with it.
    std::vector<Window*> owned;
    // Collected first, since destroying a popup changes the top-level list being walked.
    for (Window* t : TheDesktop().TopLevels())
        if (t->owner_ == this) owned.push_back(t);
    for (Window* t : owned) t->DestroyWindow();
    DetachFromTree();
    if (wasMain) {
        TheDesktop().SetMainWindow(nullptr);
        // The program's loop ends with its main window.
        MainLoop().Quit(0);
    }
}

// Searches direct children only. Among equal ids the one lowest in the stacking order is found.
Window* Window::GetDlgItem(int id) const {
    for (Window* c : children_)
        if (c->id_ == id) return c;
    return nullptr;
}

Window* Window::GetTopLevel() {
    Window* w = this;
    while (w->parent_) w = w->parent_;
    return w;
}

// A window counts as its own descendant, which the focus and capture checks rely on. Owners are
// not followed, so a popup is no descendant of its owner.
bool Window::IsDescendantOf(const Window* w) const {
    for (const Window* p = this; p; p = p->parent_)
        if (p == w) return true;
    return false;
}

// The client area starts at 0,0 and loses one pixel on each side to a border: a bordered 100 by 20
// window has a client area of 98 by 18. Sizes too small for the border give 0, not a negative
// width.
Rect Window::GetClientRect() const {
    int inset = (style_ & StyleBorder) ? 1 : 0;
    int w = std::max(0, rect_.Width() - 2 * inset);
    int h = std::max(0, rect_.Height() - 2 * inset);
    return {0, 0, w, h};
}

// A child's rectangle is relative to its parent's client area, so the origins add up along the
// parents. A bordered top-level window at 100,50 has its origin at 101,51, and a borderless child
// at 10,5 in it has 111,56.
Point Window::ClientOrigin() const {
    int inset = (style_ & StyleBorder) ? 1 : 0;
    Point p{rect_.left + inset, rect_.top + inset};
    if (parent_) {
        Point o = parent_->ClientOrigin();
        p.x += o.x;
        p.y += o.y;
    }
    return p;
}

Rect Window::WindowRectOnScreen() const {
    if (!parent_) return rect_;
    Point o = parent_->ClientOrigin();
    return rect_.Offset(o.x, o.y);
}

Point Window::ClientToScreen(Point p) const {
    Point o = ClientOrigin();
    return {p.x + o.x, p.y + o.y};
}

Point Window::ScreenToClient(Point p) const {
    Point o = ClientOrigin();
    return {p.x - o.x, p.y - o.y};
}

void Window::MoveWindow(const Rect& rect, bool repaint) {
    if (!created_) return;
    if (rect == rect_) return;
    // The old area is given up for repainting while rect_ still holds it; Invalidate below then
    // covers the new one. With repaint false only the old area is marked.
    if (visible_ && parent_) parent_->InvalidateRect(rect_, true);
    if (visible_ && !parent_) TheDesktop().Expose(rect_, this);
    rect_ = rect;
    if (repaint) Invalidate(true);
    TheDesktop().MarkFrameDirty();
}

void Window::SetWindowSize(int w, int h) { MoveWindow(Rect::FromSize(rect_.left, rect_.top, w, h)); }
void Window::SetWindowPosition(int x, int y) { MoveWindow(Rect::FromSize(x, y, rect_.Width(), rect_.Height())); }

// Centers in the parent's client area, over the owner on the screen, or on the desktop, in that
// order of preference. A window wider than the area sticks out on both sides: 300 in 100 gives an
// offset of -100.
void Window::CenterWindow() {
    if (!created_) return;
    Rect area;
    if (parent_) {
        // Client coordinates fit here because a child's rectangle is measured from its parent's
        // client origin.
        area = parent_->GetClientRect();
    } else if (owner_ && owner_->created_) {
        area = owner_->WindowRectOnScreen();
    } else {
        area = {0, 0, Desktop::Width, Desktop::Height};
    }
    int w = rect_.Width(), h = rect_.Height();
    int x = area.left + (area.Width() - w) / 2;
    int y = area.top + (area.Height() - h) / 2;
    MoveWindow(Rect::FromSize(x, y, w, h));
}

void Window::BringWindowToTop() {
    if (!created_) return;
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
        // The last child is on top: painting goes through the list forwards and hit testing
        // backwards.
        sib.push_back(this);
        Invalidate(true);
    } else {
        TheDesktop().Raise(this);
    }
    TheDesktop().MarkFrameDirty();
}

void Window::SetTopmost(bool topmost) {
    // The style has to change first, since Raise reads it to choose the window's place among the
    // others.
    ModifyStyle(StyleTopmost, topmost ? u32{StyleTopmost} : 0u);
    BringWindowToTop();
}

// Showing raises and activates a top-level window; hiding takes focus, capture and mouse tracking
// away from the window and its descendants. Nothing happens when the flag already has the wanted
// value.
void Window::ShowWindow(bool show) {
    if (!created_ || visible_ == show) return;
    Desktop& d = TheDesktop();
    // Text still being composed is committed while its window has the focus, as
    // CommitPendingComposition works on the focused window.
    if (!show && d.focus_ && d.focus_->IsDescendantOf(this) && d.focus_->HasComposition())
        d.CommitPendingComposition();
    visible_ = show;
    if (show) {
        if (!parent_) d.Raise(this);
        Invalidate(true);
    } else {
        if (d.focus_ && d.focus_->IsDescendantOf(this)) {
            Window* old = d.focus_;
            // Cleared before the call, so the handler already sees a desktop without focus and can
            // set a new one.
            d.focus_ = nullptr;
            old->OnKillFocus(nullptr);
        }
        if (d.capture_ && d.capture_->IsDescendantOf(this)) ReleaseCapture();
        // No window is under the pointer for this call, so a tracking request in the hidden part
        // ends, with a leave if one was asked for.
        if (d.tracking_.window && d.tracking_.window->IsDescendantOf(this)) d.CheckHover(nullptr);
        if (parent_) parent_->InvalidateRect(rect_, true);
        else d.Expose(rect_, this);
    }
    d.MarkFrameDirty();
    auto alive = Handle();
    OnShowWindow(show);
    // OnShowWindow may have destroyed or hidden the window again, and such a window must not be
    // activated.
    if (show && !parent_ && !alive.expired() && *alive.lock() && visible_) d.Activate(this);
}

// True only if the window and all its parents are shown; the window's own flag alone is not
// enough. The owner's state does not count.
bool Window::IsWindowVisible() const {
    if (!created_) return false;
    for (const Window* p = this; p; p = p->parent_)
        if (!p->visible_) return false;
    return true;
}

// Disabling drops focus and capture as hiding does, so that keys and captured mouse input stop
// going to the window or its descendants.
void Window::EnableWindow(bool enable) {
    if (!created_ || enabled_ == enable) return;
    Desktop& d = TheDesktop();
    if (!enable && d.focus_ && d.focus_->IsDescendantOf(this) && d.focus_->HasComposition())
        d.CommitPendingComposition();
    enabled_ = enable;
    if (!enable) {
        if (d.focus_ && d.focus_->IsDescendantOf(this)) {
            Window* old = d.focus_;
            d.focus_ = nullptr;
            old->OnKillFocus(nullptr);
        }
        if (d.capture_ && d.capture_->IsDescendantOf(this)) ReleaseCapture();
    }
    Invalidate(true);
}

// A disabled parent disables what is inside it, although the children's own flags stay unchanged.
// Visibility is not looked at.
bool Window::TakesInput() const {
    if (!created_) return false;
    for (const Window* p = this; p; p = p->parent_)
        if (!p->enabled_) return false;
    return true;
}

void Window::SetFont(FontPtr font, bool redraw) {
    font_ = std::move(font);
    OnSetFont();
    // GetFont climbs the parents, so a child without a font of its own has just changed fonts too
    // and is told.
    for (Window* c : children_)
        if (!c->font_) c->OnSetFont();
    if (redraw) Invalidate(true);
}

FontPtr DefaultUiFont();  // Fonts.cpp

// The nearest font on the way up wins, then the default font.
FontPtr Window::GetFont() const {
    for (const Window* w = this; w; w = w->parent_)
        if (w->font_) return w->font_;
    return DefaultUiFont();
}

void Window::SetWindowText(std::string_view text) {
    text_.assign(text);
    Invalidate(true);
}

std::string Window::GetWindowText(std::size_t max) const {
    // max counts the terminating null as in the Win32 call, so 10 allows 9 bytes of text. Zero is
    // handled first because max - 1 would wrap around to a huge unsigned value.
    if (max == 0) return {};
    return Cp949Cut(GetWindowText(), max - 1);
}

// Returns the window that had the focus before, which is this window itself when nothing changes.
Window* Window::SetFocus() {
    Desktop& d = TheDesktop();
    Window* old = d.focus_;
    if (!created_ || old == this) return old;
    // Must come before focus_ changes, because the commit goes to the window that focus_ names.
    if (old && old->HasComposition()) d.CommitPendingComposition();
    d.focus_ = this;
    auto alive = Handle();
    if (old) old->OnKillFocus(this);
    // The old window's handler may destroy this window or move the focus elsewhere. OnSetFocus is
    // sent only if this window still has the focus.
    if (!alive.expired() && *alive.lock() && d.focus_ == this) OnSetFocus(old);
    return old;
}

bool Window::HasFocus() const { return created_ && TheDesktop().focus_ == this; }

// The desktop has one capture, so taking it removes it from the former holder, which is told after
// the switch. Taking it twice sends no notice.
void Window::SetCapture() {
    if (!created_) return;
    Desktop& d = TheDesktop();
    Window* old = d.capture_;
    d.capture_ = this;
    if (old && old != this) old->OnCaptureChanged();
}

// Ends the capture of whichever window holds it, even if that is not the one the call is made on.
void Window::ReleaseCapture() {
    Desktop& d = TheDesktop();
    Window* old = d.capture_;
    if (!old) return;
    d.capture_ = nullptr;
    old->OnCaptureChanged();
}

bool Window::HasCapture() const { return created_ && TheDesktop().capture_ == this; }

// Asks for one hover, one leave or both. The desktop keeps a single request, so a request from
// another window ends the current one through CheckHover first, and that window gets its leave if
// it wanted one.
bool Window::TrackMouseEvent(TrackFlags flags, u32 hoverMs) {
    if (!created_) return false;
    Desktop& d = TheDesktop();
    if (d.tracking_.window && d.tracking_.window != this) d.CheckHover(nullptr);
    auto& t = d.tracking_;
    t.window = this;
    // Bit 1 of the flags asks for the hover and bit 2 for the leave.
    t.hover = (static_cast<unsigned>(flags) & 1) != 0;
    t.leave = (static_cast<unsigned>(flags) & 2) != 0;
    t.hoverMs = hoverMs ? hoverMs : 1;
    t.since = NowMs();
    // A request made while the pointer is elsewhere is answered with a leave
    // at once, as the platform did.
    if (d.pointerIn_ != this) {
        d.CheckHover(d.pointerIn_);
        return true;
    }
    if (t.hover) {
        // The number marks this request. CheckHover and later hover requests raise it, so a timer
        // that belongs to an older request finds a different number and does nothing.
        int token = ++d.trackToken_;
        MainLoop().SetTimer(&d.tracking_, 1, t.hoverMs, [token] {
            Desktop& dd = TheDesktop();
            // Loop timers repeat, while a hover is reported once per request.
            MainLoop().KillTimer(&dd.tracking_, 1);
            if (token != dd.trackToken_) return;
            auto& tr = dd.tracking_;
            if (!tr.window || !tr.hover) return;
            tr.hover = false;
            Window* w = tr.window;
            // With a leave still wanted the request stays until the pointer goes; otherwise it is
            // finished. This is settled before the handler runs, so the handler can make a new
            // request.
            if (!tr.leave) tr.window = nullptr;
            w->OnMouseHover(ModNone, w->ScreenToClient(dd.cursor_));
        });
    }
    return true;
}

// Starts moving the whole top-level window with the pointer; Desktop::MouseMove places it and the
// release of the left button ends it.
void Window::StartCaptionDrag() {
    if (!created_) return;
    Desktop& d = TheDesktop();
    Window* top = GetTopLevel();
    if (top == d.main_) return;  // the frame's own caption belongs to the window system
    d.dragging_ = top;
    Rect r = top->GetWindowRect();
    // The grip point stays under the pointer. With the pointer at 120,60 and the window at 100,50
    // the offset is 20,10, so moving to 150,80 puts the window at 130,70.
    d.dragOffset_ = {d.cursor_.x - r.left, d.cursor_.y - r.top};
    top->SetCapture();
}

bool Window::SetTimer(u32 id, u32 periodMs) {
    if (!created_) return false;
    // The callback holds a weak handle, not the pointer, so a tick that comes after the window is
    // gone does nothing.
    std::weak_ptr<Window*> h = Handle();
    return MainLoop().SetTimer(this, id, periodMs, [h, id] {
        auto p = h.lock();
        if (p && *p) (*p)->OnTimer(id);
    });
}

void Window::KillTimer(u32 id) { MainLoop().KillTimer(this, id); }

// Adds a rectangle to the area to repaint, in client coordinates and clipped to the client area,
// and passes it on to the shown children. Nothing is drawn here.
void Window::MarkUpdate(const Rect& clientRect, bool erase) {
    Rect r = clientRect.Intersect(GetClientRect());
    if (r.IsEmpty()) return;
    update_ = update_.Union(r);
    updateErase_ = updateErase_ || erase;
    // Children are part of their parent's area: they repaint after it, over
    // the whole of what the parent will paint (the union of its rectangles,
    // which may cover a child that none of them touches).
    for (Window* c : children_) {
        if (!c->visible_) continue;
        int inset = (c->style_ & StyleBorder) ? 1 : 0;
        // Moves the area into the child's client coordinates. A bordered child at 10,5 shifts it
        // by -11,-6; the call below clips it, and a child outside the area stops there.
        Rect inChild = update_.Offset(-(c->rect_.left + inset), -(c->rect_.top + inset));
        c->MarkUpdate(inChild, erase);
    }
}

void Window::Invalidate(bool erase) { InvalidateRect(GetClientRect(), erase); }

void Window::InvalidateRect(const Rect& clientRect, bool erase) {
    if (!created_) return;
    MarkUpdate(clientRect, erase);
    TheDesktop().MarkFrameDirty();
}

// Paints what is pending in this window and its descendants at once, without waiting for
// PaintPending. A window hidden itself or by a parent keeps its update for later.
void Window::UpdateWindow() {
    if (!created_ || !IsWindowVisible()) return;
    TheDesktop().PaintWindow(*this);
}

void Window::SendCommand(int id, Cmd code) {
    if (created_) OnCommand(id, code);
}

// Delivers the command from the main loop after the current handler has returned. The weak handle
// drops it if the window is destroyed in between; SendCommand calls the handler directly.
void Window::PostCommand(int id, Cmd code) {
    std::weak_ptr<Window*> h = Handle();
    MainLoop().Post([h, id, code] {
        auto p = h.lock();
        if (p && *p) (*p)->OnCommand(id, code);
    });
}

// Closing from the loop lets a handler of this window finish before OnClose may destroy the
// window.
void Window::PostClose() {
    std::weak_ptr<Window*> h = Handle();
    MainLoop().Post([h] {
        auto p = h.lock();
        if (p && *p) (*p)->OnClose();
    });
}

void Window::NotifyParentCommand(Cmd code) {
    Window* p = GetParentOrOwner();
    if (created_ && p) p->OnCommand(id_, code);
}

// Fills in the sender, then offers the notification to the window itself and after that to its
// parent or owner. A window that handles it by reflection gives the result, and the parent does
// not hear of it.
intptr_t Window::NotifyParent(NotifyInfo& info) {
    if (!created_) return 0;
    info.from = this;
    info.id = id_;
    intptr_t result = 0;
    auto alive = Handle();
    if (OnNotifyReflect(info, result)) return result;
    // The reflected handler may have destroyed the window, which makes its parent link useless.
    if (alive.expired() || !*alive.lock()) return 0;
    Window* p = GetParentOrOwner();
    return p ? p->OnNotify(info) : 0;
}

void InstallSharedToolTip();  // ToolTip.cpp

// Switching off clears just this window's flag; the tooltip installed earlier is shared and stays.
void Window::EnableToolTips(bool enable) {
    toolTips_ = enable;
    if (enable) InstallSharedToolTip();
}

// Default handlers.
bool Window::PreTranslateMessage(Message&) { return false; }
// The empty defaults let a derived class override what it needs. A false result means not handled,
// so the caller goes on with its own next step.
void Window::OnShowWindow(bool) {}
void Window::OnPaint(PaintDC&) {}
bool Window::OnEraseBkgnd(PaintDC&) { return false; }
bool Window::OnCtlColor(PaintDC&, Window&, CtlType, CtlColors&) { return false; }
void Window::OnTimer(u32) {}
void Window::OnLButtonDown(unsigned, Point) {}
void Window::OnLButtonUp(unsigned, Point) {}
void Window::OnLButtonDblClk(unsigned, Point) {}
void Window::OnRButtonDown(unsigned, Point) {}
void Window::OnRButtonUp(unsigned, Point) {}
void Window::OnMouseMove(unsigned, Point) {}
// False lets Deliver offer the wheel to the parent, so a control that does not scroll leaves it to
// the window around it.
bool Window::OnMouseWheel(unsigned, int, Point) { return false; }
void Window::OnMouseHover(unsigned, Point) {}
void Window::OnMouseLeave() {}
void Window::OnCaptureChanged() {}
void Window::OnKeyDown(Key, unsigned) {}
void Window::OnKeyUp(Key, unsigned) {}
void Window::OnSysKeyDown(Key key, unsigned) {
    // Alt+F4 closes the top-level window the key was typed in.
    if (key == Key::F4) GetTopLevel()->SendClose();
}
void Window::OnChar(unsigned, unsigned) {}
void Window::OnImeText(std::string_view) {}
void Window::OnImeComposition(std::string_view) {}
void Window::OnSetFocus(Window*) {}
void Window::OnKillFocus(Window*) {}
bool Window::OnSetCursor() { return false; }
bool Window::OnCommand(int, Cmd) { return false; }
intptr_t Window::OnNotify(NotifyInfo&) { return 0; }
bool Window::OnNotifyReflect(NotifyInfo&, intptr_t&) { return false; }
bool Window::OnDrawItem(int, DrawItemInfo&) { return false; }
void Window::DrawItem(DrawItemInfo&) {}
// An override that does not destroy the window keeps it open.
void Window::OnClose() { DestroyWindow(); }
void Window::OnDestroy() {}
int Window::OnToolHitTest(Point, Rect&) { return -1; }

// ---------------------------------------------------------------- Desktop

void Desktop::AddTopLevel(Window* w) {
    // Raise moves just windows that are in the list, so the window is added first and then put in
    // its proper place.
    topLevels_.push_back(w);
    Raise(w);
}

void Desktop::RemoveTopLevel(Window* w) {
    topLevels_.erase(std::remove(topLevels_.begin(), topLevels_.end(), w), topLevels_.end());
}

// Keeps the list in three layers from the bottom: the main window, ordinary windows, topmost
// windows. Raising A in main, A, B, T with T topmost gives main, B, A, T. A window not in the list
// is ignored.
void Desktop::Raise(Window* w) {
    auto it = std::find(topLevels_.begin(), topLevels_.end(), w);
    if (it == topLevels_.end()) return;
    topLevels_.erase(it);
    // The main window stays at the bottom; topmost windows above the rest.
    if (w == main_) {
        topLevels_.insert(topLevels_.begin(), w);
    } else if (w->style_ & StyleTopmost) {
        topLevels_.push_back(w);
    } else {
        // Steps back over the topmost windows at the end, so the window lands above the ordinary
        // ones but below those.
        auto pos = topLevels_.end();
        while (pos != topLevels_.begin() && ((*(pos - 1))->style_ & StyleTopmost)) --pos;
        topLevels_.insert(pos, w);
    }
    frameDirty_ = true;
}

void Desktop::Expose(const Rect& screen, Window* except) {
    // What a top-level window uncovers is repainted by the windows under
    // it, as the window system asked them to: nothing drawn under a popup
    // shows through when it goes.
    for (Window* t : topLevels_) {
        // The rectangle is shifted into each window's client coordinates, and MarkUpdate drops it
        // where it does not touch the window.
        if (t == except || !t->created_) continue;
        Point o = t->ClientOrigin();
        t->MarkUpdate(screen.Offset(-o.x, -o.y), true);
    }
    frameDirty_ = true;
}

// Clears the desktop's pointers to a window that is going away, without calling handlers. The
// focus is also cleared when it lies in a descendant; the other pointers are compared with the
// window itself.
void Desktop::Forget(Window* w) {
    if (focus_ && focus_->IsDescendantOf(w)) focus_ = nullptr;
    if (capture_ == w) capture_ = nullptr;
    if (dragging_ == w) dragging_ = nullptr;
    if (pointerIn_ == w) pointerIn_ = nullptr;
    if (lastClickWindow_ == w) {
        lastClickWindow_ = nullptr;
        haveLastClick_ = false;
    }
    if (tracking_.window == w) {
        tracking_ = {};
        MainLoop().KillTimer(&tracking_, 1);
    }
    if (main_ == w) main_ = nullptr;
}

// Goes down from a window to the deepest shown child under the point, taking the topmost one at
// each level. With skipDisabled a disabled child is passed over, so what lies behind it, in the
// end the parent, is hit.
static Window* Descend(Window* w, Point screen, bool skipDisabled) {
    for (;;) {
        Point c = w->ScreenToClient(screen);
        Window* hit = nullptr;
        const auto& kids = w->Children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
            Window* k = *it;
            if (!k->IsShownFlag() || !k->GetWindowRect().Contains(c)) continue;
            if (skipDisabled && !k->IsWindowEnabled()) continue;
            hit = k;
            break;
        }
        if (!hit) return w;
        w = hit;
    }
}

// Finds the window under a point for hover and tooltips, so disabled windows count here, unlike in
// HitTest.
Window* Desktop::WindowFromPoint(Point pt) const {
    for (auto it = topLevels_.rbegin(); it != topLevels_.rend(); ++it) {
        Window* t = *it;
        if (t->IsShownFlag() && !(t->style_ & StyleNoHit) && t->WindowRectOnScreen().Contains(pt))
            return Descend(t, pt, false);
    }
    return nullptr;
}

// Finds the window that is to get mouse input. The first top-level window under the point decides:
// if it takes no input the result is null, and the windows below it are not tried.
Window* Desktop::HitTest(Point pt) const {
    for (auto it = topLevels_.rbegin(); it != topLevels_.rend(); ++it) {
        Window* t = *it;
        if (!t->IsShownFlag() || (t->style_ & StyleNoHit) || !t->WindowRectOnScreen().Contains(pt)) continue;
        Window* w = Descend(t, pt, true);
        return w->TakesInput() && w->OnNcHitTest(pt) != HitArea::Nowhere ? w : nullptr;
    }
    return nullptr;
}

Window* Desktop::GetActiveWindow() const {
    // Windows the pointer passes through (tooltips) and drop lists are never
    // activated.
    for (auto it = topLevels_.rbegin(); it != topLevels_.rend(); ++it)
        if ((*it)->IsShownFlag() && !((*it)->style_ & (StyleNoHit | StyleNoActivate))) return *it;
    return nullptr;
}

// Gives the focus to the window's own choice of control. If the focus is already inside the window
// it stays, so showing it again does not move the user's place.
void Desktop::Activate(Window* w) {
    if (w == main_ || (w->style_ & (StyleNoHit | StyleNoActivate))) return;
    if (focus_ && focus_->GetTopLevel() == w) return;
    if (Window* f = w->ActivationFocus()) f->SetFocus();
}

Window* Desktop::KeyTarget() const {
    // The framework sent keys to the focus; with none, to the active window,
    // where the dialog shown in it (a popup itself, the frame's page) takes
    // them first, so its keys work whether or not one of its controls has
    // the focus.
    Window* t = focus_;
    if (!t) {
        t = GetActiveWindow();
        for (bool deeper = t != nullptr; deeper;) {
            deeper = false;
            const auto& kids = t->children_;
            for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
                Window* k = *it;
                if (k->visible_ && k->enabled_ && dynamic_cast<Dialog*>(k)) {
                    t = k;
                    deeper = true;
                    break;
                }
            }
        }
    }
    // A target that is disabled, or sits in a disabled parent, gets no keys, and no other window
    // gets them in its place.
    if (!t || !t->TakesInput()) return nullptr;
    return t;
}

// Counts show and hide calls as Win32 does: two hides need two shows to get back to the same
// count. The hook hears each call, not just changes of sign.
int Desktop::ShowCursor(bool show) {
    cursorCount_ += show ? 1 : -1;
    if (cursorHook_) cursorHook_(show);
    return cursorCount_;
}

// Offers the message to the target and then to its parents or owners, with the main window as the
// last stop. True means that the message is used up and must not be delivered.
bool Desktop::PreTranslateWalk(Message& msg) {
    Window* w = msg.target;
    while (w) {
        auto alive = w->Handle();
        if (w->PreTranslateMessage(msg)) return true;
        if (alive.expired() || !*alive.lock()) return true;  // the handler destroyed it
        if (w == main_) break;
        // Owners are followed too, so a popup's keys also reach the filter of the window that
        // opened it.
        w = w->GetParentOrOwner();
    }
    return false;
}

// True is returned only when a pre-translate handler took the message; a delivered message and a
// missing target both give false. KeyDown uses this to decide whether a character follows.
bool Desktop::Dispatch(Message& msg) {
    if (!msg.target) return false;
    auto alive = msg.target->Handle();
    if (PreTranslateWalk(msg)) return true;
    // A handler further up may have destroyed the target and still have returned false.
    if (alive.expired() || !*alive.lock()) return false;
    Deliver(msg);
    return false;
}

void Desktop::Deliver(Message& msg) {
    Window* w = msg.target;
    // Worked out again here, as a pre-translate handler may have moved the window.
    if (msg.IsMouse()) msg.pt = w->ScreenToClient(msg.screenPt);
    // Non-client handling comes first and can keep a button or move message from the client
    // handlers. The wheel skips it.
    if (msg.IsMouse() && msg.kind != MsgKind::MouseWheel && w->OnNcMouseEvent(msg)) return;
    switch (msg.kind) {
    case MsgKind::KeyDown: w->OnKeyDown(msg.key, msg.mods); break;
    case MsgKind::KeyUp: w->OnKeyUp(msg.key, msg.mods); break;
    case MsgKind::SysKeyDown: w->OnSysKeyDown(msg.key, msg.mods); break;
    case MsgKind::SysKeyUp: break;
    case MsgKind::Char: w->OnChar(msg.ch, msg.mods); break;
    case MsgKind::ImeText: w->OnImeText(msg.text); break;
    case MsgKind::ImeComposition: w->OnImeComposition(msg.text); break;
    case MsgKind::LButtonDown: w->OnLButtonDown(msg.mods, msg.pt); break;
    case MsgKind::LButtonUp: w->OnLButtonUp(msg.mods, msg.pt); break;
    case MsgKind::LButtonDblClk: w->OnLButtonDblClk(msg.mods, msg.pt); break;
    case MsgKind::RButtonDown: w->OnRButtonDown(msg.mods, msg.pt); break;
    case MsgKind::RButtonUp: w->OnRButtonUp(msg.mods, msg.pt); break;
    case MsgKind::MouseMove: w->OnMouseMove(msg.mods, msg.pt); break;
    case MsgKind::MouseWheel: {
        // The wheel climbs from the target through its parents until a handler takes it, and it
        // carries the screen point because client coordinates differ at each level. Owners are not
        // asked.
        for (Window* p = w; p; p = p->GetParent()) {
            auto alive = p->Handle();
            if (p->OnMouseWheel(msg.mods, msg.wheel, msg.screenPt)) break;
            // Stops before the loop would read the parent of a destroyed window.
            if (alive.expired() || !*alive.lock()) break;
        }
        break;
    }
    }
}

// Ends the current tracking request when the pointer is no longer in the window that made it; now
// is the window under the pointer, or null.
void Desktop::CheckHover(Window* now) {
    Window* t = tracking_.window;
    if (!t || t == now) return;
    bool leave = tracking_.leave;
    // The request is cleared before OnMouseLeave runs, so the handler can start a new one without
    // having it wiped.
    tracking_ = {};
    ++trackToken_;
    MainLoop().KillTimer(&tracking_, 1);
    if (leave) t->OnMouseLeave();
}

void Desktop::UpdatePointerWindow(Point pt, unsigned) {
    cursor_ = pt;
    Window* under = WindowFromPoint(pt);
    // Set before CheckHover, because a leave handler that asks for tracking again is judged by
    // pointerIn_.
    pointerIn_ = under;
    CheckHover(under);
}

void Desktop::DeliverMouse(MsgKind kind, Point pt, unsigned mods, int wheel) {
    Message msg;
    msg.kind = kind;
    msg.mods = mods;
    msg.screenPt = pt;
    msg.wheel = wheel;
    // The window with the capture gets the message wherever the pointer is. Client coordinates can
    // then be negative or beyond its size.
    msg.target = capture_ ? capture_ : HitTest(pt);
    if (!msg.target) return;
    msg.pt = msg.target->ScreenToClient(pt);
    Dispatch(msg);
}

void Desktop::MouseMove(Point pt, unsigned mods) {
    UpdatePointerWindow(pt, mods);
    if (dragging_) {
        // During a drag the move goes to the window's position alone, and neither the tool filter
        // nor a handler sees it.
        dragging_->SetWindowPosition(pt.x - dragOffset_.x, pt.y - dragOffset_.y);
        return;
    }
    if (toolFilter_) {
        Message m;
        m.kind = MsgKind::MouseMove;
        m.target = pointerIn_;
        m.screenPt = pt;
        // With no window under the pointer the point stays in screen coordinates.
        m.pt = pointerIn_ ? pointerIn_->ScreenToClient(pt) : pt;
        toolFilter_(m);
    }
    DeliverMouse(MsgKind::MouseMove, pt, mods);
}

// Order matters here: the pointer window is updated, the tool filter sees the press, a running
// drag uses up the button, and only then is a target chosen and the message sent.
void Desktop::MouseButton(bool left, bool down, Point pt, unsigned mods) {
    UpdatePointerWindow(pt, mods);
    if (toolFilter_ && down) {
        Message m;
        m.kind = left ? MsgKind::LButtonDown : MsgKind::RButtonDown;
        m.target = pointerIn_;
        m.screenPt = pt;
        toolFilter_(m);
    }
    if (dragging_) {
        if (left && !down) {
            Window* w = dragging_;
            // Cleared before the capture is released, so that OnCaptureChanged finds the drag
            // already over.
            dragging_ = nullptr;
            if (capture_ == w) w->ReleaseCapture();
        }
        return;
    }
    // A press ends a composition before anything acts on it: the button
    // pressed mid-syllable reads the edit with its last syllable.
    if (down) CommitPendingComposition();
    // Looked up after the commit above, whose handlers may have changed windows, focus or capture.
    Window* target = capture_ ? capture_ : HitTest(pt);
    if (!target) return;
    MsgKind kind;
    if (!left) {
        kind = down ? MsgKind::RButtonDown : MsgKind::RButtonUp;
    } else if (!down) {
        kind = MsgKind::LButtonUp;
    } else {
        u32 now = NowMs();
        // The second press must hit the same window within the time limit and at most 2 pixels
        // away on either axis. With a limit of 500 ms, presses at 1000 and 1400 make a double
        // click, and at 1000 and 1501 they do not. The unsigned difference stays right when the
        // clock wraps.
        bool dbl = haveLastClick_ && !lastWasDouble_ && target == lastClickWindow_ &&
                   now - lastClickTime_ <= dblClickMs_ && std::abs(pt.x - lastClickPt_.x) <= 2 &&
                   std::abs(pt.y - lastClickPt_.y) <= 2;
        if (dbl) {
            // A third quick press starts a new pair, so three presses give single, double, single.
            lastWasDouble_ = true;
            // A window without the style gets a second plain press, so fast clicks on it are not
            // lost.
            kind = (target->style_ & StyleDoubleClicks) ? MsgKind::LButtonDblClk : MsgKind::LButtonDown;
        } else {
            haveLastClick_ = true;
            lastWasDouble_ = false;
            lastClickWindow_ = target;
            lastClickTime_ = now;
            lastClickPt_ = pt;
            kind = MsgKind::LButtonDown;
        }
        // A press activates the top-level window it lands in.
        Window* top = target->GetTopLevel();
        // The main window stays at the bottom and needs no raising. Right presses and releases do
        // not come through here.
        if (top != main_) Raise(top);
    }
    DeliverMouse(kind, pt, mods);
}

void Desktop::MouseWheel(int delta, Point pt, unsigned mods) {
    UpdatePointerWindow(pt, mods);
    Message msg;
    msg.kind = MsgKind::MouseWheel;
    msg.mods = mods;
    msg.screenPt = pt;
    msg.wheel = delta;
    // The wheel goes to the window under the pointer even while another one holds the capture.
    msg.target = HitTest(pt);
    if (!msg.target) return;
    Dispatch(msg);
}

// Turns the text being composed in the focused window into ordinary text. Callers run it before a
// focus change, a press or a key acts on that window, so that the action finds the finished text.
void Desktop::CommitPendingComposition() {
    if (!focus_ || !focus_->HasComposition()) return;
    Window* w = focus_;
    auto alive = w->Handle();
    if (endCompositionHook_ && endCompositionHook_()) {
        // The input method ended it: its commit has reached the window, and
        // it keeps nothing that could come again. What it left shown (it
        // went away meanwhile) is the window's to commit.
        if (!alive.expired() && *alive.lock() && w->HasComposition()) w->CommitComposition();
        composing_.clear();
        return;
    }
    // The input method commits the same text itself afterwards: it is
    // dropped then (TextInput).
    forcedCommit_ = composing_;
    composing_.clear();
    w->CommitComposition();
}

// Sends the key, then the control character it types. With Alt held the message is a system key
// instead.
void Desktop::KeyDown(Key key, unsigned mods) {
    bool modifier = key == Key::Shift || key == Key::Control || key == Key::Menu;
    // Modifier keys, Backspace and ProcessKey leave the composition running, as they can be part
    // of typing a syllable; other keys finish it first.
    if (!modifier && key != Key::Back && key != Key::ProcessKey) CommitPendingComposition();
    Message msg;
    msg.kind = (mods & ModAlt) ? MsgKind::SysKeyDown : MsgKind::KeyDown;
    msg.key = key;
    msg.mods = mods;
    msg.target = KeyTarget();
    if (Dispatch(msg)) return;
    // The keyboard's translation: the keys that type control characters
    // also send them, unless a pre-translate handler took the key.
    unsigned ch = 0;
    switch (key) {
    case Key::Back: ch = 0x08; break;
    case Key::Tab: ch = 0x09; break;
    case Key::Return: ch = 0x0D; break;
    case Key::Escape: ch = 0x1B; break;
    default: break;
    }
    // Char asks for the key target again, so if the key handler moved the focus, the character
    // goes to the new window. With Alt or Ctrl held none is sent.
    if (ch && !(mods & (ModAlt | ModCtrl))) Char(ch, mods);
}

void Desktop::KeyUp(Key key, unsigned mods) {
    Message msg;
    msg.kind = (mods & ModAlt) ? MsgKind::SysKeyUp : MsgKind::KeyUp;
    msg.key = key;
    msg.mods = mods;
    msg.target = KeyTarget();
    Dispatch(msg);
}

void Desktop::Char(unsigned ch, unsigned mods) {
    Message msg;
    msg.kind = MsgKind::Char;
    msg.ch = ch;
    msg.mods = mods;
    msg.target = KeyTarget();
    Dispatch(msg);
}

// Takes committed text from the input method or the keyboard and ends the composition that led to
// it.
void Desktop::TextInput(std::string_view cp949) {
    std::string cp(cp949);
    composing_.clear();
    if (!forcedCommit_.empty()) {
        // The input method commits what a key already committed for it.
        bool same = cp == forcedCommit_;
        // The remembered text is compared once and then forgotten whether it matched or not, so
        // typing the same syllable again later is not dropped.
        forcedCommit_.clear();
        if (same) return;
    }
    if (cp.empty()) return;
    Message msg;
    msg.target = KeyTarget();
    // Plain typed characters arrive as Char, as the keyboard typed them;
    // text beyond ASCII arrives as committed input-method text.
    bool ascii = std::all_of(cp.begin(), cp.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        for (char c : cp) {
            msg.kind = MsgKind::Char;
            msg.ch = static_cast<unsigned char>(c);
            // Asked again for each character, as handling one may move the focus or destroy the
            // target.
            msg.target = KeyTarget();
            Dispatch(msg);
        }
        return;
    }
    msg.kind = MsgKind::ImeText;
    msg.text = std::move(cp);
    Dispatch(msg);
}

void Desktop::Composition(std::string_view cp949) {
    // A new composition means that the commit still waited for will not come, so the next
    // committed text must not be compared with it.
    forcedCommit_.clear();
    Message msg;
    msg.kind = MsgKind::ImeComposition;
    msg.text.assign(cp949);
    // A copy is kept for CommitPendingComposition; empty text therefore leaves nothing to
    // remember.
    composing_ = msg.text;
    msg.target = KeyTarget();
    Dispatch(msg);
}

void Desktop::WindowMoved(const Rect& clientOnDesktop) {
    if (main_) main_->OnMove(clientOnDesktop);
}

void Desktop::CloseRequested() {
    if (!main_) return;
    // The window system's close (Alt+F4 under X11) comes as the Alt+F4 the
    // screens filter; unfiltered, it closes the main window.
    Message msg;
    msg.kind = MsgKind::SysKeyDown;
    msg.key = Key::F4;
    msg.mods = ModAlt;
    msg.target = KeyTarget();
    // With no key target, for instance when the active window is disabled, the main window's own
    // filter still gets the request.
    if (!msg.target) msg.target = main_;
    auto alive = main_->Handle();
    if (PreTranslateWalk(msg)) return;
    // The message goes through the filters but not to OnSysKeyDown, so the close is posted here,
    // provided that a filter has not destroyed the main window.
    if (!alive.expired() && *alive.lock()) main_->PostClose();
}

// Feeds in a move, a press and a release at one point, along the same path as real input, so
// hover, capture and activation happen too.
void Desktop::Click(Point pt) {
    MouseMove(pt);
    MouseButton(true, true, pt);
    MouseButton(true, false, pt);
}

void Desktop::DoubleClick(Point pt) {
    Click(pt);
    Click(pt);
}

void Desktop::PressKey(Key key, unsigned mods) {
    KeyDown(key, mods);
    KeyUp(key, mods);
}

// Paints a window if it has an update, then its children, which thus come out on top. Children are
// visited even when the window itself has nothing to paint, since they can have updates of their
// own.
void Desktop::PaintWindow(Window& w) {
    if (w.HasUpdate()) {
        Rect clip = w.update_;
        bool erase = w.updateErase_;
        // Cleared before drawing, so that an area invalidated while painting is kept for the next
        // pass.
        w.update_ = {};
        w.updateErase_ = false;
        if (painter_) {
            // An installed painter replaces the erase and paint handlers and gets the clip in
            // client coordinates, while PaintDC takes it in screen coordinates.
            painter_(w, clip, erase);
        } else {
            PaintDC dc(w.ClientOrigin(), clip.Offset(w.ClientOrigin().x, w.ClientOrigin().y));
            if (erase) w.OnEraseBkgnd(dc);
            w.OnPaint(dc);
        }
    }
    // A copy, because a paint handler may change the children; the flags are then checked for each
    // one.
    std::vector<Window*> kids = w.children_;
    for (Window* c : kids)
        if (c->created_ && c->visible_) PaintWindow(*c);
}

void Desktop::PaintPending() {
    // The list runs from bottom to top, so upper windows are drawn over lower ones.
    std::vector<Window*> tops = topLevels_;
    for (Window* t : tops)
        if (t->created_ && t->visible_) PaintWindow(*t);
}

void Desktop::Reset() {
    MainLoop().KillTimer(&tracking_, 1);
    // Windows still alive stay in the tree; tests destroy what they made.
    main_ = focus_ = capture_ = pointerIn_ = nullptr;
    // A point outside the desktop, so no window there counts as being under the pointer before the
    // first move.
    cursor_ = {-1, -1};
    cursorCount_ = 0;
    dblClickMs_ = 500;
    lastClickWindow_ = nullptr;
    haveLastClick_ = false;
    lastWasDouble_ = false;
    tracking_ = {};
    forcedCommit_.clear();
    composing_.clear();
    editWantsText_ = keepText_ = false;
    textCaret_ = {};
    dragging_ = nullptr;
    painter_ = nullptr;
    frameDirty_ = true;
}


}  // namespace plat::ui
