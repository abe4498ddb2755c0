/*
 * Runs the car shop page, from the static layout tables through the selection of class, car,
 * colour and parts to the purchase request. A change of class fills the catalogue, a selected car
 * brings its colours, and the parts strip is built last from m_previewCar. These steps hand their
 * results on through members, so code that changes the class keeps the order SelectClass,
 * BuildCatalogue, SelectCar, LoadPartsStrip. Parts are tried on m_previewCar alone, and the
 * purchase request carries just the car id and the colour.
 */
#include "lobbyui/CCarShopScreen.h"

#include "client/frame/CMainFrame.h"
#include "client/net/CNetworkDevice.h"
#include "client/title/CTitleManager.h"
#include "engine/graphics/KSprite.h"
#include "engine/info/KInfoDatabase.h"
#include "engine/resources/KResourceManager.h"
#include "lobbyui/CMessageBox.h"
#include "lobbyui/CWebShopPopup.h"
#include "lobbyui/CarScreens.h"
#include "platform/Text.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Paint.h"

#include <algorithm>
#include <cstdio>

using plat::Rect;
using plat::ui::ControlKind;
using plat::ui::ControlRow;
using namespace carscreens;

namespace {

using C = CCarShopScreen;

constexpr Rect kPartRects[3] = {{270, 375, 347, 452}, {351, 375, 428, 452}, {432, 375, 505, 452}};
constexpr Rect kCarRects[5] = {{77, 65, 195, 98}, {77, 102, 195, 135}, {77, 139, 195, 172}, {77, 176, 195, 209},
                               {77, 213, 195, 246}};
// The order is that of kClassIds and of the class index: entry 0 is class C and entry 3 is class
// S.
constexpr Rect kClassRects[4] = {{14, 65, 66, 90}, {14, 95, 66, 120}, {14, 125, 66, 150}, {14, 155, 66, 180}};
constexpr Rect kSwatchRects[5] = {Rect::FromSize(19, 276, 36, 33), Rect::FromSize(59, 276, 36, 33),
                                  Rect::FromSize(99, 276, 36, 33), Rect::FromSize(139, 276, 36, 33),
                                  Rect::FromSize(179, 276, 36, 33)};

constexpr HoverButtonRow kButtons[] = {
    {C::kPrevCarPage, Rect::FromSize(205, 92, 22, 22), "btn_up.bmp", nullptr},
    {C::kNextCarPage, Rect::FromSize(205, 159, 22, 22), "btn_down.bmp", nullptr},
    {C::kPrevPartsPage, Rect::FromSize(235, 402, 22, 22), "btn_left.bmp", nullptr},
    {C::kNextPartsPage, Rect::FromSize(523, 402, 22, 22), "btn_right.bmp", nullptr},
    {C::kBuy, Rect::FromSize(448, 253, 90, 40), "btn_g_buycar.bmp", "PD_BUY"},
    {C::kExit, Rect::FromSize(566, 422, 65, 49), "btn_exit.bmp", "PD_EXIT"},
};

constexpr ControlRow Row(int id, const Rect& r) { return {id, ControlKind::OwnerDrawButton, r, 0, true, ""}; }
// The arrow, buy and exit rows take their rectangles from kButtons by position, so reordering
// kButtons would move these controls under the wrong ids.
constexpr ControlRow kRows[] = {
    Row(C::kPart0, kPartRects[0]),     Row(C::kPart1, kPartRects[1]),     Row(C::kPart2, kPartRects[2]),
    Row(C::kCar0, kCarRects[0]),       Row(C::kCar1, kCarRects[1]),       Row(C::kCar2, kCarRects[2]),
    Row(C::kCar3, kCarRects[3]),       Row(C::kCar4, kCarRects[4]),       Row(C::kClassC, kClassRects[0]),
    Row(C::kClassB, kClassRects[1]),   Row(C::kClassA, kClassRects[2]),   Row(C::kClassS, kClassRects[3]),
    Row(C::kPrevCarPage, kButtons[0].rect), Row(C::kNextCarPage, kButtons[1].rect),
    Row(C::kPrevPartsPage, kButtons[2].rect), Row(C::kNextPartsPage, kButtons[3].rect),
    Row(C::kBuy, kButtons[4].rect),    Row(C::kExit, kButtons[5].rect),   Row(C::kSwatch0, kSwatchRects[0]),
    Row(C::kSwatch1, kSwatchRects[1]), Row(C::kSwatch2, kSwatchRects[2]), Row(C::kSwatch3, kSwatchRects[3]),
    Row(C::kSwatch4, kSwatchRects[4]),
};
const plat::ui::DialogTemplate kTemplate{true, {640, 480}, 0, kRows, plat::ui::kUnitsSansSerif8, true, false};

constexpr Rect kBarFrames[3] = {{294, 96, 414, 100}, {294, 114, 414, 118}, {294, 132, 414, 136}};
// Spans both marks, which start at x 555 and x 590, so one invalidation covers whichever was drawn
// for the previous car.
constexpr Rect kPriceMarkRect{555, 267, 623, 286};
constexpr Rect kNameRect{240, 57, 423, 72};
constexpr Rect kDescriptionRect{454, 60, 614, 228};
constexpr Rect kPreviewRect{249, 158, 414, 304};
constexpr Rect kPriceRect{527, 291, 621, 308};
// The text sits 3 pixels inside kPriceRect at the left, top and right (527 to 530, 291 to 294, 621
// to 618). RepaintCarAreas invalidates the larger kPriceRect.
constexpr Rect kPriceTextRect{530, 294, 618, 308};
// Half the preview's width: (414 - 249) / 2 is 165 / 2, which integer division makes 82.
constexpr int kOriginX = (414 - 249) / 2, kOriginY = 108;
constexpr u32 kWhite = 0xFFFFFF;

// The price's mark: PD, or the won of a car sold for real money.
constexpr plat::Point kCashMark{555, 267}, kWonMark{590, 267};
constexpr PaintedArea kPainted[] = {
    {PaintedArea::Kind::Text, kNameRect, "car name"},
    {PaintedArea::Kind::Bar, kBarFrames[0], "speed"},
    {PaintedArea::Kind::Bar, kBarFrames[1], "acceleration"},
    {PaintedArea::Kind::Bar, kBarFrames[2], "handling"},
    {PaintedArea::Kind::Picture, kPreviewRect, "preview"},
    {PaintedArea::Kind::Text, kDescriptionRect, "description"},
    {PaintedArea::Kind::Mark, kPriceMarkRect, "cash"},
    {PaintedArea::Kind::Mark, PointArea(kCashMark), "cash"},
    {PaintedArea::Kind::Mark, PointArea(kWonMark), "cash"},
    {PaintedArea::Kind::Text, kPriceRect, "price"},
};
const DialogLayout kLayout{"bg_autoshop.bmp", &kTemplate, kButtons, kPainted};
const CCarCatalogueScreen::Places kPlaces{kCarRects, kClassRects, kPreviewRect, kOriginX, kOriginY, kBarFrames};

}  // namespace

