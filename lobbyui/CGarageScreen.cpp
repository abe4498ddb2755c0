/*
 * Shows the player's own cars by class and lets them try unowned parts and other colours before
 * asking the server for a purchase. Choosing a class filters the title manager's owned cars into a
 * class list. Choosing a car from that list loads its colours, the parts still for sale and the
 * parts it already has. Parts are tried on m_previewCar, a copy, so the owned record stays as it
 * was until the title manager's data changes. Part rows hold pointers into the class list, so they
 * must be reset before that list is replaced or cleared. Clicks arrive in OnCommand, painting
 * reads the resulting selection, and leaving makes the selected car the player's current one.
 */
#include "lobbyui/CGarageScreen.h"

#include "client/frame/CMainFrame.h"
#include "client/net/CNetworkDevice.h"
#include "client/title/CTitleManager.h"
#include "engine/graphics/KSprite.h"
#include "engine/info/KInfoDatabase.h"
#include "engine/resources/KResourceManager.h"
#include "lobbyui/CMessageBox.h"
#include "lobbyui/CarScreens.h"
#include "platform/Text.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Paint.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using plat::Rect;
using plat::ui::ControlKind;
using plat::ui::ControlRow;
using namespace carscreens;

namespace {

using G = CGarageScreen;

constexpr Rect kCarRects[5] = {{83, 69, 201, 102}, {83, 106, 201, 139}, {83, 143, 201, 176}, {83, 180, 201, 213},
                               {83, 217, 201, 250}};
// Index 0 to 3 stands for class C, B, A and S, the same numbers that ClassOf results are compared
// with and that m_nClass holds. Reordering the tabs here would also need the class numbers to
// change.
constexpr Rect kClassRects[4] = {{19, 69, 70, 94}, {19, 99, 70, 123}, {19, 129, 70, 154}, {19, 159, 70, 184}};
constexpr Rect kShopRects[4] = {{268, 311, 345, 388}, {348, 311, 425, 388}, {428, 311, 505, 388}, {508, 311, 585, 388}};
constexpr Rect kRowRects[7] = {{449, 38, 599, 65},   {449, 69, 599, 96},   {449, 100, 599, 127}, {449, 131, 599, 158},
                               {449, 162, 599, 189}, {449, 193, 599, 220}, {449, 224, 599, 251}};
constexpr Rect kSwatchRects[4] = {Rect::FromSize(268, 408, 58, 33), Rect::FromSize(329, 408, 58, 33),
                                  Rect::FromSize(390, 408, 58, 33), Rect::FromSize(451, 408, 58, 33)};

// The order is fixed by position: DoDataExchange pairs entry i with the i-th pointer of its own
// list, and kRows takes rectangles by index. A button inserted in the middle shifts both, so all
// three places must change together.
constexpr HoverButtonRow kButtons[] = {
    {G::kPrevCarPage, Rect::FromSize(211, 96, 22, 22), "btn_up.bmp", nullptr},
    {G::kNextCarPage, Rect::FromSize(211, 163, 22, 22), "btn_down.bmp", nullptr},
    {G::kPrevPartsPage, Rect::FromSize(610, 80, 22, 22), "btn_up.bmp", nullptr},
    {G::kNextPartsPage, Rect::FromSize(610, 147, 22, 22), "btn_down.bmp", nullptr},
    {G::kPrevColourPage, Rect::FromSize(234, 414, 22, 22), "btn_left.bmp", nullptr},
    {G::kNextColourPage, Rect::FromSize(522, 414, 22, 22), "btn_right.bmp", nullptr},
    {G::kPrevShopPage, Rect::FromSize(234, 340, 22, 22), "btn_left.bmp", nullptr},
    {G::kNextShopPage, Rect::FromSize(598, 340, 22, 22), "btn_right.bmp", nullptr},
    {G::kBuy, Rect::FromSize(129, 406, 90, 40), "btn_g_buycar.bmp", "PD_BUY"},
    {G::kExit, Rect::FromSize(566, 422, 65, 49), "btn_exit.bmp", "PD_EXIT"},
};

constexpr ControlRow Row(int id, const Rect& r, bool visible = true) {
    return {id, ControlKind::OwnerDrawButton, r, 0, visible, ""};
}
// Rectangles come from the tables above rather than being typed again, so the dialog template and
// the later placing of the controls cannot drift apart.
constexpr ControlRow kRows[] = {
    Row(G::kCar0, kCarRects[0]),           Row(G::kCar1, kCarRects[1]),           Row(G::kCar2, kCarRects[2]),
    Row(G::kCar3, kCarRects[3]),           Row(G::kCar4, kCarRects[4]),           Row(G::kClassC, kClassRects[0]),
    Row(G::kClassB, kClassRects[1]),       Row(G::kClassA, kClassRects[2]),       Row(G::kClassS, kClassRects[3]),
    Row(G::kShop0, kShopRects[0]),         Row(G::kShop1, kShopRects[1]),         Row(G::kShop2, kShopRects[2]),
    Row(G::kShop3, kShopRects[3]),         Row(G::kPrevCarPage, kButtons[0].rect), Row(G::kNextCarPage, kButtons[1].rect),
    Row(G::kPrevPartsPage, kButtons[2].rect), Row(G::kNextPartsPage, kButtons[3].rect),
    Row(G::kPrevColourPage, kButtons[4].rect), Row(G::kNextColourPage, kButtons[5].rect),
    Row(G::kPrevShopPage, kButtons[6].rect), Row(G::kNextShopPage, kButtons[7].rect), Row(G::kBuy, kButtons[8].rect),
    Row(G::kExit, kButtons[9].rect),       Row(G::kSwatch0, kSwatchRects[0]),     Row(G::kSwatch1, kSwatchRects[1]),
    Row(G::kSwatch2, kSwatchRects[2]),     Row(G::kSwatch3, kSwatchRects[3]),     Row(G::kRow0, kRowRects[0]),
    Row(G::kRow1, kRowRects[1]),           Row(G::kRow2, kRowRects[2]),           Row(G::kRow3, kRowRects[3]),
    Row(G::kRow4, kRowRects[4]),           Row(G::kRow5, kRowRects[5]),           Row(G::kRow6, kRowRects[6]),
};
const plat::ui::DialogTemplate kTemplate{true, {640, 480}, 0, kRows, plat::ui::kUnitsSansSerif8, true, false};

// In order: speed, acceleration, handling, as kPainted labels them.
constexpr Rect kBarFrames[3] = {{296, 57, 416, 61}, {296, 75, 416, 79}, {296, 93, 416, 97}};
constexpr Rect kDescriptionRect{25, 323, 184, 399};
constexpr Rect kPriceRect{20, 444, 110, 458};
constexpr Rect kNameRect{242, 22, 425, 38};
constexpr Rect kPriceMarkRect{48, 417, 116, 436};
constexpr Rect kPreviewRect{241, 109, 426, 257};
constexpr int kOriginX = 92, kOriginY = 108;
constexpr u32 kWhite = 0xFFFFFF;

// The same top left corner as kPriceMarkRect. The mark is drawn at this point but erased by
// invalidating that rectangle, so the two have to move together.
constexpr plat::Point kCashMark{48, 417};
constexpr PaintedArea kPainted[] = {
    {PaintedArea::Kind::Text, kNameRect, "car name"},
    {PaintedArea::Kind::Bar, kBarFrames[0], "speed"},
    {PaintedArea::Kind::Bar, kBarFrames[1], "acceleration"},
    {PaintedArea::Kind::Bar, kBarFrames[2], "handling"},
    {PaintedArea::Kind::Picture, kPreviewRect, "preview"},
    {PaintedArea::Kind::Text, kDescriptionRect, "description"},
    {PaintedArea::Kind::Mark, kPriceMarkRect, "cash"},
    {PaintedArea::Kind::Mark, PointArea(kCashMark), "cash"},
    {PaintedArea::Kind::Text, kPriceRect, "price"},
};
const DialogLayout kLayout{"bg_garage.bmp", &kTemplate, kButtons, kPainted};
const CCarCatalogueScreen::Places kPlaces{kCarRects, kClassRects, kPreviewRect, kOriginX, kOriginY, kBarFrames};

}  // namespace

