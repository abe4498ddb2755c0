/*
 * Shows a help picture in a fixed-size popup that has a single OK button. Create supplies the
 * background before the window exists, OnInitDialog dresses the button from the layout table, and
 * the keys are turned into the same command as the button. Closing therefore ends in OnOK, which
 * marks the popup hidden, plays the sound and leaves the rest to the base class.
 */
#include "lobbyui/CHelpPopup.h"

#include "platform/Cp949.h"

using plat::Rect;

namespace {

constexpr Rect kOkRect = Rect::FromSize(149, 239, 67, 45);
const plat::ui::ControlRow kRows[] = {
    {plat::ui::IDOK, plat::ui::ControlKind::OwnerDrawButton, kOkRect, plat::ui::StyleTabStop, true, ""},
};
const plat::ui::DialogTemplate kTemplate{false, {CHelpPopup::kWidth, CHelpPopup::kHeight}, 0, kRows,
                                         plat::ui::kUnitsSystem10, true, false};
// The OK button's tooltip is the template's own text (converted when it is set up).
const HoverButtonRow kButtons[] = {{plat::ui::IDOK, kOkRect, "btn_confirm.bmp", nullptr}};
const DialogLayout kLayout{"bg_help.bmp", &kTemplate, kButtons, {}};

}  // namespace

const DialogLayout& CHelpPopup::Layout() { return kLayout; }

CHelpPopup::CHelpPopup(const LobbyContext& context) : CBitmapDialog(context, &kTemplate, kIdd) {}

bool CHelpPopup::Create(unsigned idd, plat::ui::Window* parent, int cx, int cy, int nCmdShow) {
    // The constructor hands over only the template and id, so the picture's path has to be set
    // before the base class creates the window.
    SetBackgroundPath(TitlePath(kLayout.background));
    return CBitmapDialog::Create(idd, parent, cx, cy, nCmdShow);
}

void CHelpPopup::DoDataExchange(plat::ui::DataExchange& dx) { plat::ui::DDX_Control(dx, plat::ui::IDOK, m_btnOk); }

bool CHelpPopup::OnInitDialog() {
    CBitmapDialog::OnInitDialog();
    SetupHoverButton(&m_btnOk, &kButtons[0].rect, TitlePath(kButtons[0].bitmap).c_str(), plat::KR("확인").c_str());
    return true;
}

void CHelpPopup::OnLButtonDown(unsigned mods, plat::Point pt) {
    StartCaptionDrag();
    CBitmapDialog::OnLButtonDown(mods, pt);
}

bool CHelpPopup::PreTranslateMessage(plat::ui::Message& msg) {
    using plat::ui::Key;
    if (msg.kind == plat::ui::MsgKind::KeyDown && (msg.key == Key::Return || msg.key == Key::Escape)) {
        // Posted rather than called, so OnOK runs after this key message is done with; returning
        // true keeps the key from being handled further.
        PostCommand(plat::ui::IDOK);
        return true;
    }
    return CBitmapDialog::PreTranslateMessage(msg);
}

void CHelpPopup::OnOK() {
    m_bShown = 0;
    PlayEffect("lobby_ok");
    CBitmapDialog::OnOK();
}