const DialogLayout& CCarShopScreen::Layout() { return kLayout; }

CCarShopScreen::CCarShopScreen(const LobbyContext& context) : CCarCatalogueScreen(context, kLayout, kIdd, kPlaces) {
    context.title.Views().carShop = this;
}

CCarShopScreen::~CCarShopScreen() = default;

// The ids go through the arrays because they do not run in sequence: the cars are 1031, 1032,
// 1034, 1035 and 1036, and 1033 is the first swatch. Counting up from the first id would bind the
// wrong control.
void CCarShopScreen::DoDataExchange(plat::ui::DataExchange& dx) {
    using plat::ui::DDX_Control;
    for (int i = 0; i < 3; ++i) DDX_Control(dx, kPartIds[i], m_btnPart[i]);
    for (int i = 0; i < 5; ++i) DDX_Control(dx, kCarIds[i], m_btnCar[i]);
    for (int i = 0; i < 4; ++i) DDX_Control(dx, kClassIds[i], m_btnClass[i]);
    DDX_Control(dx, kExit, m_btnExit);
    DDX_Control(dx, kBuy, m_btnBuy);
    DDX_Control(dx, kPrevCarPage, m_btnPrevCarPage);
    DDX_Control(dx, kNextCarPage, m_btnNextCarPage);
    DDX_Control(dx, kPrevPartsPage, m_btnPrevPartsPage);
    DDX_Control(dx, kNextPartsPage, m_btnNextPartsPage);
    for (int i = 0; i < 5; ++i) DDX_Control(dx, kSwatchIds[i], m_swatch[i]);
}