const DialogLayout& CGarageScreen::Layout() { return kLayout; }

// The base class receives the layout and places by reference to file-level constants. Storing this
// in the title manager's views is how the rest of the client reaches the screen.
CGarageScreen::CGarageScreen(const LobbyContext& context) : CCarCatalogueScreen(context, kLayout, kIdd, kPlaces) {
    context.title.Views().garage = this;
}

CGarageScreen::~CGarageScreen() = default;

// Ties the control ids to the member objects.
void CGarageScreen::DoDataExchange(plat::ui::DataExchange& dx) {
    using plat::ui::DDX_Control;
    for (int i = 0; i < 5; ++i) DDX_Control(dx, kCarIds[i], m_btnCar[i]);
    for (int i = 0; i < 4; ++i) DDX_Control(dx, kClassIds[i], m_btnClass[i]);
    for (int i = 0; i < 4; ++i) DDX_Control(dx, kShopIds[i], m_btnShop[i]);
    // Must list the buttons in the order of kButtons, since the loop below matches them by index
    // alone.
    CHoverButton* hover[] = {&m_btnPrevCarPage,    &m_btnNextCarPage,    &m_btnPrevPartsPage, &m_btnNextPartsPage,
                             &m_btnPrevColourPage, &m_btnNextColourPage, &m_btnPrevShopPage,  &m_btnNextShopPage,
                             &m_btnBuy,            &m_btnExit};
    for (int i = 0; i < 10; ++i) DDX_Control(dx, kButtons[i].id, *hover[i]);
    for (int i = 0; i < 4; ++i) DDX_Control(dx, kSwatchIds[i], m_swatch[i]);
    for (int i = 0; i < 7; ++i) DDX_Control(dx, kRowIds[i], m_rowParts[i]);
}

