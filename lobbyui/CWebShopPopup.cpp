/*
 * Opens the shop's web page as soon as the dialog is initialised, then waits for its button and
 * refreshes the matching list of owned goods. SetParams comes before DoModal, because OnOK picks
 * the table to empty and the request to send from the stored kind. The refresh doesn't depend on
 * whether anything was bought.
 */
#include "lobbyui/CWebShopPopup.h"

#include "client/frame/CMainFrame.h"
#include "client/net/CNetworkDevice.h"
#include "client/services/ClientSession.h"
#include "client/title/CTitleManager.h"
#include "platform/Process.h"
#include "platform/ServerIni.h"

namespace {

using plat::Rect;

constexpr Rect kCloseRect = Rect::FromSize(197, 364, 68, 46);
const plat::ui::ControlRow kRows[] = {
    {plat::ui::IDOK, plat::ui::ControlKind::OwnerDrawButton, kCloseRect, plat::ui::StyleTabStop, true, "CLOSE"},
};
const plat::ui::DialogTemplate kTemplate{false, {CWebShopPopup::kWidth, CWebShopPopup::kHeight}, 0, kRows,
                                         plat::ui::kUnitsSansSerif8, true, false};
const HoverButtonRow kButtons[] = {{plat::ui::IDOK, kCloseRect, "btn_close.bmp", "PD_CLOSE"}};
// The callers set the background.
const DialogLayout kLayout{"bg_webshop.bmp", &kTemplate, kButtons, {}};

}  // namespace

const DialogLayout& CWebShopPopup::Layout() { return kLayout; }

CWebShopPopup::CWebShopPopup(const LobbyContext& context) : CBitmapDialog(context, &kTemplate, kIdd) { Reset(); }

// With kNone the switch in OnOK falls to its default: the popup closes without emptying a table or
// sending a request.
void CWebShopPopup::Reset() {
    m_nKind = kNone;
    m_nValues[0] = m_nValues[1] = m_nValues[2] = -1;
}

void CWebShopPopup::SetParams(int kind, int a, int b, int c) {
    m_nKind = kind;
    m_nValues[0] = a;
    m_nValues[1] = b;
    m_nValues[2] = c;
}

// The qualified call is needed because this method hides the base class's DoModal.
int CWebShopPopup::DoModal() { return plat::ui::Dialog::DoModal(plat::ui::GetMainWnd()); }

void CWebShopPopup::DoDataExchange(plat::ui::DataExchange& dx) { plat::ui::DDX_Control(dx, plat::ui::IDOK, m_btnClose); }

bool CWebShopPopup::OnInitDialog() {
    CBitmapDialog::OnInitDialog();
    // The size is set before centring, since the centred position depends on it.
    SetWindowSize(kWidth, kHeight);
    CenterWindow();
    SetupHoverButtons(kButtons);
    // The address comes from a setting; nothing but a web page is opened.
    const std::string address = Context().session.WebShopAddress();
    if (plat::IsWebAddress(address)) plat::OpenAddress(address);
    return true;
}

bool CWebShopPopup::PreTranslateMessage(plat::ui::Message& msg) {
    using plat::ui::Key;
    // Returning true swallows both keys before the dialog manager can turn them into OK or Cancel.
    // The empty OnCancel also stops a cancel that arrives another way.
    if (msg.kind == plat::ui::MsgKind::KeyDown && (msg.key == Key::Return || msg.key == Key::Escape)) return true;
    // The dialog manager's handling only: no screenshot or screen-mode key here.
    return plat::ui::Dialog::PreTranslateMessage(msg);
}

void CWebShopPopup::OnOK() {
    const LobbyContext& c = Context();
    switch (m_nKind) {
    case kParts:
        // The table is emptied before the request goes out, so the reply fills an empty table and
        // can't be wiped by a late clear. The other two kinds keep the same order.
        c.title.ClearOwnedParts();
        c.network.SendPartsListRequest(0);
        break;
    case kCar:
        c.title.ClearOwnedCars();
        c.network.SendToLobby(ToByte(LobbyRequest::CarListRequest), nullptr, 0, 0);
        break;
    case kEmoticon:
        c.title.ClearOwnedEmoticons();
        c.network.SendEmoticonListRequest(0);
        break;
    default: break;
    }
    PlayEffect("lobby_ok");
    EndDialog(plat::ui::IDOK);
}