bool CCarShopScreen::OnInitDialog() {
    CBitmapDialog::OnInitDialog();
    // Both strings are held in locals because SetupCarButton gets their c_str pointers in every
    // round of the loop.
    const std::string checkslot = TitlePath("btn_checkslot.bmp"), previewOnly = Text("PD_ONLY_PREVIEW");
    for (int i = 0; i < 3; ++i) SetupCarButton(&m_btnPart[i], &kPartRects[i], checkslot.c_str(), previewOnly.c_str());
    SetupCarList();
    SetupHoverButtons(kButtons);
    for (int i = 0; i < 5; ++i) {
        m_swatch[i].SetColor(static_cast<unsigned>(kSwatchIds[i]), this, kWhite, kWhite, kWhite, 2);
        m_swatch[i].MoveWindow(kSwatchRects[i], true);
    }
    // Sets just the class tab here; the catalogue is built by Enter.
    SelectClass(0);
    m_preview.Setup(nullptr, &kPreviewRect, kOriginX, kOriginY);
    return true;
}

// Takes an index into the whole sorted list, not a slot of the page, and gives null outside it, so
// callers may pass slots past the end of the last page. The pointer leads into m_parts and is good
// only until LoadPartsStrip rebuilds the list.
const KPartInfo* CCarShopScreen::PartOfList(int i) const {
    return i >= 0 && i < m_nPartsCount ? &m_parts[static_cast<std::size_t>(i)] : nullptr;
}

void CCarShopScreen::RepaintCarAreas() {
    for (const Rect& r : kBarFrames) InvalidateRect(r, true);
    for (const Rect& r : {kNameRect, kDescriptionRect, kPriceMarkRect, kPriceRect, kPreviewRect}) InvalidateRect(r, true);
}

// Clears the selection and hides the swatches and parts before anything is loaded, so nothing of
// the last visit stays on screen. With reset the page opens on the class of the player's current
// car, or on class 0 without player data; without reset m_nClass is kept and only its catalogue is
// built again.
void CCarShopScreen::Enter(bool reset) {
    m_nCar = m_nColour = m_nPart = -1;
    m_nPartsPage = m_nColourPage = m_nCarPage = 0;
    m_cars.clear();
    m_nCarCount = 0;
    DeleteCarSprite();
    ResetCarButtons(m_btnCar);
    for (CColorButton& s : m_swatch) s.ShowWindow(false);
    for (CCarButton& p : m_btnPart) p.ShowWindow(false);
    // The count takes in all cars of the class, owned ones too, so a class the player owns
    // completely keeps its tab and shows an empty list.
    for (int i = 0; i < 4; ++i) m_btnClass[i].ShowWindow(Context().info.GetCarClassCount(i) != 0);
    RepaintCarAreas();
    if (reset) {
        m_nClass = 0;
        const PlayerInfo* own = Context().title.ownInfo;
        SelectClass(own ? ClassOf(own->car) : 0);
    }
    BuildCatalogue();
    SelectCar(-1);
    LoadPartsStrip();
}

// Loads nothing itself: the catalogue still holds the cars of the former class until
// BuildCatalogue has run.
void CCarShopScreen::SelectClass(int classIndex) {
    SelectClassTab(classIndex);
    m_nCar = 0;
}

void CCarShopScreen::BuildCatalogue() {
    KInfoDatabase& info = Context().info;
    CTitleManager& title = Context().title;
    // Sale kinds 2, 3 and 4 never enter the catalogue. Kind 0 is bought with the player's money
    // and kind 1 through the web shop, as OnBuy shows.
    auto buyable = [&](const KCarInfo& car) {
        const int kind = SaleKindOf(car);
        return kind != 2 && kind != 3 && kind != 4 && title.IsCarNotOwned(car.carId);
    };
    // Works in two passes over the class: the first counts the cars that can be bought, the second
    // copies them and stops once that many are found. BeginCarClass has to come before each pass
    // because NextCarOfClass walks on from the last position.
    int count = 0;
    const int inClass = info.GetCarClassCount(m_nClass);
    info.BeginCarClass(m_nClass);
    for (int i = 0; i < inClass; ++i)
        if (const KCarInfo* car = info.NextCarOfClass(); car && buyable(*car)) ++count;
    std::vector<KCarInfo> cars;
    info.BeginCarClass(m_nClass);
    for (int scanned = 0; scanned < CTitleManager::kOwnedCars && static_cast<int>(cars.size()) < count; ++scanned) {
        const KCarInfo* car = info.NextCarOfClass();
        if (!car) break;
        if (buyable(*car) && ClassOf(*car) == m_nClass) cars.push_back(*car);
    }
    SetCars(std::move(cars));
}