bool CGarageScreen::OnInitDialog() {
    CBitmapDialog::OnInitDialog();
    SetupCarList();
    // Class tabs start hidden; Enter shows those for which the player owns a car.
    for (CRadioButton& tab : m_btnClass) tab.ShowWindow(false);
    const std::string shopStrip = TitlePath("btn_shopslot.bmp");
    for (int i = 0; i < 4; ++i) SetupRadioButton(&m_btnShop[i], &kShopRects[i], shopStrip.c_str(), "");
    SetupHoverButtons(kButtons);
    for (int i = 0; i < 7; ++i)
        m_rowParts[i].Place(kRowRects[i].left, kRowRects[i].top, kRowRects[i].right, kRowRects[i].bottom);
    for (int i = 0; i < 4; ++i) {
        m_swatch[i].SetColor(static_cast<unsigned>(kSwatchIds[i]), this, kWhite, kWhite, kWhite, 2);
        m_swatch[i].MoveWindow(kSwatchRects[i], true);
    }
    // No car is chosen yet, so the preview gets its place and origin but a null sprite.
    m_preview.Setup(nullptr, &kPreviewRect, kOriginX, kOriginY);
    return true;
}

// Turns an index over the whole shop list, not a slot on the page, into a part. It returns null
// for -1 and for indexes past the end, so callers can pass m_nShopPart or an empty slot unchecked.
// The pointer lasts until LoadShopParts next refills the vector.
const KPartInfo* CGarageScreen::ShopPart(int i) const {
    return i >= 0 && i < m_nShopCount ? &m_shopParts[static_cast<std::size_t>(i)] : nullptr;
}

// Makes the rows let go of the part records that ShowPartsPage gave them. Call it before m_cars
// changes, or a row could still refer to a freed record.
void CGarageScreen::ResetPartsRows() {
    for (CPartsButton& row : m_rowParts) {
        row.Reset();
        row.Invalidate(true);
    }
}

// Repaints what depends on the tried part or colour. The name and bars are left out because they
// are invalidated when the car changes.
void CGarageScreen::RepaintTexts() {
    for (const Rect& r : {kDescriptionRect, kPriceRect, kPriceMarkRect}) InvalidateRect(r, true);
}

