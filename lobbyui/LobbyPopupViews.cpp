/*
 * Opens the report popup or, once the limit is reached, explains the refusal in a message box.
 */
#include "lobbyui/LobbyPopupViews.h"

#include "client/frame/CMainFrame.h"
#include "client/services/LobbyContext.h"

namespace {
constexpr int kReportLimit = 3;
}  // namespace

void OpenReportPopup(const LobbyContext& context, const char* target) {
    CMainFrame& frame = context.frame;
    CFrameDialog* popup = frame.GetPopup(Popup::Report);
    auto* report = dynamic_cast<IReportPopup*>(popup);
    // One test covers both an empty slot and another class, as dynamic_cast of null gives null.
    if (!report) return;
    if (report->ReportCount() < kReportLimit) {
        // Leaving before the target is set keeps an open report about its player.
        if (popup->m_bShown) return;
        if (target) report->SetReportTarget(target);
        popup->CenterWindow();
        popup->ShowWindow(true);
        popup->SetFocus();
    } else if (!frame.IsMessageBoxShown()) {
        frame.ShowMessageBox(frame.GetString("PANEL_112_NOT_NOTIFY").c_str(), MessageBoxKind::Ok);
        frame.PlayEffect("lobby_ok");
    }
}
