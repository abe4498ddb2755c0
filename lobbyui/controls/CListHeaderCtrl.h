#pragma once
// The header of every lobby list: drawn in the lobby's teal (face
// RGB(28, 158, 173), border RGB(12, 120, 131), white text) and never showing
// the column-resize cursor. CSortListCtrl puts it in place of its list's own
// header.
#include "platform/ui/ListView.h"

class CListHeaderCtrl : public plat::ui::Header {
public:
    u32 m_crText = 0xFFFFFF;
    u32 m_crFace = 0x1C9EAD;    // RGB(28, 158, 173)
    u32 m_crBorder = 0x0C7883;  // RGB(12, 120, 131)

    // The custom draw of its own paint (reflected to the header).
    intptr_t OnCustomDraw(plat::ui::CustomDraw& cd);
    bool OnNotifyReflect(plat::ui::NotifyInfo& info, intptr_t& result) override;
    bool OnSetCursor() override { return true; }
};