// With reset, everything starts over from the player's current car. Without it, the class is kept
// and its cars are read again from the title manager, which picks up changed ownership. Both ways
// end by rebuilding the shop and the parts list.
void CGarageScreen::Enter(bool reset) {
    if (reset) {
        m_nCar = m_nColour = -1;
        ResetPartsRows();
        m_cars.clear();
        m_nColourPage = 0;
        m_nShopPage = m_nShopCount = m_nShopPageCount = 0;
        m_nCarPage = m_nCarCount = m_nCarPageCount = 0;
        m_nClass = 0;
        DeleteCarSprite();
        ResetCarButtons(m_btnCar);
        for (CColorButton& s : m_swatch) {
            s.Deselect();
            s.ShowWindow(false);
        }
        for (CRadioButton& b : m_btnShop) {
            b.Deselect();
            b.ShowWindow(false);
        }
        for (CPartsButton& row : m_rowParts) row.ShowWindow(false);
        for (const Rect& r : kBarFrames) InvalidateRect(r, true);
        for (const Rect& r : {kDescriptionRect, kNameRect, kPriceMarkRect}) InvalidateRect(r, true);
        const CTitleManager& title = Context().title;
        // The test below 4 keeps a car of another class from indexing past the four tabs.
        for (const KCarInfo& car : title.ownedCars)
            if (car.carId != kNoCar && ClassOf(car) < 4) m_btnClass[ClassOf(car)].ShowWindow(true);
        // Opens on the class of the player's current car, or on class 0 when there is no own
        // record. The class must be set before FilterCarsByClass, which compares against m_nClass.
        SelectClass(title.ownInfo ? ClassOf(title.ownInfo->car) : 0);
        FilterCarsByClass();
        for (int i = 0; title.ownInfo && i < m_nCarCount; ++i)
            if (m_cars[static_cast<std::size_t>(i)].carId == title.ownInfo->currentCarId) {
                SelectCar(i);
                break;
            }
    } else {
        RepaintTexts();
        FilterCarsByClass();
    }
    LoadShopParts();
    SelectShopPart(-1);
    RefreshPartsList();
}

// Drops the car, colour and part choices and switches the tab, but leaves the car list alone.
// Callers follow it with FilterCarsByClass.
void CGarageScreen::SelectClass(int classIndex) {
    m_nCar = m_nColour = m_nShopPart = -1;
    SelectClassTab(classIndex);
}

void CGarageScreen::FilterCarsByClass() {
    // The rows point into the class cars that are about to be replaced.
    ResetPartsRows();
    const CTitleManager& title = Context().title;
    std::vector<KCarInfo> cars;
    for (const KCarInfo& car : title.ownedCars)
        if (car.carId < kNoCar && ClassOf(car) == m_nClass) cars.push_back(car);
    SetCars(std::move(cars));
}

// When SelectListCar refuses the slot, the shop page, part and colours stay as they were.
// Otherwise the part choice is dropped, because its index belongs to the previous car's shop list.
void CGarageScreen::SelectCar(int slot) {
    if (!SelectListCar(slot, true)) return;
    m_nShopPage = 0;
    m_nShopPart = -1;
    for (const Rect& r : kBarFrames) InvalidateRect(r, true);
    for (const Rect& r : {kNameRect, kDescriptionRect, kPriceRect, kPriceMarkRect}) InvalidateRect(r, true);
    LoadColours();
    SelectColour(-1);
}

void CGarageScreen::LoadColours() {
    // A set that cannot be read leaves the colours as they were.
    if (m_carSprite && !LoadPalettes()) return;
    // Rounds up to pages of four: 9 colours give (9 + 3) / 4 = 3 pages, and 0 colours give none.
    m_nColourPageCount = (m_nColourCount + 3) / 4;
    ShowColourPage();
}

void CGarageScreen::ShowColourPage() {
    if (m_carSprite) ShowSwatches(m_swatch, 4, m_nColourPage, m_nColourCount, m_nColour, m_palettes);
}

// Stores the colour as an index over all pages, while the swatches are marked by slot: page 2,
// slot 1 is colour 9. A negative slot clears the choice. Without a car sprite nothing changes.
void CGarageScreen::SelectColour(int slot) {
    if (!m_carSprite) return;
    m_nColour = slot < 0 ? -1 : m_nColourPage * 4 + slot;
    SelectOnly(m_swatch, 4, slot);
}

// Rebuilds the shop from the parts file for the selected car. It invalidates pointers from
// ShopPart and leaves m_nShopPart alone, so callers clear the selection around it.
void CGarageScreen::LoadShopParts() {
    m_shopParts.clear();
    m_nShopCount = 0;
    const KCarInfo* car = SelectedListCar();
    // No selected car, or a car for which no parts are sold: an empty shop.
    if (car && SaleKindOf(*car) != 2 && SaleKindOf(*car) != 4) {
        // The parts of the file the player does not own on this car.
        const CTitleManager& title = Context().title;
        for (const KPartInfo& p : PartsOfFile(Context().info, *car))
            if (!title.HasPart(static_cast<s16>(car->carId), p.partId)) m_shopParts.push_back(p);
        m_nShopCount = static_cast<int>(m_shopParts.size());
        // A stable sort keeps parts that compare as equal in the order of the file.
        std::stable_sort(m_shopParts.begin(), m_shopParts.end(),
                         [](const KPartInfo& a, const KPartInfo& b) { return ComparePartsForSale(&a, &b) < 0; });
    }
    m_nShopPageCount = (m_nShopCount + 3) / 4;
    ShowShopPage();
}

