#pragma once
// The help popup: the help picture with an OK button. A press anywhere on
// the picture drags the popup; Enter and Esc close it as OK does.
#include "lobbyui/CBitmapDialog.h"
#include "lobbyui/controls/CHoverButton.h"

class CHelpPopup : public CBitmapDialog {
public:
    static constexpr unsigned kIdd = 163;
    // The background, control table, buttons and painted areas (DialogLayout.h).
    static const DialogLayout& Layout();
    static constexpr int kWidth = 372;
    static constexpr int kHeight = 290;

    explicit CHelpPopup(const LobbyContext& context);

    bool Create(unsigned idd, plat::ui::Window* parent, int cx, int cy, int nCmdShow) override;
    void OnTick() override {}

    void DoDataExchange(plat::ui::DataExchange& dx) override;
    bool OnInitDialog() override;
    void OnLButtonDown(unsigned mods, plat::Point pt) override;
    bool PreTranslateMessage(plat::ui::Message& msg) override;
    void OnOK() override;

private:
    CHoverButton m_btnOk;
};
