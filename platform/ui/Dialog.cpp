/*
 * Builds a dialog's controls from a template table, runs the dialog modally or not, and moves
 * values between controls and members. Creation goes through CreateFromTemplate and then
 * OnInitDialog, where DDX_Control calls create the member controls and CreateUnbound makes the
 * rest from the table; bound_ records which ids are done. Keys enter by IsDialogMessage, which
 * turns Enter and Esc into commands, and OnCommand leads IDOK and IDCANCEL to OnOK and OnCancel.
 * EndDialog then sets the flag that DoModal waits for, and DoModal tears the window down.
 */
#include "platform/ui/Dialog.h"

#include "platform/EventLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ListView.h"
#include "platform/ui/RichEdit.h"

#include <algorithm>

namespace plat::ui {

// Works in 64 bits, so the product cannot overflow, and adds half the divisor before dividing the
// magnitudes: 7 * 6 / 4 is (42 + 2) / 4 = 11, and -7 gives -11. A zero divisor gives -1.
int MulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    // Rounded half away from zero, as the platform's MulDiv.
    long long p = static_cast<long long>(a) * b;
    long long ap = p < 0 ? -p : p;
    long long ac = c < 0 ? -static_cast<long long>(c) : c;
    long long q = (ap + ac / 2) / ac;
    return static_cast<int>(((p < 0) != (c < 0)) ? -q : q);
}

// Horizontal units are quarters of cx and vertical ones eighths of cy: with cx 6 and cy 12, x 40
// maps to 60 and y 16 to 24.
Rect MapDialogRect(const Rect& dlu, DialogUnits u) {
    return {MulDiv(dlu.left, u.cx, 4), MulDiv(dlu.top, u.cy, 8), MulDiv(dlu.right, u.cx, 4),
            MulDiv(dlu.bottom, u.cy, 8)};
}

Dialog::~Dialog() = default;

bool Dialog::CreateFromTemplate(Window* parentOrOwner, bool child) {
    if (IsWindow() || !template_) return false;
    // Clearing these lets one object be created again: old ids left in bound_ would make
    // CreateUnbound skip their rows.
    bound_.clear();
    owned_.clear();
    u32 style = template_->style | (child ? StyleChild : 0u);
    if (!CreateWindowed(parentOrOwner, Rect::FromSize(0, 0, template_->size.cx, template_->size.cy), style, 0, false))
        return false;
    return true;
}

bool Dialog::Create(Window* parent) {
    if (!template_ || !CreateFromTemplate(parent, template_->child)) return false;
    modal_ = false;
    OnInitDialog();
    if (template_->visible) ShowWindow(true);
    return true;
}

int Dialog::DoModal(Window* owner) {
    // The owner of a modal dialog is always a top-level window, as the
    // framework chose it: a box opened from a page blocks the whole frame.
    if (!owner) owner = GetMainWnd();
    else owner = owner->GetTopLevel();
    bool fresh = !IsWindow();
    if (fresh && (!template_ || !CreateFromTemplate(owner, false))) return -1;
    // Set before OnInitDialog, which may already call EndDialog; the loop is then skipped.
    // IDCANCEL remains the result if the window is destroyed without EndDialog.
    modal_ = true;
    ended_ = false;
    result_ = IDCANCEL;
    Window* oldFocus = TheDesktop().GetFocus();
    auto oldFocusAlive = oldFocus ? oldFocus->Handle() : std::weak_ptr<Window*>();
    Window* realOwner = GetOwner();
    auto ownerAlive = realOwner ? realOwner->Handle() : std::weak_ptr<Window*>();
    // An owner that was already disabled, as by an outer modal dialog, is left so; the call that
    // disabled it is the one to enable it again.
    bool reenable = realOwner && realOwner->IsWindowEnabled();
    if (reenable) realOwner->EnableWindow(false);
    if (fresh) OnInitDialog();
    auto alive = Handle();
    if (!ended_ && IsWindow()) {
        ShowWindow(true);
        if (!TheDesktop().GetFocus() || !TheDesktop().GetFocus()->IsDescendantOf(this)) {
            // With the focus on the dialog itself, NextDlgCtrl finds no current stop and takes the
            // first. A focus that OnInitDialog put on a child is kept.
            SetFocus();
            NextDlgCtrl();
        }
        MainLoop().RunModal([&] { return ended_ || alive.expired() || !*alive.lock(); });
    }
    if (reenable) {
        auto o = ownerAlive.lock();
        if (o && *o) (*o)->EnableWindow(true);
    }
    int result = result_;
    if (!alive.expired() && *alive.lock()) {
        ShowWindow(false);
        DestroyWindow();
    }
    // The focus goes back where it was, as reactivating the owner did.
    auto f = oldFocusAlive.lock();
    if (f && *f && (*f)->IsWindowVisible()) (*f)->SetFocus();
    modal_ = false;
    return result;
}

