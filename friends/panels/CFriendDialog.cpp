/*
 * Gives the friend panels their shared behaviour: a press on the body starts a caption drag, one
 * edit gets its own colours, and closing acts only on a shown panel.
 */
#include "friends/panels/CFriendDialog.h"

#include "friends/panels/CFriendPanels.h"

CFriendDialog::CFriendDialog(CFriendPanels& panels, const plat::ui::DialogTemplate* tmpl, unsigned idd, int editId)
    : CBitmapDialog(panels.Context(), tmpl, idd), panels_(panels), editId_(editId) {
    // The panels' pictures are not part of this client: no background.
    SetBackgroundPath("");
}

void CFriendDialog::Close(int) {
    // The flag drops before EndDialog, so if ending the dialog leads back into Close, this test
    // stops it.
    if (!m_bShown) return;
    m_bShown = 0;
    EndDialog(1);
}

void CFriendDialog::OnLButtonDown(unsigned, plat::Point) { StartCaptionDrag(); }

bool CFriendDialog::OnCtlColor(plat::ui::PaintDC& dc, plat::ui::Window& control, plat::ui::CtlType type,
                               plat::ui::CtlColors& colors) {
    if (editId_ == 0 || control.GetDlgCtrlID() != editId_) return CBitmapDialog::OnCtlColor(dc, control, type, colors);
    colors.text = kEditText;
    colors.back = kEditBack;
    return true;
}
