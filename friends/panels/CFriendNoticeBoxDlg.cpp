/*
 * Shows a notice, takes a typed answer and passes it to the friend manager when OK is clicked. The
 * manager's result is kept in pending_ and feeds the count line, while SetNotice supplies the text
 * and kind. Both paths only store state and invalidate the window; OnPaint does the drawing.
 */
#include "friends/panels/CFriendNoticeBoxDlg.h"

#include "friends/CFriendManagerBase.h"
#include "friends/FriendTexts.h"
#include "platform/Cp949.h"
#include "platform/Text.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Paint.h"

using plat::KR;
using plat::Rect;
using plat::ui::ControlKind;

namespace {

const plat::ui::DialogTemplate& Template() {
    static const FriendDialogTemplate t(
        {CFriendNoticeBoxDlg::kWidth, CFriendNoticeBoxDlg::kHeight},
        {
            {plat::ui::IDCANCEL, ControlKind::OwnerDrawButton, Rect{300, 5, 330, 21}, 0, true, KR("닫기").c_str()},
            {CFriendNoticeBoxDlg::kOk, ControlKind::OwnerDrawButton, Rect{250, 95, 330, 115}, 0, true, "OK"},
            {CFriendNoticeBoxDlg::kAnswer, ControlKind::Edit, Rect{26, 97, 240, 113}, plat::ui::StyleTabStop, true, ""},
        });
    return t.tmpl;
}

}  // namespace

CFriendNoticeBoxDlg::CFriendNoticeBoxDlg(CFriendPanels& panels, CFriendManagerBase& manager)
    : CFriendDialog(panels, &Template(), kIdd, kAnswer), manager_(manager) {}

void CFriendNoticeBoxDlg::SetNotice(const char* text, int kind) {
    text_ = text ? text : "";
    kind_ = kind;
    Invalidate(true);
}

void CFriendNoticeBoxDlg::DoDataExchange(plat::ui::DataExchange& dx) { plat::ui::DDX_Control(dx, kAnswer, answer_); }

bool CFriendNoticeBoxDlg::OnCommand(int id, plat::ui::Cmd code) {
    // Anything but a click on OK, the close button included, is left to the base classes.
    if (id != kOk || code != plat::ui::Cmd::Clicked) return CFriendDialog::OnCommand(id, code);
    const std::string answer = answer_.GetWindowText(kAnswerBytes);
    pending_ = manager_.AnswerNotice(answer.c_str());
    Invalidate(true);
    return true;
}

void CFriendNoticeBoxDlg::OnPaint(plat::ui::PaintDC& dc) {
    if (const plat::FontPtr& f = plat::ui::GetFrameFonts().normal) dc.SelectFont(f);
    dc.SetBkMode(plat::BkMode::Transparent);
    // The silent kind leaves out the text alone; the count below is still drawn.
    if (kind_ != kSilentKind) {
        Rect r = kTextRect;
        dc.DrawText(text_, r, plat::kTextCenter | plat::kTextWordBreak);
    }
    Rect r = kCountRect;
    // The line shows one less than the manager's result: 3 prints 2 and 1 prints 0. Zero or a
    // negative result is held at 0.
    const int left = pending_ > 0 ? pending_ - 1 : 0;
    dc.DrawText(friendtext::Format(KR("남은 시스템 메세지 :%d 개").c_str(), left), r, 0);
}