void Dialog::EndDialog(int result) {
    // A modal dialog just records the result here; its window lives until DoModal leaves the loop.
    // A modeless one is hidden, not destroyed, and the result is dropped.
    if (modal_) {
        result_ = result;
        ended_ = true;
    } else {
        ShowWindow(false);
    }
}

bool Dialog::UpdateData(bool save) {
    DataExchange dx{this, save};
    DoDataExchange(dx);
    return true;
}

bool Dialog::OnInitDialog() {
    // The load pass comes first because DDX_Control creates controls in it; CreateUnbound would
    // otherwise claim their rows. Within DoDataExchange, DDX_Control has to precede the value
    // calls for the same id, which skip a missing control.
    UpdateData(false);
    CreateUnbound();
    return true;
}

void Dialog::DoDataExchange(DataExchange&) {}

void Dialog::OnOK() {
    UpdateData(true);
    EndDialog(IDOK);
}

// No save pass here, so on cancel the members keep the values they had.
void Dialog::OnCancel() { EndDialog(IDCANCEL); }

const ControlRow* Dialog::FindRow(int id) const {
    if (!template_) return nullptr;
    for (const auto& c : template_->controls)
        if (c.id == id) return &c;
    return nullptr;
}

static ButtonType TypeOfKind(ControlKind k) {
    switch (k) {
    case ControlKind::OwnerDrawButton: return ButtonType::OwnerDraw;
    case ControlKind::CheckBox: return ButtonType::CheckBox;
    case ControlKind::RadioButton: return ButtonType::Radio;
    default: return ButtonType::Push;
    }
}

bool Dialog::CreateControlFromRow(Window& control, int id) {
    const ControlRow* row = FindRow(id);
    if (!row || control.IsWindow()) return false;
    Rect r = template_->pixelRects ? row->rect : MapDialogRect(row->rect, template_->units);
    if (auto* b = dynamic_cast<Button*>(&control)) b->SetButtonType(TypeOfKind(row->kind));
    u32 style = row->style | StyleChild;
    switch (row->kind) {
    case ControlKind::OwnerDrawButton: style |= StyleOwnerDraw | StyleDoubleClicks; break;
    case ControlKind::RadioButton: style |= StyleDoubleClicks; break;
    case ControlKind::ListView:
    case ControlKind::ComboBox: style |= StyleDoubleClicks; break;
    default: break;
    }
    if (!control.CreateWindowed(this, r, style, id, false)) return false;
    if (row->text && *row->text) control.SetWindowText(row->text);
    if (row->visible) control.ShowWindow(true);
    bound_.push_back(id);
    return true;
}

void Dialog::CreateUnbound() {
    if (!template_) return;
    for (const auto& row : template_->controls) {
        // bound_ grows during this loop too, so of several rows sharing an id the first one gets
        // the control.
        if (std::find(bound_.begin(), bound_.end(), row.id) != bound_.end()) continue;
        std::unique_ptr<Window> w;
        switch (row.kind) {
        case ControlKind::PushButton:
        case ControlKind::OwnerDrawButton:
        case ControlKind::CheckBox:
        case ControlKind::RadioButton: w = std::make_unique<Button>(TypeOfKind(row.kind)); break;
        case ControlKind::Edit: w = std::make_unique<Edit>(); break;
        case ControlKind::RichEdit: w = std::make_unique<RichEdit>(); break;
        case ControlKind::ListView: w = std::make_unique<ListView>(); break;
        case ControlKind::ComboBox: w = std::make_unique<ComboBox>(); break;
        case ControlKind::Static:
        case ControlKind::Custom: w = std::make_unique<Window>(); break;
        }
        if (CreateControlFromRow(*w, row.id)) owned_.push_back(std::move(w));
    }
    // The table's order is the z-order, whatever order the members bound in.
    auto& kids = children_;
    // Ranks a child by its row; ids not in the table rank last, and the stable sort keeps their
    // order. For rows 10, 11, 12 with 12 bound first, the children 12, 10, 11 become 10, 11, 12.
    auto rank = [&](Window* w) {
        for (std::size_t i = 0; i < template_->controls.size(); ++i)
            if (template_->controls[i].id == w->GetDlgCtrlID()) return static_cast<int>(i);
        return static_cast<int>(template_->controls.size());
    };
    std::stable_sort(kids.begin(), kids.end(), [&](Window* a, Window* b) { return rank(a) < rank(b); });
}

