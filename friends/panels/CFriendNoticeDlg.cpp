/*
 * Builds a panel with a close button and nothing else; the edit id 0 it hands to the base class
 * switches the edit colouring off.
 */
#include "friends/panels/CFriendNoticeDlg.h"

#include "platform/Cp949.h"

namespace {

const plat::ui::DialogTemplate& Template() {
    static const FriendDialogTemplate t({CFriendNoticeDlg::kWidth, CFriendNoticeDlg::kHeight},
                                        {{plat::ui::IDCANCEL, plat::ui::ControlKind::OwnerDrawButton,
                                          plat::Rect{300, 5, 330, 21}, 0, true, plat::KR("닫기").c_str()}});
    return t.tmpl;
}

}  // namespace

CFriendNoticeDlg::CFriendNoticeDlg(CFriendPanels& panels) : CFriendDialog(panels, &Template(), kIdd, 0) {}
