#pragma once
// The client's own message box in the lobby skin. The frame owns one
// modeless instance for notices, refusals and connection losses;
// confirmations run a copy on the stack modally and read IDOK or IDCANCEL.
// Its kind (MessageBoxKind) decides the buttons and what OK does:
//   Ok; OkCancel; Notice, a notice a page switch does not hide;
//   Closes, OK closes the client (Esc too: such a box means the client cannot
//     go on, so it has no way out but the close).
#include "client/frame/CFrameDialog.h"
#include "lobbyui/CBitmapDialog.h"
#include "lobbyui/controls/CHoverButton.h"

class CMessageBox : public CBitmapDialog, public CFrameMessageBox {
public:
    static constexpr unsigned kIdd = 212;
    // The background, control table, buttons and painted areas (DialogLayout.h).
    static const DialogLayout& Layout();
    static constexpr int kWidth = 360;
    static constexpr int kHeight = 160;
    static constexpr std::size_t kTextBytes = 128;
    static const plat::Rect kLeftRect, kMiddleRect, kRightRect;

    explicit CMessageBox(const LobbyContext& context);

    bool Create(unsigned idd, plat::ui::Window* parent, int cx, int cy, int nCmdShow) override;
    void OnTick() override {}
    CFrameMessageBox* AsMessageBox() override { return this; }

    // For the shown (modeless) box: every kind but OkCancel shows OK alone,
    // in the middle. The text is cut to 127 bytes on a character boundary.
    void SetMessage(const char* text, MessageBoxKind kind, unsigned format) override;
    bool RunModalCopy(const char* text, MessageBoxKind kind, unsigned format) override;
    // For a box about to run modally: OnInitDialog lays the buttons out.
    void SetText(const char* text, MessageBoxKind kind, unsigned format);
    void Reset();
    int DoModal();
    // A box on the stack with the skin ("bg_msgbox.bmp" of the title
    // directory) run modally with the text, kind and DrawText format; true
    // when it ended with OK.
    static bool Ask(const LobbyContext& context, const char* text, MessageBoxKind kind, unsigned format);

    MessageBoxKind GetKind() const override { return m_nKind; }
    unsigned GetFormat() const { return m_nFormat; }
    const char* GetText() const { return m_szText; }
    CHoverButton& OkButton() { return m_btnOk; }
    CHoverButton& CancelButton() { return m_btnCancel; }

    // Headless runs answer each box from the scripted answers (PDROME_ANSWERS)
    // once it shows, since nobody is there to press a button.
    static void SetAutoAnswer(bool on);

    void DoDataExchange(plat::ui::DataExchange& dx) override;
    bool OnInitDialog() override;
    void OnPaint(plat::ui::PaintDC& dc) override;
    void OnShowWindow(bool show) override;
    void OnOK() override;
    void OnCancel() override;
    bool PreTranslateMessage(plat::ui::Message& msg) override;

private:
    void StoreText(const char* text);

    CHoverButton m_btnOk;
    CHoverButton m_btnCancel;
    char m_szText[kTextBytes];
    MessageBoxKind m_nKind = MessageBoxKind::None;
    unsigned m_nFormat = 1;
    plat::Rect m_rcLeft, m_rcMiddle, m_rcRight;
};