// When SelectListCar returns false, the colours and the parts page stay as they are. The parts
// strip is not loaded here, so callers follow up with LoadPartsStrip.
void CCarShopScreen::SelectCar(int slot) {
    if (!SelectListCar(slot, false)) return;
    m_nPartsPage = 0;
    RepaintCarAreas();
    LoadColours();
    // Comes after LoadColours, which sets m_nColour itself. A selected car therefore ends with
    // colour 0 even when it has no sprite, and no car ends with -1.
    SelectColour(m_nCar >= 0 ? 0 : -1);
}

void CCarShopScreen::LoadColours() {
    if (!m_carSprite) {
        m_nColour = -1;
    } else {
        // A set that cannot be read leaves the colours as they were.
        if (!LoadPalettes()) return;
        m_nColour = 0;
    }
    // Rounds up to whole pages of five: 5 colours give 9 / 5 = 1 page, 6 give 10 / 5 = 2, and none
    // give 0.
    m_nColourPageCount = (m_nColourCount + 4) / 5;
    ShowColourPage();
}

void CCarShopScreen::ShowColourPage() {
    // Without a car there is no colour to show.
    ShowSwatches(m_swatch, 5, m_nColourPage, m_nColour == -1 ? 0 : m_nColourCount, m_nColour, m_palettes);
}

// The index is stored even without a sprite, since it is also the colour OnBuy sends; only the
// marking of the swatches needs the sprite.
void CCarShopScreen::SelectColour(int index) {
    m_nColour = index;
    if (m_carSprite) SelectOnly(m_swatch, 5, index);
}

// Without a selected car the list stays empty and the three buttons are hidden. m_nPartsCount must
// match the size of m_parts, because PartOfList checks its index against it.
void CCarShopScreen::LoadPartsStrip() {
    m_nPartsCount = 0;
    m_nPartsPage = 0;
    m_parts.clear();
    if (m_nCar >= 0) m_parts = PartsOfFile(Context().info, m_previewCar);
    m_nPartsCount = static_cast<int>(m_parts.size());
    // Parts that compare as equal keep the order PartsOfFile gave them.
    std::stable_sort(m_parts.begin(), m_parts.end(),
                     [](const KPartInfo& a, const KPartInfo& b) { return ComparePartsForSale(&a, &b) < 0; });
    // Rounds up to whole pages of three: 3 parts give 5 / 3 = 1 page, 4 give 6 / 3 = 2.
    m_nPartsPageCount = (m_nPartsCount + 2) / 3;
    ShowPartsPage();
}

void CCarShopScreen::ShowPartsPage() {
    KSprite* icons = Context().title.partSprite;
    for (int i = 0; i < 3; ++i) {
        CCarButton& button = m_btnPart[i];
        // Slot 2 of page 1 is part 1 * 3 + 2 = 5 of the list.
        const KPartInfo* part = PartOfList(m_nPartsPage * 3 + i);
        if (!part || part->partId == kNoPart) {
            button.ShowWindow(false);
            continue;
        }
        button.ShowWindow(true);
        const Rect r = button.GetClientRect();
        // Only the low six bits of flags go along with the icon sprite, so 0x45 would pass 5;
        // kNewMark is tested separately.
        button.SetItem(icons, r.left, r.top, r.right, r.bottom, part->flags & 0x3F, nullptr,
                       Text(Field(part->nameKey).c_str()).c_str(), part->price, (part->flags & kNewMark) ? 1 : 0, 0,
                       1.0f);
        // The mark is worked out from m_previewCar each time a page is shown, so parts tried on
        // one page are still marked after paging away and back.
        bool carried = false;
        for (const KPartInfo& p : m_previewCar.parts) carried = carried || p.partId == part->partId;
        button.m_bSelected = carried ? 1 : 0;
        button.Invalidate(true);
    }
}