std::string Dialog::GetDlgItemText(int id) const {
    Window* w = GetDlgItem(id);
    return w ? w->GetWindowText() : std::string();
}

void Dialog::SetDlgItemText(int id, std::string_view text) {
    if (Window* w = GetDlgItem(id)) w->SetWindowText(text);
}

void Dialog::NextDlgCtrl(bool previous) {
    std::vector<Window*> stops;
    for (Window* c : Children())
        if ((c->GetStyle() & StyleTabStop) && c->IsWindowVisible() && c->TakesInput()) stops.push_back(c);
    if (stops.empty()) return;
    Window* focus = TheDesktop().GetFocus();
    auto it = std::find(stops.begin(), stops.end(), focus);
    std::size_t next;
    if (it == stops.end()) {
        next = previous ? stops.size() - 1 : 0;
    } else {
        std::size_t i = static_cast<std::size_t>(it - stops.begin());
        // Adding the size before subtracting keeps the unsigned index from wrapping below 0:
        // backwards from stop 0 of 3, (0 + 3 - 1) % 3 = 2.
        next = previous ? (i + stops.size() - 1) % stops.size() : (i + 1) % stops.size();
    }
    stops[next]->SetFocus();
}

Window* Dialog::ActivationFocus() {
    for (Window* c : Children())
        if ((c->GetStyle() & StyleTabStop) && c->IsWindowVisible() && c->TakesInput()) return c;
    return this;
}

bool Dialog::IsDialogMessage(Message& msg) {
    if (msg.kind != MsgKind::KeyDown || !msg.target) return false;
    if (msg.target != this && !msg.target->IsDescendantOf(this)) return false;
    unsigned code = msg.target == this ? 0u : msg.target->OnGetDlgCode();
    if (code & DlgWantAllKeys) return false;
    switch (msg.key) {
    case Key::Escape:
        SendCommand(IDCANCEL, Cmd::Clicked);
        return true;
    case Key::Return: {
        auto* button = dynamic_cast<Button*>(msg.target);
        // A focused push or owner-drawn button takes Enter itself. Otherwise Enter means IDOK, and
        // it is swallowed when an OK control exists but does not take input.
        if (button && msg.target != this && button->GetButtonType() != ButtonType::CheckBox &&
            button->GetButtonType() != ButtonType::Radio) {
            button->Click();
        } else {
            Window* ok = GetDlgItem(IDOK);
            if (!ok || ok->TakesInput()) SendCommand(IDOK, Cmd::Clicked);
        }
        return true;
    }
    case Key::Tab:
        if (code & DlgWantTab) return false;
        NextDlgCtrl((msg.mods & ModShift) != 0);
        return true;
    default: return false;
    }
}

bool Dialog::PreTranslateMessage(Message& msg) { return IsDialogMessage(msg); }

bool Dialog::OnCommand(int id, Cmd code) {
    if (code != Cmd::Clicked) return false;
    if (id == IDOK) {
        OnOK();
        return true;
    }
    if (id == IDCANCEL) {
        OnCancel();
        return true;
    }
    return false;
}

void Dialog::OnClose() { SendCommand(IDCANCEL, Cmd::Clicked); }

void DDX_Control(DataExchange& dx, int id, Window& control) {
    // Binds once: in save passes and on later loads the control is left alone.
    if (dx.save || control.IsWindow()) return;
    dx.dialog->CreateControlFromRow(control, id);
}

void DDX_Check(DataExchange& dx, int id, int& value) {
    auto* b = dynamic_cast<Button*>(dx.dialog->GetDlgItem(id));
    if (!b) return;
    if (dx.save) value = b->GetCheck();
    else b->SetCheck(value);
}

void DDX_CBIndex(DataExchange& dx, int id, int& value) {
    auto* c = dynamic_cast<ComboBox*>(dx.dialog->GetDlgItem(id));
    // A missing control or one of another class leaves value untouched. With no selection -1 is
    // saved, and loading an index out of range clears the selection.
    if (!c) return;
    if (dx.save) value = c->GetCurSel();
    else c->SetCurSel(value);
}

void DDX_Text(DataExchange& dx, int id, std::string& value) {
    Window* w = dx.dialog->GetDlgItem(id);
    if (!w) return;
    if (dx.save) value = w->GetWindowText();
    else w->SetWindowText(value);
}

}  // namespace plat::ui