// Fills the four slots from the current page: page 1, slot 2 shows index 6. Slots past the end of
// the list are hidden.
void CGarageScreen::ShowShopPage() {
    KSprite* icons = Context().title.partSprite;
    for (int i = 0; i < 4; ++i) {
        CRadioButton& button = m_btnShop[i];
        const int index = m_nShopPage * 4 + i;
        const KPartInfo* part = ShopPart(index);
        if (!part) {
            button.ShowWindow(false);
            continue;
        }
        if (part->partId != kNoPart) {
            button.ShowWindow(true);
            const Rect r = button.GetClientRect();
            // The flags field holds more than one value. The mask passes on its low six bits, so
            // 0x45 gives 5, and kNewMark is tested separately.
            button.SetItem(icons, r.left, r.top, r.right, r.bottom, part->flags & 0x3F, nullptr,
                           Text(Field(part->nameKey).c_str()).c_str(), part->price, (part->flags & kNewMark) ? 1 : 0,
                           0, 0);
            button.Invalidate(true);
        }
        // m_nShopPart counts over the whole list, so the mark disappears when the player pages
        // away and returns with the right page.
        index == m_nShopPart ? button.Select() : button.Deselect();
    }
}

// Tries a part on the preview copy, or with -1 takes the tried one off. Clicking the part already
// being tried returns early and changes nothing.
void CGarageScreen::SelectShopPart(int slot) {
    const int base = m_nShopPage * 4;
    if (slot != -1 && base + slot == m_nShopPart) return;
    // A colour and a part are not chosen together. Because this clears the colour, a caller that
    // wants a colour must call SelectColour afterwards.
    m_nColour = -1;
    // The previous part comes off first, while m_nShopPart still names it.
    if (const KPartInfo* tried = ShopPart(m_nShopPart)) TakeOff(m_previewCar, tried->partId, true);
    const KPartInfo* part = slot < 0 ? nullptr : ShopPart(base + slot);
    if (!part) {
        m_nShopPart = -1;
        SelectOnly(m_btnShop, 4, -1);
        return;
    }
    m_nShopPart = base + slot;
    if (part->partId < kNoPart) {
        const KPartInfo p = *part;
        // Parts that clash with the new one come off before it goes on. This touches m_previewCar
        // only; the owned car keeps them.
        TakeOffIncompatible(m_previewCar, p);
        PutOn(m_previewCar, p, slot);
    }
    SelectOnly(m_btnShop, 4, slot);
}

// Counts the selected car's real parts and starts the preview again from the owned record. Without
// a car the count is 0 and the rows are hidden.
void CGarageScreen::RefreshPartsList() {
    m_nOwnedPartsCount = 0;
    if (const KCarInfo* car = SelectedListCar()) {
        for (const KPartInfo& p : car->parts) m_nOwnedPartsCount += p.partId < kNoPart;
        // The part being tried comes off.
        m_previewCar = *car;
        SortParts(m_previewCar);
    }
    // Rounds up to pages of seven: 8 parts give (8 + 6) / 7 = 2 pages.
    m_nPartsPageCount = (m_nOwnedPartsCount + 6) / 7;
    ShowPartsPage();
}

// Shows seven parts per page, so page 1 starts at index 7. The index runs straight into the car's
// parts array, which relies on the used entries standing first.
void CGarageScreen::ShowPartsPage() {
    KCarInfo* car = SelectedListCar();
    for (int i = 0; i < 7; ++i) {
        CPartsButton& row = m_rowParts[i];
        const int index = m_nPartsPage * 7 + i;
        if (!car || index >= m_nOwnedPartsCount) {
            row.ShowWindow(false);
            continue;
        }
        KPartInfo& record = car->parts[index];
        if (record.partId == kNoPart) continue;
        row.ShowWindow(true);
        // The row receives pointers into the record in m_cars, not a copy, which is why
        // ResetPartsRows exists.
        row.SetPart(car->parts, &record, car->carId);
        row.Invalidate(true);
    }
}

