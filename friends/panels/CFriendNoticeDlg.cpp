#include "friends/panels/CFriendNoticeDlg.h"

#include "platform/Cp949.h"

namespace {

const plat::ui::DialogTemplate& Template() {
    // Built once, in place: the template's span points into the rows.
    static FriendDialogTemplate d;
    if (d.rows.empty()) {
        d.rows = {{plat::ui::IDCANCEL, plat::ui::ControlKind::OwnerDrawButton, plat::Rect{300, 5, 330, 21}, 0, true,
                   plat::KR("닫기").c_str()}};
        d.tmpl = {false, {CFriendNoticeDlg::kWidth, CFriendNoticeDlg::kHeight}, 0, d.rows, plat::ui::kUnitsSansSerif8,
                  true, false};
    }
    return d.tmpl;
}

}  // namespace

CFriendNoticeDlg::CFriendNoticeDlg(CFriendPanels& panels) : CFriendDialog(panels, &Template(), kIdd, 0) {}
