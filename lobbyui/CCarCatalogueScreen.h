#pragma once
// What the car shop (page 7) and the garage (page 5) share: a list of cars of
// the selected class, five to a page on the five car buttons beside the four
// class tabs, and the selected car turning in a preview with its three stat
// bars and the colours of its palette set. Each screen fills the list (the
// cars for sale, or the owned ones), places the shared controls where its
// own layout puts them, and adds what it sells; Escape does nothing on
// either.
//
// The list is a copy of the cars, padded with empty records to a whole page;
// the preview car is a copy of the selected one that wears the parts being
// tried.
//
// The colour swatches stay each screen's own: the shop shows five and the
// swatch chosen is the colour; the garage pages them four at a time and
// keeps the colour's index across its pages, the colour it buys for an owned
// car.
#include "engine/graphics/KPaletteSet.h"
#include "engine/info/KCarInfo.h"
#include "lobbyui/CBitmapDialog.h"
#include "lobbyui/controls/CRadioButton.h"
#include "lobbyui/controls/CSpritePreview.h"

#include <memory>
#include <vector>

class KSprite;

class CCarCatalogueScreen : public CBitmapDialog {
public:
    static constexpr int kCarsPerPage = 5;
    static constexpr int kClasses = 4;
    // Where a screen puts the shared parts: the car buttons, the class tabs,
    // the preview (its rectangle and the car's origin in it) and the stat
    // bars' frames.
    struct Places {
        const plat::Rect* carRects;    // [kCarsPerPage]
        const plat::Rect* classRects;  // [kClasses]
        plat::Rect preview;
        int originX, originY;
        const plat::Rect* barFrames;   // [3]
    };

    CCarCatalogueScreen(const LobbyContext& context, const DialogLayout& layout, unsigned idd, const Places& places);
    ~CCarCatalogueScreen() override;

    // The layout's background, then the base.
    bool Create(unsigned idd, plat::ui::Window* parent, int cx, int cy, int nCmdShow) override;
    bool PreTranslateMessage(plat::ui::Message& msg) override;

    int SelectedClass() const { return m_nClass; }
    int SelectedCar() const { return m_nCar; }
    int SelectedColour() const { return m_nColour; }
    int CarPage() const { return m_nCarPage; }
    const KCarInfo& PreviewCar() const { return m_previewCar; }
    const CSpritePreview& Preview() const { return m_preview; }
    const plat::Rect& Bar(int i) const { return m_rcBar[i]; }
    CRadioButton& CarButton(int i) { return m_btnCar[i]; }
    CRadioButton& ClassButton(int i) { return m_btnClass[i]; }

protected:
    // The car of the list at index i; null past the cars.
    const KCarInfo* CarAt(int i) const;
    KCarInfo* SelectedListCar();
    // A new list (the cars of the selected class), padded to a page, and its
    // page count; then the current page shown.
    void SetCars(std::vector<KCarInfo> cars);
    void ShowCarPage();
    // A page button of the car list: the step and its effect.
    void StepCarPage(int step);
    // The tab of a class selected, the list back at its first page.
    void SelectClassTab(int classIndex);
    // The car of button slot of the page (-1: the page's first car, even the
    // one selected) becomes the selection: its sprite in the preview, recoloured
    // with palette 0 or, for ownColour, with the car's own colour; its button
    // selected; its bars. False, with nothing changed, for the button of the
    // car already selected.
    bool SelectListCar(int slot, bool ownColour);
    void UpdateStatBars();
    // The selected car's palette set and its colour count; false, with the
    // colours left as they were, when the set cannot be read.
    bool LoadPalettes();
    void DeleteCarSprite();
    // The car buttons on the strip "btn_carlist.bmp" and the shops' class
    // tabs, at the screen's places (OnInitDialog).
    void SetupCarList();
    // One turn step of the preview (OnTick), while a car sprite is loaded.
    void TurnPreview();

    CRadioButton m_btnCar[kCarsPerPage];
    CRadioButton m_btnClass[kClasses];
    std::unique_ptr<KSprite> m_carSprite;
    CSpritePreview m_preview;
    KCarInfo m_previewCar;
    KPaletteSet m_palettes;
    plat::Rect m_rcBar[3];
    int m_nClass = 0;
    int m_nCar = -1;
    int m_nColour = -1;
    int m_nColourPage = 0, m_nColourCount = 0, m_nColourPageCount = 0;
    int m_nCarPage = 0, m_nCarCount = 0, m_nCarPageCount = 0;
    std::vector<KCarInfo> m_cars;

private:
    const DialogLayout& layout_;
    Places places_;
};
