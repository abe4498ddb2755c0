#pragma once
// Page 1: where a new player, whose car list from the lobby server is empty,
// picks a starter car (the cars of ids 0 to 4) and one of five colours. The
// chosen car turns in a preview with its name, description and three stat
// bars; confirming asks once more and sends ChooseFirstCarRequest with the
// screen disabled. The answer (the title manager's first-car handler) reads
// the choice through IFirstCarView and restarts the login chain, which leads
// to the channel list; a refusal makes the screen usable again.
//
// A starter car without a record in the car information has no button and
// cannot be chosen.
#include "client/title/LobbyViews.h"
#include "lobbyui/CBitmapDialog.h"
#include "lobbyui/controls/CColorButton.h"
#include "lobbyui/controls/CHoverButton.h"
#include "lobbyui/controls/CRadioButton.h"
#include "lobbyui/controls/CSpritePreview.h"

#include <array>
#include <memory>

class KSprite;
struct KCarInfo;

class CFirstCarScreen : public CBitmapDialog, public IFirstCarView {
public:
    static constexpr unsigned kIdd = 160;
    // The background, control table, buttons and painted areas (DialogLayout.h).
    static const DialogLayout& Layout();
    static constexpr int kCars = 5;
    enum ControlId : int {
        kConfirm = 1038,
        kCar0 = 1031, kCar1 = 1032, kCar2 = 1039, kCar3 = 1040, kCar4 = 1041,
        kSwatch0 = 1033, kSwatch1 = 1043, kSwatch2 = 1044, kSwatch3 = 1045, kSwatch4 = 1046,
    };
    static constexpr int kCarIds[kCars] = {kCar0, kCar1, kCar2, kCar3, kCar4};
    static constexpr int kSwatchIds[kCars] = {kSwatch0, kSwatch1, kSwatch2, kSwatch3, kSwatch4};

    explicit CFirstCarScreen(const LobbyContext& context);
    ~CFirstCarScreen() override;

    bool Create(unsigned idd, plat::ui::Window* parent, int cx, int cy, int nCmdShow) override;
    void EnterPage(Page) override { Enter(); }
    void Enter();
    void OnTick() override;

    // The selected index when it is 1 to 4, otherwise 0 (the car ids are the
    // indexes).
    int GetSelectedCar() const;
    int Selection() const { return m_nSelected; }
    int Colour() const { return m_nColour; }
    const plat::Rect& StatBar(int bar) const { return m_rcBar[bar]; }
    CRadioButton& CarButton(int i) { return m_btnCar[i]; }
    CColorButton& Swatch(int i) { return m_swatch[i]; }
    const CSpritePreview& Preview() const { return m_preview; }

    // IFirstCarView.
    int SelectedCar() override { return GetSelectedCar(); }
    int SelectedColour() override { return m_nColour; }
    void Enable() override { EnableWindow(true); }

    void DoDataExchange(plat::ui::DataExchange& dx) override;
    bool OnInitDialog() override;
    void OnPaint(plat::ui::PaintDC& dc) override;
    bool OnCommand(int id, plat::ui::Cmd code) override;
    void OnDestroy() override;

private:
    void SelectCar(int i);
    void RefreshSwatchColours();
    void SelectColour(int i);
    void UpdateStatBars();
    void OnConfirm();
    void FreePacks();

    CHoverButton m_btnConfirm;
    CRadioButton m_btnCar[kCars];
    CColorButton m_swatch[kCars];
    std::array<const KCarInfo*, kCars> m_cars{};
    std::array<std::unique_ptr<KSprite>, kCars> m_smallPacks;
    std::unique_ptr<KSprite> m_previewPack;
    CSpritePreview m_preview;
    bool m_bBusy = false;
    int m_nSelected = -1;
    int m_nColour = 0;
    plat::Rect m_rcBar[3];
};
