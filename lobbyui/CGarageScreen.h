#pragma once
// Page 5: the cars the player owns, class by class, five to a page. The
// selected car turns in a preview with its equipped parts, its name and three
// stat bars, and the garage offers a new colour for it (four swatches to a
// page; ChangeColorRequest), parts for it that the player does not own yet
// (four shop slots to a page, tried on the preview; BuyPartRequest), and the
// rows of the parts it owns (seven to a page), whose clicks equip and
// release parts (EquipPartsRequest). The garage refuses nothing: the
// server's answers decide, and the title manager refreshes the screen
// through IGarageView. Leaving makes the selected car the current car, which
// the next JoinChannelRequest carries.
//
// The class cars, their paging and the preview are the car screens' shared
// part (CCarCatalogueScreen.h): the class cars are copies of the owned cars
// of the selected class; the parts rows point into them, so every refill of
// them resets the rows first.
#include "client/title/LobbyViews.h"
#include "lobbyui/CCarCatalogueScreen.h"
#include "lobbyui/controls/CColorButton.h"
#include "lobbyui/controls/CHoverButton.h"
#include "lobbyui/controls/CPartsButton.h"

#include <vector>

class CGarageScreen : public CCarCatalogueScreen, public IGarageView {
public:
    static constexpr unsigned kIdd = 211;
    // The background, control table, buttons and painted areas (DialogLayout.h).
    static const DialogLayout& Layout();
    enum ControlId : int {
        kCar0 = 1031, kCar1 = 1032, kCar2 = 1034, kCar3 = 1035, kCar4 = 1036,
        kClassC = 1037, kClassB = 1038, kClassA = 1039, kClassS = 1040,
        kShop0 = 1062, kShop1 = 1063, kShop2 = 1064, kShop3 = 1065,
        kExit = 1058, kPrevCarPage = 1069, kNextCarPage = 1070, kPrevPartsPage = 1109, kNextPartsPage = 1110,
        kPrevShopPage = 1067, kNextShopPage = 1068, kPrevColourPage = 1061, kNextColourPage = 1060, kBuy = 1066,
        kSwatch0 = 1033, kSwatch1 = 1043, kSwatch2 = 1044, kSwatch3 = 1045,
        kRow0 = 1041, kRow1 = 1042, kRow2 = 1047, kRow3 = 1048, kRow4 = 1049, kRow5 = 1054, kRow6 = 1055,
    };
    static constexpr int kCarIds[5] = {kCar0, kCar1, kCar2, kCar3, kCar4};
    static constexpr int kClassIds[4] = {kClassC, kClassB, kClassA, kClassS};
    static constexpr int kShopIds[4] = {kShop0, kShop1, kShop2, kShop3};
    static constexpr int kSwatchIds[4] = {kSwatch0, kSwatch1, kSwatch2, kSwatch3};
    static constexpr int kRowIds[7] = {kRow0, kRow1, kRow2, kRow3, kRow4, kRow5, kRow6};

    explicit CGarageScreen(const LobbyContext& context);
    ~CGarageScreen() override;

    void EnterPage(Page) override { Enter(true); }
    void OnTick() override;

    // IGarageView.
    void Enter(bool reset) override;
    void FilterCarsByClass() override;
    void RefreshPartsList() override;

    int SelectedShopPart() const { return m_nShopPart; }
    int ColourPage() const { return m_nColourPage; }
    int ShopPage() const { return m_nShopPage; }
    int PartsPage() const { return m_nPartsPage; }
    int ClassCarCount() const { return m_nCarCount; }
    int ShopCount() const { return m_nShopCount; }
    int OwnedPartsCount() const { return m_nOwnedPartsCount; }
    const KCarInfo* ClassCar(int i) const { return CarAt(i); }
    const KPartInfo* ShopPart(int i) const;
    CRadioButton& ShopButton(int i) { return m_btnShop[i]; }
    CColorButton& Swatch(int i) { return m_swatch[i]; }
    CPartsButton& PartsRow(int i) { return m_rowParts[i]; }

    void DoDataExchange(plat::ui::DataExchange& dx) override;
    bool OnInitDialog() override;
    void OnPaint(plat::ui::PaintDC& dc) override;
    bool OnCommand(int id, plat::ui::Cmd code) override;
    void OnDestroy() override;

private:
    void SelectClass(int classIndex);
    void SelectCar(int slot);
    void LoadColours();
    void ShowColourPage();
    void SelectColour(int slot);
    void LoadShopParts();
    void ShowShopPage();
    void SelectShopPart(int slot);
    void ShowPartsPage();
    void OnBuy();
    void OnExit();
    void ResetPartsRows();
    // The car's own colour on the preview again.
    void ShowOwnColour();
    void RepaintTexts();

    CRadioButton m_btnShop[4];
    CHoverButton m_btnExit, m_btnPrevCarPage, m_btnNextCarPage, m_btnPrevPartsPage, m_btnNextPartsPage,
        m_btnPrevShopPage, m_btnNextShopPage, m_btnPrevColourPage, m_btnNextColourPage, m_btnBuy;
    CColorButton m_swatch[4];
    CPartsButton m_rowParts[7];
    int m_nShopPart = -1;
    std::vector<KPartInfo> m_shopParts;
    int m_nShopPage = 0, m_nShopCount = 0, m_nShopPageCount = 0;
    int m_nPartsPage = 0, m_nOwnedPartsCount = 0, m_nPartsPageCount = 0;
};