// A negative slot only clears the marks of the three buttons and leaves m_previewCar alone.
// Otherwise the part in that slot is taken off if the preview wears it and put on if not.
void CCarShopScreen::TogglePreviewPart(int slot) {
    if (slot < 0) {
        m_nPart = -1;
        for (CCarButton& b : m_btnPart) {
            b.m_bSelected = 0;
            b.Invalidate(true);
        }
        return;
    }
    m_nPart = m_nPartsPage * 3 + slot;
    const KPartInfo* chosen = PartOfList(m_nPart);
    if (!chosen || chosen->partId == kNoPart) return;
    const KPartInfo part = *chosen;
    // Read before TakeOffIncompatible gets the car, so the choice between taking off and putting
    // on rests on what was worn at the click.
    const bool worn = Wears(m_previewCar, part.partId);
    // Unmarks the removed parts that are on the current page. Those on other pages need nothing
    // here, as ShowPartsPage derives their marks when the page is turned.
    for (u8 id : TakeOffIncompatible(m_previewCar, part))
        for (int i = 0; i < 3; ++i) {
            const KPartInfo* shown = PartOfList(m_nPartsPage * 3 + i);
            if (shown && shown->partId == id && m_btnPart[i].IsWindowVisible()) {
                m_btnPart[i].m_bSelected = 0;
                m_btnPart[i].Invalidate(true);
            }
        }
    if (worn) {
        TakeOff(m_previewCar, part.partId);
        SortParts(m_previewCar);
    } else {
        PutOn(m_previewCar, part, slot);
    }
    m_btnPart[slot].Invalidate(true);
}

void CCarShopScreen::Refuse(const char* key) {
    CMainFrame& frame = Context().frame;
    if (!frame.IsMessageBoxShown()) frame.ShowMessageBox(Text(key).c_str(), MessageBoxKind::Ok);
}

// The checks run from the car and its class to the money and the number of cars, and the first
// that fails ends the purchase. The level check comes before the split by sale kind, so it holds
// for the web shop too.
void CCarShopScreen::OnBuy() {
    PlayEffect("lobby_ok");
    const KCarInfo* car = Catalogue(m_nCar);
    CTitleManager& title = Context().title;
    if (!car || car->carId >= 0x8000 || !title.ownInfo) return;
    const PlayerInfo& own = *title.ownInfo;
    const int carClass = ClassOf(*car);
    // The test for class 4 and above must stand first, as kClassLevels has four entries. A class A
    // car (index 2) asks level 10, so level 9 is refused and level 10 passes.
    if (carClass >= 4 || own.level < kClassLevels[carClass]) return Refuse("PANEL_WRONG_CAR_RANK");
    const int kind = SaleKindOf(*car);
    if (kind == 1) {
        // Sold for real money, through the web shop: no money check here.
        CWebShopPopup shop(Context());
        shop.SetBackgroundPath(TitlePath("bg_webshop.bmp"));
        shop.SetParams(CWebShopPopup::kCar, car->carId, m_nColour, 1000);
        shop.DoModal();
        return;
    }
    if (kind != 0) return;
    // Money equal to the price is enough.
    if (own.money < car->price) return Refuse("PANEL_HAVE_NOT_MONEY");
    // The table holds 100 cars: a purchase that would make the 101st is refused here.
    if (title.ownedCarCount >= CTitleManager::kOwnedCars) return Refuse("PANEL_CAR_FULL");
    char text[512];
    std::snprintf(text, sizeof text, "%s : %s [%s %s]\n%s : %10u PD\n%s : %10u PD\n\n%s.", Text("PD_CAR_NAME").c_str(),
                  Text(Field(car->nameKey).c_str()).c_str(), kClassLetters[carClass], Text("PD_CLASS").c_str(),
                  Text("PD_PRICE").c_str(), car->price, Text("PD_USER_MONEY").c_str(), own.money,
                  Text("PD_SELECT_BUY").c_str());
    // Nothing has been sent up to here, so leaving the box without OK has no effect on the
    // purchase.
    if (!CMessageBox::Ask(Context(), text, MessageBoxKind::OkCancel, plat::kTextLeft)) return;
    Context().network.SendBuyCarRequest(car->carId, static_cast<u8>(m_nColour));
    // Until the answer: the title manager's BuyCarResult enables the window.
    EnableWindow(false);
}

