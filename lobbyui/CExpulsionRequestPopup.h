#pragma once
// Proposes the expulsion of the player chosen in the profile popup, with a
// reason (the first 59 bytes are sent). In observer mode the expulsion goes
// by the player's number alone. Enter is OK; Esc cancels.
#include "lobbyui/CPopupDialog.h"
#include "lobbyui/controls/CHoverButton.h"
#include "platform/ui/Edit.h"

class CExpulsionRequestPopup : public CPopupDialog {
public:
    static constexpr unsigned kIdd = 166;
    // The background, control table, buttons and painted areas (DialogLayout.h).
    static const DialogLayout& Layout();
    enum ControlId : int { kOk = 1, kCancel = 2, kReason = 1004 };
    static constexpr std::size_t kReasonBytes = 59;

    explicit CExpulsionRequestPopup(const LobbyContext& context);

    void SetTarget(const char* name, u8 playerNumber);
    const char* Target() const { return m_szTarget; }
    plat::ui::Edit& ReasonEdit() { return m_editReason; }

    void DoDataExchange(plat::ui::DataExchange& dx) override;
    bool OnInitDialog() override;
    void OnPaint(plat::ui::PaintDC& dc) override;
    bool PreTranslateMessage(plat::ui::Message& msg) override;
    void OnShowWindow(bool show) override;
    void OnOK() override;
    void OnCancel() override;

private:
    void Reset();

    CHoverButton m_btnOk, m_btnCancel;
    plat::ui::Edit m_editReason;
    char m_szTarget[21] = {};
    u8 m_nTarget = 0;
};
