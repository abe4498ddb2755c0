#pragma once
// Buttons: push (plain or owner-drawn), check box and radio button.
//
// Contract:
//  - A left press captures the mouse and shows the button pressed
//    (ODS_SELECTED) while the pointer stays inside; the release ends the
//    capture, and only a release inside sends Cmd::Clicked to the parent.
//    A press also gives the button the focus.
//  - Owner-drawn buttons and radio buttons get double clicks
//    (StyleDoubleClicks): the default OnLButtonDblClk acts as a press, so a
//    double click gives two Clicked commands, with whatever a subclass does
//    on the double click between them.
//  - Space pressed and released on the focused button clicks it.
//  - Check boxes with StyleAutoCheck toggle on a click; radio buttons and
//    plain check boxes change only by SetCheck (no auto-grouping).
//  - Owner-draw painting: the parent's OnDrawItem first, else the button's
//    own DrawItem, with the pressed, focus and disabled states.
//  - Check boxes and radio buttons take their colours from the parent's
//    OnCtlColor (CtlType::Button).
#include "platform/ui/Window.h"

namespace plat::ui {

enum class ButtonType { Push, OwnerDraw, CheckBox, Radio };

class Button : public Window {
public:
    Button() = default;
    explicit Button(ButtonType type) : type_(type) {}

    // Creates a child button; owner-draw and radio types get double clicks.
    bool Create(Window* parent, const Rect& rect, int id, ButtonType type, bool visible = true, u32 style = 0);
    void SetButtonType(ButtonType type);
    ButtonType GetButtonType() const { return type_; }

    void SetCheck(int check);
    int GetCheck() const { return check_; }
    // The pressed look (the framework's BST_PUSHED state).
    bool IsPushed() const { return pushed_; }
    // A click as the keyboard or BM_CLICK gives it: Clicked to the parent.
    void Click();

    unsigned ItemState() const;

    void OnLButtonDown(unsigned mods, Point pt) override;
    void OnLButtonDblClk(unsigned mods, Point pt) override;
    void OnLButtonUp(unsigned mods, Point pt) override;
    void OnMouseMove(unsigned mods, Point pt) override;
    void OnCaptureChanged() override;
    void OnKeyDown(Key key, unsigned mods) override;
    void OnKeyUp(Key key, unsigned mods) override;
    void OnSetFocus(Window* old) override;
    void OnKillFocus(Window* next) override;
    unsigned OnGetDlgCode() override;
    void OnPaint(PaintDC& dc) override;

private:
    void SetPushed(bool pushed);
    ButtonType type_ = ButtonType::Push;
    int check_ = 0;
    bool pushed_ = false;
    bool spaceDown_ = false;
};

}  // namespace plat::ui
