#pragma once
// The colour swatch of the first-car, car-shop and garage screens: a filled
// rectangle with a bevel of `depth` rings (positive raised, negative
// sunken). Selected, it shows a one-ring sunken bevel, its caption and a
// focus rectangle; held down while focused the same; disabled, its caption
// in the disabled colour; otherwise colour and bevel only.
//
// Use: SetColor(id, dialog, fill, text, disabledText, depth) binds the swatch
// to the dialog's control row (ControlKind::OwnerDrawButton) when it is not
// bound yet; false when the dialog has no such row. m_crFill may be changed
// before showing; Select / Deselect keep one swatch of a row selected.
#include "platform/Canvas.h"
#include "platform/ui/Button.h"

class CColorButton : public plat::ui::Button {
public:
    CColorButton() : plat::ui::Button(plat::ui::ButtonType::OwnerDraw) {}

    bool SetColor(unsigned id, plat::ui::Window* parent, u32 fill, u32 text, u32 disabledText, int depth);
    void Select();
    void Deselect();
    bool IsSelected() const { return m_bSelected != 0; }

    // The bevel of depth rings around rect, from the outside in.
    static void DrawBevel(plat::Canvas& dc, plat::Rect rect, int depth);

    void DrawItem(plat::ui::DrawItemInfo& info) override;

    u32 m_crText = 0xFFFFFF;
    u32 m_crFill = 0x000000;
    u32 m_crDisabledText = 0x808080;
    int m_nDepth = 0;

private:
    void DrawCaption(plat::Canvas& dc, const plat::Rect& rect, u32 colour);
    u8 m_bSelected = 0;
};
