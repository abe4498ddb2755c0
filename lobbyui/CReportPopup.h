#pragma once
// The report popup ("112"): the player reports another player to the
// operators with the reported id, a reason and a check box; the newest chat
// of the page shown (the lobby's, the game room's or the item shop's) goes
// with it as evidence. Refusals stay open with a notice in the frame's box:
// a reason under 7 bytes (PANEL_ERR_NOTE_LENGTH), an id under 4 bytes or no
// chat to send (PANEL_112_WRONG_TYPE). Otherwise a confirmation (OK and
// Cancel) sends ReportUserRequest on OK and counts the report; either way
// the popup closes. The frame creates it once; the screens' report buttons
// open it through OpenReportPopup (LobbyPopupViews.h), which refuses after
// three reports.
#include "lobbyui/CBitmapDialog.h"
#include "lobbyui/LobbyPopupViews.h"
#include "lobbyui/controls/CHoverButton.h"
#include "platform/ui/Button.h"
#include "platform/ui/Edit.h"

#include <string>
#include <string_view>

class CReportPopup : public CBitmapDialog, public IReportPopup {
public:
    static constexpr unsigned kIdd = 217;
    // The background, control table, buttons and painted areas (DialogLayout.h).
    static const DialogLayout& Layout();
    enum ControlId : int { kIdEdit = 1003, kReasonEdit = 1004, kCheck = 1079 };
    static constexpr std::size_t kIdChars = 20;
    static constexpr std::size_t kReasonChars = 60;
    static constexpr std::size_t kReasonMinimum = 7;
    static constexpr std::size_t kIdMinimum = 4;
    static constexpr std::size_t kEvidenceBytes = 896;
    static constexpr u32 kEditBack = 0x00657A;   // RGB(0, 101, 122)
    static constexpr u32 kCheckBack = 0x4AD7D6;  // RGB(74, 215, 214)

    explicit CReportPopup(const LobbyContext& context);

    bool Create(unsigned idd, plat::ui::Window* parent, int cx, int cy, int nCmdShow) override;
    void OnTick() override {}

    // IReportPopup: the reports sent since start-up; the player a screen
    // names goes into the id edit.
    int ReportCount() const override { return m_nReportCount; }
    void SetReportTarget(const char* name) override;
    void Reset();

    // The evidence sent from a chat text: its newest 896 bytes at most (cut
    // at a character boundary), each CR LF two blanks, each ' a blank.
    static std::string Evidence(std::string_view chat);

    plat::ui::Edit& IdEdit() { return m_editId; }
    plat::ui::Edit& ReasonEdit() { return m_editReason; }
    plat::ui::Button& CheckBox() { return m_check; }

    void DoDataExchange(plat::ui::DataExchange& dx) override;
    bool OnInitDialog() override;
    void OnShowWindow(bool show) override;
    // The popup's focus goes on to the edit that wants the next text.
    void OnSetFocus(plat::ui::Window* old) override;
    bool OnCtlColor(plat::ui::PaintDC& dc, plat::ui::Window& control, plat::ui::CtlType type,
                    plat::ui::CtlColors& colors) override;
    void OnLButtonDown(unsigned mods, plat::Point pt) override;
    void OnOK() override;
    void OnCancel() override;

private:
    // The whole text of the chat output of the page shown, "" on a page
    // without one.
    std::string ChatOfPageShown() const;
    // The reason edit when the id is given, else the id edit.
    plat::ui::Edit& EditToFill() { return m_editId.GetWindowTextLength() > 0 ? m_editReason : m_editId; }
    void Close();

    plat::ui::Edit m_editId;
    plat::ui::Edit m_editReason;
    plat::ui::Button m_check{plat::ui::ButtonType::CheckBox};
    CHoverButton m_btnOk;
    CHoverButton m_btnCancel;
    int m_nCheck = 0;
    int m_nReportCount = 0;
};