bool CCarShopScreen::OnCommand(int id, plat::ui::Cmd code) {
    if (code != plat::ui::Cmd::Clicked) return CBitmapDialog::OnCommand(id, code);
    for (int i = 0; i < 5; ++i)
        if (id == kCarIds[i]) {
            PlayEffect("lobby_ok");
            SelectCar(i);
            LoadPartsStrip();
            // Has to follow LoadPartsStrip, which marks the parts the preview car carries; this
            // clears the marks, so a newly chosen car starts with no button marked.
            TogglePreviewPart(-1);
            return true;
        }
    for (int i = 0; i < 4; ++i)
        if (id == kClassIds[i]) {
            PlayEffect("lobby_ok");
            // A click on the open class ends here and keeps the selected car, its colour and the
            // tried parts.
            if (i == m_nClass) return true;
            // The old car's sprite goes before the catalogue it came from is replaced.
            DeleteCarSprite();
            SelectClass(i);
            BuildCatalogue();
            SelectCar(-1);
            LoadPartsStrip();
            TogglePreviewPart(-1);
            return true;
        }
    for (int i = 0; i < 5; ++i)
        if (id == kSwatchIds[i]) {
            PlayEffect("lobby_ok");
            SelectColour(i);
            // The preview gets its palette here because SelectColour only stores the index and
            // marks the swatch.
            m_preview.SetPalette(i, &Context().resources);
            return true;
        }
    for (int i = 0; i < 3; ++i)
        if (id == kPartIds[i]) {
            PlayEffect("lobby_ok");
            TogglePreviewPart(i);
            return true;
        }
    switch (id) {
    case kPrevCarPage:
    case kNextCarPage: StepCarPage(id == kPrevCarPage ? -1 : 1); return true;
    case kPrevPartsPage:
    case kNextPartsPage:
        // StepPage moves m_nPartsPage within the page count and its result names the sound to
        // play, so the strip is shown after it.
        PlayEffect(StepPage(m_nPartsPage, m_nPartsPageCount, id == kPrevPartsPage ? -1 : 1));
        ShowPartsPage();
        return true;
    case kBuy: OnBuy(); return true;
    case kExit:
        PlayEffect("lobby_ok");
        Context().frame.SetPage(Page::ChannelList);
        return true;
    default: return CBitmapDialog::OnCommand(id, code);
    }
}

// Without a selected car nothing is drawn. Save and Restore frame the rest so the font and
// background mode do not outlast this paint.
void CCarShopScreen::OnPaint(plat::ui::PaintDC& dc) {
    const KCarInfo* car = Catalogue(m_nCar);
    if (!car) return;
    dc.Save();
    dc.SelectFont(plat::ui::GetFrameFonts().normal);
    dc.SetBkMode(plat::BkMode::Transparent);
    char price[96];
    KSprite* lobby = Context().title.lobbySprite;
    if (SaleKindOf(*car) == 1) {
        if (lobby) lobby->DrawToDC(&dc, "cash", 1, kWonMark.x, kWonMark.y);
        std::snprintf(price, sizeof price, "%d %s", static_cast<int>(car->price), Text("PD_WON").c_str());
    } else {
        if (lobby) lobby->DrawToDC(&dc, "cash", 0, kCashMark.x, kCashMark.y);
        std::snprintf(price, sizeof price, "%d PD", static_cast<int>(car->price));
    }
    const std::string name = Text(Field(car->nameKey).c_str()), step = Text("PD_STEP");
    char description[1024];
    // The speed is divided by 1000 without rounding, so 215400 shows as 215 km/h. The performance
    // value packs two ratings, acceleration above the low four bits and handling in them: 0x73
    // gives 7 and 3.
    std::snprintf(description, sizeof description, "%s\n\n%s\n\n%s : %d km/h\n%s : %d %s\n%s : %d %s", name.c_str(),
                  Text(Field(car->descriptionKey).c_str()).c_str(), Text("PD_MAX_SPEED").c_str(),
                  static_cast<int>(car->maxSpeed / 1000), Text("PD_ACCEL").c_str(), car->performance >> 4,
                  step.c_str(), Text("PD_HANDLE").c_str(), car->performance & 0x0F, step.c_str());
    ShadowText(dc, description, kDescriptionRect, plat::kTextWordBreak);
    ShadowText(dc, name, kNameRect, plat::kTextCenter);
    ShadowText(dc, price, kPriceTextRect, plat::kTextRight);
    DrawStatBars(dc, m_rcBar);
    dc.Restore();
}

void CCarShopScreen::OnTick() { TurnPreview(); }

void CCarShopScreen::OnDestroy() {
    CBitmapDialog::OnDestroy();
    DeleteCarSprite();
    m_cars.clear();
    m_parts.clear();
}
