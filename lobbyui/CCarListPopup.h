#pragma once
// Popup 3: the owned cars, one class at a time (a tab for each class the
// player owns), with the highlighted car turning in a preview with its parts
// and three lines of its performance. Opened from the channel list and the
// game room. OK on the channel list makes the car the current car at once
// (the channel screen's SelectCar; the server learns it with the next
// channel join); OK in the game room asks the lobby server for it
// (SelectCarRequest). While shown it is the frame's overlay, so it gets the
// interface tick.
//
// Each row keeps the index of its owned car as item data: two owned cars of
// one name stay two cars, and OK acts on the car the player highlighted.
#include "lobbyui/CBitmapDialog.h"
#include "lobbyui/controls/CHoverButton.h"
#include "lobbyui/controls/CRadioButton.h"
#include "lobbyui/controls/CSortListCtrl.h"
#include "lobbyui/controls/CSpritePreview.h"

#include <memory>

class KSprite;
struct KCarInfo;

class CCarListPopup : public CBitmapDialog {
public:
    static constexpr unsigned kIdd = 219;
    // The background, control table, buttons and painted areas (DialogLayout.h).
    static const DialogLayout& Layout();
    enum ControlId : int { kOk = 1, kCancel = 2, kCarList = 1086, kTabC = 1037, kTabB, kTabA, kTabS };
    static constexpr int kTabIds[4] = {kTabC, kTabB, kTabA, kTabS};

    explicit CCarListPopup(const LobbyContext& context);
    ~CCarListPopup() override;

    bool Create(unsigned idd, plat::ui::Window* parent, int cx, int cy, int nCmdShow) override;
    void OnTick() override;

    int SelectedClass() const { return m_nClass; }
    int HighlightedRow() const { return m_nHighlighted; }
    // The owned car shown, null for none.
    const KCarInfo* PreviewedCar() const { return m_pCar; }
    const CSpritePreview& Preview() const { return m_preview; }
    CSortListCtrl& List() { return m_list; }
    CRadioButton& Tab(int k) { return m_tab[k]; }

    void DoDataExchange(plat::ui::DataExchange& dx) override;
    bool OnInitDialog() override;
    void OnPaint(plat::ui::PaintDC& dc) override;
    void OnShowWindow(bool show) override;
    bool OnCommand(int id, plat::ui::Cmd code) override;
    intptr_t OnNotify(plat::ui::NotifyInfo& info) override;
    void OnOK() override;
    void OnCancel() override;
    void OnDestroy() override;

private:
    void SetupList();
    void ClearList();
    void FillList();
    void SelectClass(int k);
    void OnTab(int k);
    // Previews the owned car of that index; another index keeps the car
    // previewed so far (its sprite is loaded again).
    void PreviewCar(int ownedIndex);
    void Show();
    void Hide();
    int OwnedIndexOfRow(int row) const;

    CSortListCtrl m_list;
    CRadioButton m_tab[4];
    CHoverButton m_btnOk, m_btnCancel;
    CSpritePreview m_preview;
    std::unique_ptr<KSprite> m_sprite;
    const KCarInfo* m_pCar = nullptr;
    int m_nHighlighted = -1;
    int m_nClass = 0;
};
