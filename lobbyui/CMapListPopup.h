#pragma once
// The master's list of the tracks of the room's game mode, by name and
// difficulty, rebuilt at every showing. Confirming a row (OK, or a double
// click) asks for that track, or for a race track drawn at random when the
// row is the random entry (id 0); a row stands for its table entry, so two
// tracks of one name each keep their own request. OK without a row only
// closes.
#include "client/title/LobbyViews.h"
#include "lobbyui/CPopupDialog.h"
#include "lobbyui/controls/CHoverButton.h"
#include "lobbyui/controls/CSortListCtrl.h"

class CMapListPopup : public CPopupDialog, public IMapListView {
public:
    static constexpr unsigned kIdd = 218;
    // The background, control table, buttons and painted areas (DialogLayout.h).
    static const DialogLayout& Layout();
    enum ControlId : int { kOk = 1, kCancel = 2, kList = 1085 };

    explicit CMapListPopup(const LobbyContext& context);

    // IMapListView: the room's mode changed.
    void Hide() override { Close(); }

    CSortListCtrl& List() { return m_list; }
    int SelectedRow() const { return m_nSelected; }

    void DoDataExchange(plat::ui::DataExchange& dx) override;
    bool OnInitDialog() override;
    void OnPaint(plat::ui::PaintDC& dc) override;
    void OnShowWindow(bool show) override;
    intptr_t OnNotify(plat::ui::NotifyInfo& info) override;
    void OnOK() override;

private:
    CSortListCtrl m_list;
    CHoverButton m_btnOk, m_btnCancel;
    int m_nSelected = -1;
};
