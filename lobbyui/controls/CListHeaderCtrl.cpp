/*
 * Replaces the default header look by answering the custom draw notification. OnNotifyReflect
 * unwraps the notification, OnCustomDraw paints the stage it names, and the returned code tells
 * the control what to do next.
 */
#include "lobbyui/controls/CListHeaderCtrl.h"

#include "platform/Cp949.h"
#include "platform/ui/Paint.h"

using namespace plat::ui;

intptr_t CListHeaderCtrl::OnCustomDraw(CustomDraw& cd) {
    if (!cd.dc) return CDRF_DODEFAULT;
    PaintDC& dc = *cd.dc;
    switch (cd.stage) {
    case CDDS_PREPAINT:
    case CDDS_PREERASE:
        dc.Rectangle(cd.rc, m_crBorder, m_crFace);
        // Requests a notification for each item; without it the item stage below would not be
        // reached and the captions would be left to the control.
        return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT: {
        dc.Rectangle(cd.rc, m_crBorder, m_crFace);
        const HeaderItem* item = GetItem(cd.item);
        // The cell is already painted, so the default drawing is skipped even when there is no
        // item to caption.
        if (!item) return CDRF_SKIPDEFAULT;
        const u32 oldColour = dc.SetTextColor(m_crText);
        const plat::BkMode oldMode = dc.SetBkMode(plat::BkMode::Transparent);
        // The width of one space serves as side margin: at 4 pixels, a cell from 0 to 100 keeps
        // its text between 4 and 96.
        const int blank = dc.GetTextExtent(" ").cx;
        plat::Rect r{cd.rc.left + blank, cd.rc.top, cd.rc.right - blank, cd.rc.bottom};
        const unsigned align = item->format == ColumnFormat::Right    ? plat::kTextRight
                               : item->format == ColumnFormat::Center ? plat::kTextCenter
                                                                      : plat::kTextLeft;
        dc.DrawText(plat::Cp949Cut(item->text, 260), r, align | plat::kTextVCenter | plat::kTextSingleLine);
        dc.SetBkMode(oldMode);
        dc.SetTextColor(oldColour);
        return CDRF_SKIPDEFAULT;
    }
    default: return CDRF_DODEFAULT;
    }
}

bool CListHeaderCtrl::OnNotifyReflect(NotifyInfo& info, intptr_t& result) {
    if (info.code != Notify::CustomDraw || !info.detail) return false;
    result = OnCustomDraw(*static_cast<CustomDraw*>(info.detail));
    return true;
}
