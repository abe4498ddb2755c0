#pragma once
// Page 7: the shop of the cars the player does not own yet, class by class
// (C, B, A, S), five to a page. The selected car turns in a preview with its
// name, description, price, three stat bars, the colours it comes in and a
// strip of its parts that can be tried on the preview (nothing is bought
// with them). Buying checks the level the class asks, the money and the
// number of cars, asks once more and sends BuyCarRequest with the screen
// disabled until the answer (the title manager's BuyCarResult enables it and
// enters it again); a car sold for real money opens the web shop instead.
//
// The catalogue, its paging and the preview are the car screens' shared
// part (CCarCatalogueScreen.h): the catalogue is a copy of the car
// information's cars of the class that can be bought, in the information's
// order.
#include "client/title/LobbyViews.h"
#include "lobbyui/CCarCatalogueScreen.h"
#include "lobbyui/controls/CCarButton.h"
#include "lobbyui/controls/CColorButton.h"
#include "lobbyui/controls/CHoverButton.h"

#include <vector>

class CCarShopScreen : public CCarCatalogueScreen, public ICarShopView {
public:
    static constexpr unsigned kIdd = 210;
    // The background, control table, buttons and painted areas (DialogLayout.h).
    static const DialogLayout& Layout();
    enum ControlId : int {
        kPart0 = 1062, kPart1 = 1063, kPart2 = 1064,
        kCar0 = 1031, kCar1 = 1032, kCar2 = 1034, kCar3 = 1035, kCar4 = 1036,
        kClassC = 1037, kClassB = 1038, kClassA = 1039, kClassS = 1040,
        kExit = 1058, kBuy = 1024, kPrevCarPage = 1018, kNextCarPage = 1019, kPrevPartsPage = 1067,
        kNextPartsPage = 1068,
        kSwatch0 = 1033, kSwatch1 = 1043, kSwatch2 = 1044, kSwatch3 = 1045, kSwatch4 = 1046,
    };
    static constexpr int kPartIds[3] = {kPart0, kPart1, kPart2};
    static constexpr int kCarIds[5] = {kCar0, kCar1, kCar2, kCar3, kCar4};
    static constexpr int kClassIds[4] = {kClassC, kClassB, kClassA, kClassS};
    static constexpr int kSwatchIds[5] = {kSwatch0, kSwatch1, kSwatch2, kSwatch3, kSwatch4};
    // The level each class asks (C, B, A, S).
    static constexpr int kClassLevels[4] = {0, 4, 10, 16};

    explicit CCarShopScreen(const LobbyContext& context);
    ~CCarShopScreen() override;

    void EnterPage(Page) override { Enter(true); }
    void OnTick() override;

    // ICarShopView.
    void Enter(bool reset) override;
    void Enable() override { EnableWindow(true); }

    int PartsPage() const { return m_nPartsPage; }
    int CatalogueCount() const { return m_nCarCount; }
    int ColourCount() const { return m_nColourCount; }
    int PartsCount() const { return m_nPartsCount; }
    const KCarInfo* Catalogue(int i) const { return CarAt(i); }
    const KPartInfo* PartOfList(int i) const;
    CCarButton& PartButton(int i) { return m_btnPart[i]; }
    CColorButton& Swatch(int i) { return m_swatch[i]; }

    void DoDataExchange(plat::ui::DataExchange& dx) override;
    bool OnInitDialog() override;
    void OnPaint(plat::ui::PaintDC& dc) override;
    bool OnCommand(int id, plat::ui::Cmd code) override;
    void OnDestroy() override;

private:
    void SelectClass(int classIndex);
    void BuildCatalogue();
    void SelectCar(int slot);
    void LoadColours();
    void ShowColourPage();
    void SelectColour(int index);
    void LoadPartsStrip();
    void ShowPartsPage();
    void TogglePreviewPart(int slot);
    void OnBuy();
    // A refusal in the frame's box (unless it shows already).
    void Refuse(const char* key);
    void RepaintCarAreas();

    CCarButton m_btnPart[3];
    CHoverButton m_btnExit, m_btnBuy, m_btnPrevCarPage, m_btnNextCarPage, m_btnPrevPartsPage, m_btnNextPartsPage;
    CColorButton m_swatch[5];
    int m_nPart = -1;
    int m_nPartsPage = 0, m_nPartsCount = 0, m_nPartsPageCount = 0;
    std::vector<KPartInfo> m_parts;
};
