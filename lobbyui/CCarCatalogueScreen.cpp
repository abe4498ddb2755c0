/*
 * Keeps the state behind a paged car list and the preview of its selected car. A screen picks a
 * class with SelectClassTab, hands over that class's cars with SetCars, then calls SelectListCar,
 * which loads the sprite and updates buttons and bars. List positions are absolute, page times
 * kCarsPerPage plus button slot, and are checked against m_nCarCount, because m_cars may also hold
 * padding.
 */
#include "lobbyui/CCarCatalogueScreen.h"

#include "client/title/CTitleManager.h"
#include "engine/graphics/KSprite.h"
#include "engine/resources/KResourceManager.h"
#include "lobbyui/CarScreens.h"

#include <algorithm>
#include <utility>

using namespace carscreens;

// The layout is kept by reference and the rectangle tables in places by pointer, so both must
// outlive the screen.
CCarCatalogueScreen::CCarCatalogueScreen(const LobbyContext& context, const DialogLayout& layout, unsigned idd,
                                         const Places& places)
    : CBitmapDialog(context, layout.controls, idd), layout_(layout), places_(places) {
    for (int i = 0; i < 3; ++i) m_rcBar[i] = places.barFrames[i];
}

CCarCatalogueScreen::~CCarCatalogueScreen() = default;

bool CCarCatalogueScreen::Create(unsigned idd, plat::ui::Window* parent, int cx, int cy, int nCmdShow) {
    SetBackgroundPath(TitlePath(layout_.background));
    return CBitmapDialog::Create(idd, parent, cx, cy, nCmdShow);
}

bool CCarCatalogueScreen::PreTranslateMessage(plat::ui::Message& msg) {
    if (msg.kind == plat::ui::MsgKind::KeyDown && msg.key == plat::ui::Key::Escape) return true;
    return CBitmapDialog::PreTranslateMessage(msg);
}

const KCarInfo* CCarCatalogueScreen::CarAt(int i) const {
    return i >= 0 && i < m_nCarCount ? &m_cars[static_cast<std::size_t>(i)] : nullptr;
}

KCarInfo* CCarCatalogueScreen::SelectedListCar() {
    return m_nCar >= 0 && m_nCar < m_nCarCount ? &m_cars[static_cast<std::size_t>(m_nCar)] : nullptr;
}

void CCarCatalogueScreen::SetCars(std::vector<KCarInfo> cars) {
    m_cars = std::move(cars);
    // Counted before the padding: 3 cars give a count of 3 and 5 records, while 7 cars stay 7
    // records. The page count rounds up: 7 cars make (7 + 4) / 5 = 2 pages, none make 0.
    m_nCarCount = static_cast<int>(m_cars.size());
    m_cars.resize(std::max<std::size_t>(m_cars.size(), kCarsPerPage));
    m_nCarPageCount = (m_nCarCount + kCarsPerPage - 1) / kCarsPerPage;
    ShowCarPage();
}

void CCarCatalogueScreen::ShowCarPage() {
    carscreens::ShowCarPage(*this, m_btnCar, m_cars.data(), m_nCarCount, m_nCarPage, m_nCar);
}

void CCarCatalogueScreen::StepCarPage(int step) {
    PlayEffect(StepPage(m_nCarPage, m_nCarPageCount, step));
    ShowCarPage();
}

void CCarCatalogueScreen::SelectClassTab(int classIndex) {
    m_nClass = classIndex;
    m_nCarPage = 0;
    SelectOnly(m_btnClass, kClasses, classIndex);
}

bool CCarCatalogueScreen::SelectListCar(int slot, bool ownColour) {
    // On page 2, slot 3 is car 13 and slot -1 is car 10. An index past the cars clears the
    // selection and still returns true.
    const int index = m_nCarPage * kCarsPerPage + (slot < 0 ? 0 : slot);
    if (slot != -1 && index == m_nCar) return false;
    m_nColourPage = 0;
    m_nCar = CarAt(index) ? index : -1;
    DeleteCarSprite();
    if (const KCarInfo* car = SelectedListCar()) {
        // A fresh copy, so parts tried on the previous car are gone.
        m_previewCar = *car;
        m_carSprite.reset(LoadCarSprite(Context().resources, car->spriteFile, ownColour ? ColourOf(*car) : 0));
        m_preview.Setup(m_carSprite.get(), &places_.preview, places_.originX, places_.originY);
    }
    SelectOnly(m_btnCar, kCarsPerPage, m_nCar >= 0 ? index - m_nCarPage * kCarsPerPage : -1);
    UpdateStatBars();
    return true;
}

void CCarCatalogueScreen::UpdateStatBars() {
    if (const KCarInfo* car = SelectedListCar()) StatBars(*car, places_.barFrames, m_rcBar);
}

// A car sprite must be loaded, since its base name picks the palette set.
bool CCarCatalogueScreen::LoadPalettes() {
    if (!LoadPaletteSet(Context().resources, m_carSprite->BaseName(), m_palettes)) return false;
    m_nColourCount = carscreens::ColourCount(m_palettes);
    return true;
}

void CCarCatalogueScreen::DeleteCarSprite() {
    // The preview holds a bare pointer to the sprite, so it has to let go before the sprite is
    // deleted.
    m_preview.Setup(nullptr, &places_.preview, places_.originX, places_.originY);
    m_carSprite.reset();
}

void CCarCatalogueScreen::SetupCarList() {
    SetupClassTabs(*this, m_btnClass, places_.classRects, true);
    const std::string carStrip = TitlePath("btn_carlist.bmp");
    for (int i = 0; i < kCarsPerPage; ++i) SetupRadioButton(&m_btnCar[i], &places_.carRects[i], carStrip.c_str(), "");
}

void CCarCatalogueScreen::TurnPreview() {
    // The qualified name reaches the free function; the bare name would find this method again.
    if (m_carSprite && m_carSprite->BaseName()[0]) carscreens::TurnPreview(*this, m_preview, m_previewCar);
}