// Puts the car's real colour back on the preview after another was tried.
void CGarageScreen::ShowOwnColour() {
    if (const KCarInfo* car = SelectedListCar()) m_preview.SetPalette(ColourOf(*car), &Context().resources);
}

// Asks for confirmation, then sends a request for the chosen colour or, failing that, the chosen
// part. Nothing is bought locally: money, parts and colour are not changed here.
void CGarageScreen::OnBuy() {
    PlayEffect("lobby_ok");
    const KCarInfo* car = SelectedListCar();
    CTitleManager& title = Context().title;
    if (!car || !title.ownInfo) return;
    const u32 money = title.ownInfo->money;
    char text[512];
    const KPartInfo* part = ShopPart(m_nShopPart);
    if (m_nColour >= 0) {
        // Recolouring a free car costs 0. Otherwise the price comes from the text table, and
        // strtoul gives 0 if that text does not begin with a number. The value is only displayed,
        // not sent.
        const unsigned cost = title.IsFreeCar(car->carId)
                                  ? 0u
                                  : static_cast<unsigned>(std::strtoul(Text("PD_COLOR_CHANGE_COST").c_str(), nullptr, 10));
        std::snprintf(text, sizeof text, "%s :     %s\n%s : %10u PD\n%s : %10u PD\n\n%s\n", Text("PD_CODE").c_str(),
                      Text("PD_COLR_CHANGE").c_str(), Text("PD_PRICE").c_str(), cost, Text("PD_USER_MONEY").c_str(),
                      money, Text("PD_CHANGE_CARCOLOR").c_str());
    } else if (part) {
        std::snprintf(text, sizeof text, "%s : %s\n%s : %10u PD\n%s : %10u PD\n\n%s.", Text("PD_PARTS_NAME").c_str(),
                      Text(Field(part->nameKey).c_str()).c_str(), Text("PD_PRICE").c_str(),
                      static_cast<unsigned>(part->price), Text("PD_USER_MONEY").c_str(), money,
                      Text("PD_SELECT_PARTS_BUY").c_str());
    } else {
        return;
    }
    if (!CMessageBox::Ask(Context(), text, MessageBoxKind::OkCancel, plat::kTextLeft)) return;
    if (m_nColour >= 0) Context().network.SendChangeColorRequest(car->carId, static_cast<u8>(m_nColour));
    else Context().network.SendBuyPartRequest(car->carId, part->partId);
}

// Makes the selected car the player's current one. It copies the owned record rather than
// m_previewCar, so parts that were merely tried stay behind. With no car selected, the page
// changes and nothing else does.
void CGarageScreen::OnExit() {
    CTitleManager& title = Context().title;
    if (const KCarInfo* car = SelectedListCar(); car && title.ownInfo) {
        title.ownInfo->car = *car;
        SortParts(title.ownInfo->car);
        // Comes after the copy and sort, so the own record already holds the new car when its
        // sprite is loaded.
        title.LoadOwnCarSprite();
        title.ownInfo->currentCarId = car->carId;
    }
    Context().frame.SetPage(Page::ChannelList);
}

