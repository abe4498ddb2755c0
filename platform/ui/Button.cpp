/*
 * Turns mouse and keyboard input into a pressed look and a Cmd::Clicked command to the parent. A
 * left press takes the capture, moves update pushed_, and the release ends in Click(); Space
 * reaches Click() by way of spaceDown_. Painting reads the state back, through ItemState() for
 * owner-drawn buttons and PaintButtonFace for the others.
 */
#include "platform/ui/Button.h"

#include "platform/ui/Look.h"

namespace plat::ui {

bool Button::Create(Window* parent, const Rect& rect, int id, ButtonType type, bool visible, u32 style) {
    SetButtonType(type);
    // SetButtonType runs before the window exists, so the type's style bits also go into the style
    // the window is created with.
    u32 s = style | StyleChild;
    if (type == ButtonType::OwnerDraw) s |= StyleOwnerDraw | StyleDoubleClicks;
    if (type == ButtonType::Radio) s |= StyleDoubleClicks;
    return CreateWindowed(parent, rect, s, id, visible);
}

void Button::SetButtonType(ButtonType type) {
    type_ = type;
    if (type == ButtonType::OwnerDraw) ModifyStyle(0, StyleOwnerDraw | StyleDoubleClicks);
    if (type == ButtonType::Radio) ModifyStyle(0, StyleDoubleClicks);
}

void Button::SetCheck(int check) {
    if (check_ == check) return;
    check_ = check;
    Invalidate(true);
}

void Button::SetPushed(bool pushed) {
    if (pushed_ == pushed) return;
    pushed_ = pushed;
    Invalidate(true);
}

unsigned Button::ItemState() const {
    unsigned s = 0;
    if (pushed_) s |= ODS_SELECTED;
    if (HasFocus()) s |= ODS_FOCUS;
    // The control's own flag: a disabled parent blocks input to the button
    // but leaves its picture as it is.
    if (!IsWindowEnabled()) s |= ODS_DISABLED;
    if (check_) s |= ODS_CHECKED;
    return s;
}

void Button::Click() {
    if (!IsWindow()) return;
    // The toggle comes before the command, so the parent's handler already reads the new state
    // from GetCheck(): 0 becomes 1, a nonzero value becomes 0.
    if (type_ == ButtonType::CheckBox && (GetStyle() & StyleAutoCheck)) SetCheck(check_ ? 0 : 1);
    NotifyParentCommand(Cmd::Clicked);
}

void Button::OnLButtonDown(unsigned, Point) {
    SetFocus();
    SetCapture();
    SetPushed(true);
}

void Button::OnLButtonDblClk(unsigned mods, Point pt) {
    // The control treats the second press of a double click as a press.
    Button::OnLButtonDown(mods, pt);
}

void Button::OnMouseMove(unsigned, Point pt) {
    if (!HasCapture()) return;
    SetPushed(GetClientRect().Contains(pt));
}

void Button::OnLButtonUp(unsigned, Point pt) {
    if (!HasCapture()) return;
    bool inside = GetClientRect().Contains(pt);
    // The handle tells after ReleaseCapture() whether the button still exists; members may be
    // touched only past that check.
    auto alive = Handle();
    ReleaseCapture();
    if (alive.expired() || !*alive.lock()) return;
    SetPushed(false);
    if (inside) Click();
}

void Button::OnCaptureChanged() { SetPushed(false); }

void Button::OnKeyDown(Key key, unsigned) {
    // spaceDown_ swallows the auto-repeat of a held key, so one press gives one click.
    if (key == Key::Space && !spaceDown_) {
        spaceDown_ = true;
        SetPushed(true);
    }
}

void Button::OnKeyUp(Key key, unsigned) {
    if (key == Key::Space && spaceDown_) {
        spaceDown_ = false;
        SetPushed(false);
        Click();
    }
}

void Button::OnSetFocus(Window*) { Invalidate(true); }
void Button::OnKillFocus(Window*) {
    // Forgetting the key here means that a Space release arriving after the focus came back does
    // not click.
    spaceDown_ = false;
    Invalidate(true);
}

unsigned Button::OnGetDlgCode() { return DlgButton; }

}  // namespace plat::ui

namespace plat::ui {

void Button::OnPaint(PaintDC& dc) {
    if (type_ == ButtonType::OwnerDraw) {
        DrawItemInfo info;
        info.control = this;
        info.ctlId = GetDlgCtrlID();
        info.state = ItemState();
        info.rcItem = GetClientRect();
        info.dc = &dc;
        Window* parent = GetParentOrOwner();
        if (!parent || !parent->OnDrawItem(GetDlgCtrlID(), info)) DrawItem(info);
        return;
    }
    PaintButtonFace(*this, dc);
}

}  // namespace plat::ui