bool CGarageScreen::OnCommand(int id, plat::ui::Cmd code) {
    if (code != plat::ui::Cmd::Clicked) return CBitmapDialog::OnCommand(id, code);
    for (int i = 0; i < 5; ++i)
        if (id == kCarIds[i]) {
            SelectCar(i);
            SelectShopPart(-1);
            // The new car may have fewer pages of parts, so the page returns to the first before
            // RefreshPartsList shows it.
            m_nPartsPage = 0;
            LoadShopParts();
            RefreshPartsList();
            return true;
        }
    for (int i = 0; i < 4; ++i)
        if (id == kClassIds[i]) {
            PlayEffect("lobby_ok");
            // Clicking the open class plays the sound but keeps the current car and anything being
            // tried.
            if (i == m_nClass) return true;
            SelectClass(i);
            FilterCarsByClass();
            SelectCar(-1);
            SelectShopPart(-1);
            LoadShopParts();
            m_nPartsPage = 0;
            RefreshPartsList();
            return true;
        }
    for (int i = 0; i < 4; ++i) {
        if (id == kSwatchIds[i]) {
            // Must come before SelectColour, because it resets m_nColour to -1.
            SelectShopPart(-1);
            SelectColour(i);
            // Uses m_nColour, the index over all pages, since the slot number i would show a
            // colour of the first page.
            m_preview.SetPalette(m_nColour, &Context().resources);
            RepaintTexts();
            PlayEffect("lobby_ok");
            return true;
        }
        if (id == kShopIds[i]) {
            // Without a selected car there is nothing to try a part on, so the click only plays
            // the sound.
            if (SelectedListCar()) {
                SelectColour(-1);
                ShowOwnColour();
                SelectShopPart(i);
                RepaintTexts();
            }
            PlayEffect("lobby_ok");
            return true;
        }
    }
    for (int rowId : kRowIds)
        if (id == rowId) {
            // The row itself has sent its equip or release request.
            SelectShopPart(-1);
            SelectColour(-1);
            ShowOwnColour();
            RepaintTexts();
            PlayEffect("lobby_ok");
            return true;
        }
    switch (id) {
    case kPrevCarPage:
    case kNextCarPage: StepCarPage(id == kPrevCarPage ? -1 : 1); return true;
    case kPrevPartsPage:
    case kNextPartsPage:
        // StepPage works on the page number and its result names the sound to play. The page is
        // shown again afterwards.
        PlayEffect(StepPage(m_nPartsPage, m_nPartsPageCount, id == kPrevPartsPage ? -1 : 1));
        ShowPartsPage();
        return true;
    case kPrevShopPage:
    case kNextShopPage:
        PlayEffect(StepPage(m_nShopPage, m_nShopPageCount, id == kPrevShopPage ? -1 : 1));
        ShowShopPage();
        return true;
    case kPrevColourPage:
    case kNextColourPage:
        PlayEffect(StepPage(m_nColourPage, m_nColourPageCount, id == kPrevColourPage ? -1 : 1));
        ShowColourPage();
        return true;
    case kBuy: OnBuy(); return true;
    case kExit: OnExit(); return true;
    default: return CBitmapDialog::OnCommand(id, code);
    }
}

// Paints the texts and bars for the selected car, and nothing without one. Price and description
// stay empty until a part or colour is chosen.
void CGarageScreen::OnPaint(plat::ui::PaintDC& dc) {
    const KCarInfo* car = SelectedListCar();
    if (!car) return;
    const CTitleManager& title = Context().title;
    dc.Save();
    dc.SelectFont(plat::ui::GetFrameFonts().normal);
    dc.SetBkMode(plat::BkMode::Transparent);
    std::string price, description;
    char line[96];
    const KPartInfo* part = ShopPart(m_nShopPart);
    // Parts are tested first here and colours first in OnBuy. The results agree because the click
    // handlers clear one choice before setting the other.
    if (part || m_nColour >= 0) {
        if (title.lobbySprite) title.lobbySprite->DrawToDC(&dc, "cash", 0, kCashMark.x, kCashMark.y);
        if (part) {
            std::snprintf(line, sizeof line, "%d %s", static_cast<int>(part->price), Text("PD_WON").c_str());
            description = Text(Field(part->textB).c_str());
        } else if (title.IsFreeCar(car->carId)) {
            // A colour gets a price but no description; a free car shows zero, matching the cost
            // in OnBuy.
            std::snprintf(line, sizeof line, "0 PD");
        } else {
            std::snprintf(line, sizeof line, "%s PD", Text("PD_COLOR_CHANGE_COST").c_str());
        }
        price = line;
    }
    ShadowText(dc, description, kDescriptionRect, plat::kTextWordBreak);
    ShadowText(dc, price, kPriceRect, plat::kTextRight);
    ShadowText(dc, Text(Field(car->nameKey).c_str()), kNameRect, plat::kTextCenter);
    DrawStatBars(dc, m_rcBar);
    dc.Restore();
}

// The preview turns only while the class list holds a car.
void CGarageScreen::OnTick() {
    if (m_nCarCount > 0) TurnPreview();
}

void CGarageScreen::OnDestroy() {
    CBitmapDialog::OnDestroy();
    // The rows let go of their records before m_cars is cleared below.
    ResetPartsRows();
    DeleteCarSprite();
    m_cars.clear();
    m_shopParts.clear();
}
