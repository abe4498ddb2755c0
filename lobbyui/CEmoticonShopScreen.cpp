/*
 * Sells emoticons by set and lets the player put owned ones on ten attach slots. Enter rebuilds
 * everything: BuildCatalogue collects what is not owned yet, BuildOwnList what is, and
 * RefreshAttachSlots places the worn ones. Clicks store list indexes that the paging, the buttons
 * and OnPaint read back, so an index is good only until its list is rebuilt. Buying, attaching and
 * detaching send a request and disable the page without touching the lists. The own choice and the
 * attach choice exclude each other, as they share one preview and one text.
 */
#include "lobbyui/CEmoticonShopScreen.h"

#include "client/frame/CMainFrame.h"
#include "client/net/CNetworkDevice.h"
#include "client/registries/CEmoticonCache.h"
#include "client/services/ClientSession.h"
#include "client/title/CTitleManager.h"
#include "engine/graphics/KSprite.h"
#include "engine/info/KInfoDatabase.h"
#include "lobbyui/CMessageBox.h"
#include "lobbyui/CWebShopPopup.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Paint.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

using plat::Rect;
using plat::ui::ControlKind;

constexpr u32 kShopPreviewBack = 0x00657A;  // RGB(0, 101, 122)
constexpr u32 kOwnPreviewBack = 0x002C7B;   // RGB(0, 44, 123)
constexpr u32 kWhite = 0xFFFFFF;
constexpr u16 kNone = 0xFFFF;
// The wornSlot of an emoticon that is on no attach slot; the slots themselves are 0 to 9.
constexpr u8 kNotWorn = 255;
// Used in two ways: BuildOwnList asks about the ids below it, and OnBuy refuses once the owned
// count reaches it.
constexpr int kOwnedLimit = CTitleManager::kOwnedEmoticons;

constexpr Rect kTabRects[CEmoticonShopScreen::kTabs] = {{5, 36, 79, 71}, {82, 36, 156, 71}, {159, 36, 233, 71},
                                                        {236, 36, 310, 71}};
// The slot tables run from left to right and then down, and share their index with the id arrays:
// entry 3, the first of the second row, belongs to kShopSlotIds[3].
constexpr Rect kShopSlotRects[CEmoticonShopScreen::kShopSlots] = {
    {19, 82, 100, 169},  {104, 82, 185, 169},  {189, 82, 270, 169},  {19, 173, 100, 260},  {104, 173, 185, 260},
    {189, 173, 270, 260}, {19, 264, 100, 351}, {104, 264, 189, 351}, {189, 264, 270, 351}};
constexpr Rect kOwnSlotRects[CEmoticonShopScreen::kOwnSlots] = {{339, 234, 420, 308}, {423, 234, 504, 308},
                                                                {507, 234, 588, 308}, {339, 311, 420, 385},
                                                                {423, 311, 504, 385}, {507, 311, 588, 385}};
constexpr Rect kAttachSlotRects[CEmoticonShopScreen::kAttachSlots] = {
    {329, 51, 385, 99},   {388, 51, 444, 99},   {447, 51, 503, 99},   {506, 51, 562, 99},   {565, 51, 621, 99},
    {329, 108, 385, 156}, {388, 108, 447, 158}, {447, 108, 503, 156}, {506, 108, 562, 156}, {565, 108, 621, 156}};

using S = CEmoticonShopScreen;
// DoDataExchange pairs these rows by position with its own array of members, so a row added,
// removed or moved here needs the same change there.
const HoverButtonRow kButtons[] = {
    {S::kShopBack, Rect::FromSize(279, 135, 22, 22), "btn_emotshop_up.bmp", nullptr},
    {S::kShopForward, Rect::FromSize(279, 220, 22, 22), "btn_emotshop_down.bmp", nullptr},
    {S::kOwnBack, Rect::FromSize(599, 227, 22, 22), "btn_emotshop_up.bmp", nullptr},
    {S::kOwnForward, Rect::FromSize(599, 312, 22, 22), "btn_emotshop_down.bmp", nullptr},
    {S::kAttach, Rect::FromSize(404, 170, 70, 40), "btn_emotshop_attach.bmp", nullptr},
    {S::kDetach, Rect::FromSize(480, 170, 70, 40), "btn_emotshop_detach.bmp", nullptr},
    {S::kBuy, Rect::FromSize(230, 404, 90, 40), "btn_emotshop_buy.bmp", nullptr},
    {S::kExit, Rect{566, 422, 631, 471}, "btn_exit.bmp", "PD_EXIT"},
};

// The page's areas that the paint fills.
constexpr Rect kItemTextRect{98, 404, 210, 460};
constexpr Rect kPriceRect{25, 377, 110, 395};
constexpr Rect kOwnTextRect{415, 407, 539, 463};
// Covers both places of the price's mark, 124, 372 and 158, 372, so one invalidation clears the
// old mark whichever kind of emoticon was shown.
constexpr Rect kMoneyMarkRect{118, 369, 192, 392};
constexpr Rect kShopPreviewRect{21, 400, 93, 460};
constexpr Rect kOwnPreviewRect{338, 403, 410, 463};
// The own preview's repaint reaches over the own text (as the page did).
constexpr Rect kOwnPanelRect{338, 403, 539, 463};
constexpr int kPreviewOriginX = 36, kPreviewOriginY = 30;

// Makes the control rows from the tables that also place the button pictures, so the two cannot
// drift apart. It runs while static objects are set up. The id arrays are defined further down,
// but their values are constants and so are ready by then.
std::vector<plat::ui::ControlRow> Rows() {
    std::vector<plat::ui::ControlRow> rows;
    CBitmapDialog::AddButtonRows(rows, S::kTabIds, kTabRects);
    CBitmapDialog::AddButtonRows(rows, S::kShopSlotIds, kShopSlotRects);
    CBitmapDialog::AddButtonRows(rows, S::kOwnSlotIds, kOwnSlotRects);
    CBitmapDialog::AddButtonRows(rows, S::kAttachSlotIds, kAttachSlotRects);
    CBitmapDialog::AddButtonRows(rows, kButtons);
    return rows;
}
const std::vector<plat::ui::ControlRow> kRows = Rows();
// Has to stay below kRows, because objects set up at run time are initialised in the order they
// stand in the file and the template takes its controls from that vector.
const plat::ui::DialogTemplate kTemplate{true, {640, 480}, 0, kRows, plat::ui::kUnitsSansSerif8, true, false};

// The price's mark: PD, or the won of an emoticon sold on the web.
constexpr plat::Point kCashMark{124, 372}, kWonMark{158, 372};
constexpr PaintedArea kPainted[] = {
    {PaintedArea::Kind::Picture, kShopPreviewRect, "shop preview"},
    {PaintedArea::Kind::Text, kItemTextRect, "description"},
    {PaintedArea::Kind::Text, kPriceRect, "price"},
    {PaintedArea::Kind::Mark, kMoneyMarkRect, "cash"},
    {PaintedArea::Kind::Mark, PointArea(kCashMark), "cash"},
    {PaintedArea::Kind::Mark, PointArea(kWonMark), "cash"},
    {PaintedArea::Kind::Picture, kOwnPreviewRect, "own preview"},
    {PaintedArea::Kind::Text, kOwnTextRect, "own description"},
};
const DialogLayout kLayout{"bg_emotshop.bmp", &kTemplate, kButtons, kPainted};

}  // namespace

const int CEmoticonShopScreen::kTabIds[kTabs] = {1033, 1034, 1035, 1036};
// The position in the array is the slot number, not the distance between ids: 1021 is left out, so
// 1022 is slot 3. OnCommand therefore looks ids up with IndexOfControl.
const int CEmoticonShopScreen::kShopSlotIds[kShopSlots] = {1018, 1019, 1020, 1022, 1023, 1024, 1025, 1026, 1027};
const int CEmoticonShopScreen::kOwnSlotIds[kOwnSlots] = {1090, 1091, 1095, 1096, 1097, 1098};
const int CEmoticonShopScreen::kAttachSlotIds[kAttachSlots] = {1100, 1101, 1102, 1103, 1104,
                                                               1105, 1106, 1112, 1113, 1114};

const DialogLayout& CEmoticonShopScreen::Layout() { return kLayout; }

// Registers the page as the title manager's emoticon shop view, so the object has to live as long
// as that view is used.
CEmoticonShopScreen::CEmoticonShopScreen(const LobbyContext& context) : CBitmapDialog(context, &kTemplate, kIdd) {
    context.title.Views().emoticonShop = this;
}

bool CEmoticonShopScreen::Create(unsigned idd, plat::ui::Window* parent, int cx, int cy, int nCmdShow) {
    SetBackgroundPath(TitlePath(kLayout.background));
    return CBitmapDialog::Create(idd, parent, cx, cy, nCmdShow);
}

// The id arrays and the member arrays are walked with the same index, which ties slot i of the
// window to element i here.
void CEmoticonShopScreen::DoDataExchange(plat::ui::DataExchange& dx) {
    for (int i = 0; i < kTabs; ++i) plat::ui::DDX_Control(dx, kTabIds[i], m_tabs[i]);
    for (int i = 0; i < kShopSlots; ++i) plat::ui::DDX_Control(dx, kShopSlotIds[i], m_shopSlots[i]);
    for (int i = 0; i < kOwnSlots; ++i) plat::ui::DDX_Control(dx, kOwnSlotIds[i], m_ownSlots[i]);
    for (int i = 0; i < kAttachSlots; ++i) plat::ui::DDX_Control(dx, kAttachSlotIds[i], m_attachSlots[i]);
    // Has to list the members in the order of the rows in kButtons.
    CHoverButton* buttons[] = {&m_btnShopBack, &m_btnShopForward, &m_btnOwnBack, &m_btnOwnForward,
                               &m_btnAttach,   &m_btnDetach,      &m_btnBuy,     &m_btnExit};
    for (std::size_t i = 0; i < std::size(kButtons); ++i) plat::ui::DDX_Control(dx, kButtons[i].id, *buttons[i]);
}

// Loads the pictures for the tabs, slots and buttons. The tabs have a file each, tab0 to tab3,
// while the slots of one kind share a single strip.
bool CEmoticonShopScreen::OnInitDialog() {
    CBitmapDialog::OnInitDialog();
    for (int i = 0; i < kTabs; ++i) {
        char name[40];
        std::snprintf(name, sizeof name, "btn_emotshop_tab%d.bmp", i);
        SetupRadioButton(&m_tabs[i], &kTabRects[i], TitlePath(name).c_str(), nullptr);
    }
    const std::string shopSlot = TitlePath("btn_emotshop_shopslot.bmp");
    for (int i = 0; i < kShopSlots; ++i) SetupRadioButton(&m_shopSlots[i], &kShopSlotRects[i], shopSlot.c_str(), nullptr);
    // Own slots have a fifth frame for an attached emoticon.
    const std::string ownSlot = TitlePath("btn_emotshop_myslot.bmp");
    for (int i = 0; i < kOwnSlots; ++i) {
        m_ownSlots[i].SetStripMode(1);
        SetupRadioButton(&m_ownSlots[i], &kOwnSlotRects[i], ownSlot.c_str(), nullptr);
    }
    const std::string attachSlot = TitlePath("btn_emotshop_attachslot.bmp");
    for (int i = 0; i < kAttachSlots; ++i)
        SetupRadioButton(&m_attachSlots[i], &kAttachSlotRects[i], attachSlot.c_str(), nullptr);
    SetupHoverButtons(kButtons);
    // The previews get their rectangles here. The later Setup calls pass nullptr for the rectangle
    // and change only the picture, so these two calls must come before them.
    m_shopPreview.Setup(nullptr, &kShopPreviewRect, kPreviewOriginX, kPreviewOriginY);
    m_ownPreview.Setup(nullptr, &kOwnPreviewRect, kPreviewOriginX, kPreviewOriginY);
    return true;
}

// ---- entering and the lists ----

void CEmoticonShopScreen::Enter(bool reset, int panel) {
    // A reset goes back to the first set and page and forgets the choices. Without it the page,
    // the set and the own choice stay, so the player comes back to the same place after a purchase
    // or an attach.
    if (reset) {
        m_nShopPage = m_nShopCount = m_nOwnPage = m_nOwnCount = m_nSetCount = 0;
        m_nShopPageCount = m_nOwnPageCount = 0;
        m_nCategory = 0;
        m_nShopItem = m_nOwnItem = m_nAttachSlot = -1;
        m_nShopFrame = m_nOwnFrame = 0;
        Invalidate(true);
    } else {
        RepaintShopTexts();
        RepaintOwnText();
    }
    // The panel says which preview to empty: 0 the shop's, 1 the player's own, 2 both. Another
    // value leaves both as they are.
    if (panel == 0 || panel == 2) {
        m_shopPreview.Setup(nullptr, nullptr, kPreviewOriginX, kPreviewOriginY);
        InvalidateRect(kShopPreviewRect);
    }
    if (panel == 1 || panel == 2) {
        m_ownPreview.Setup(nullptr, nullptr, kPreviewOriginX, kPreviewOriginY);
        InvalidateRect(kOwnPanelRect);
    }
    // The order matters from here on. RefreshTabs needs the set count from BuildCatalogue,
    // RefreshAttachSlots fills m_attach from the list BuildOwnList makes, and RefreshOwnSlots
    // looks up each emoticon's slot in m_attach.
    BuildCatalogue();
    RefreshTabs();
    // The shop's choice goes: the catalogue was built anew, and after a
    // purchase its index would name the emoticon that moved up into it.
    m_nShopItem = -1;
    for (CRadioButton& slot : m_shopSlots) slot.Deselect();
    BuildOwnList();
    RefreshAttachSlots();
    RefreshOwnSlots();
}

// Gets an emoticon's picture from the session's cache, under a file name made from the id: 7 gives
// emot0007.nri. The cache owns the picture, so what is returned must not be used after a purge
// that drops it. Without a cache the answer is null.
KSprite* CEmoticonShopScreen::Picture(u16 id, bool keep) const {
    CEmoticonCache* cache = Context().session.Emoticons();
    if (!cache) return nullptr;
    char file[32];
    std::snprintf(file, sizeof file, "emot%04d.nri", static_cast<int>(id));
    // An acquire sets the picture's keep mark: the picture of an emoticon
    // the player wears keeps it, or leaving the shop would drop what the
    // race shows. A picture that is missing shows nothing for that emoticon.
    keep = keep || Context().title.HasEmoticon(static_cast<s16>(id), true);
    return cache->Acquire(file, id, keep ? 1 : 0);
}

// Copies the sets out of the info database, leaving out empty entries and emoticons the player
// owns. The rest move together at the front: with A, B and C in a set and B owned, C gets index 1.
// The shop slots can then be filled by plain counting, but an index means something else after
// each rebuild.
void CEmoticonShopScreen::BuildCatalogue() {
    const LobbyContext& c = Context();
    m_nSetCount = c.info.EmoticonSetCount();
    // There are at least kSetIds entries, whatever the set count, so a category taken from a set
    // id stays inside the vector.
    m_catalogue.assign(static_cast<std::size_t>(std::max(m_nSetCount, kSetIds)), KEmoticonSet());
    // Each set id, found or not, takes the catalogue entry of its number.
    int filled = 0;
    for (int id = 0; id < kSetIds && filled < m_nSetCount; ++id, ++filled) {
        const KEmoticonSet* set = c.info.FindEmoticonSet(static_cast<u32>(id));
        if (!set) continue;
        KEmoticonSet& entry = m_catalogue[static_cast<std::size_t>(filled)];
        std::copy(std::begin(set->name), std::end(set->name), std::begin(entry.name));
        entry.setId = set->setId;
        entry.count = set->count;
        int copied = 0;
        // Two limits hold here: no more than kSetScan entries are read, and no more are copied
        // than the set's own count.
        for (int i = 0; i < kSetScan && copied < set->count; ++i) {
            const KEmoticonInfo& e = set->entries[i];
            if (e.emoticonId == kNone || c.title.HasEmoticon(static_cast<s16>(e.emoticonId), false)) continue;
            entry.entries[copied++] = e;
        }
    }
    // Counted for the first set. RefreshShopSlots then works out the page count again for the set
    // that is shown.
    m_nShopCount = NotOwnedCount(0);
    m_nShopPageCount = (m_nShopCount + kShopSlots - 1) / kShopSlots;
    RefreshShopSlots();
}

// Counts a set's entries that are still for sale, asking the title manager anew about each. A
// category outside the catalogue counts as 0, which hides the shop slots and leaves no pages.
int CEmoticonShopScreen::NotOwnedCount(int category) const {
    if (category < 0 || category >= static_cast<int>(m_catalogue.size())) return 0;
    const KEmoticonSet& set = m_catalogue[static_cast<std::size_t>(category)];
    int n = 0;
    for (int i = 0; i < kSetScan; ++i) {
        const u16 id = set.entries[i].emoticonId;
        if (id != kNone && !Context().title.HasEmoticon(static_cast<s16>(id), false)) ++n;
    }
    return n;
}

// Shows a tab for each set there is and hides the rest: with three sets the fourth tab disappears.
// Needs the m_nSetCount that BuildCatalogue stores.
void CEmoticonShopScreen::RefreshTabs() {
    for (int i = 0; i < kTabs; ++i) {
        CRadioButton& tab = m_tabs[i];
        if (i >= m_nSetCount) {
            tab.ShowWindow(false);
            continue;
        }
        tab.Reset();
        if (i == m_nCategory) tab.Select();
        tab.ShowWindow(true);
        tab.Invalidate(true);
    }
}

// Fills the nine slots from the current set and page. With 12 emoticons there are (12 + 8) / 9 = 2
// pages, and the second shows indexes 9 to 11 in its first three slots and hides the other six.
void CEmoticonShopScreen::RefreshShopSlots() {
    const int count = NotOwnedCount(m_nCategory);
    // The pages are those of the set shown (the page counted them for set 0
    // only, so a larger set could not be paged to its end).
    m_nShopPageCount = (count + kShopSlots - 1) / kShopSlots;
    for (int i = 0; i < kShopSlots; ++i) {
        CRadioButton& slot = m_shopSlots[i];
        const int index = m_nShopPage * kShopSlots + i;
        if (index >= count) {
            slot.ShowWindow(false);
            continue;
        }
        const KEmoticonInfo& e = m_catalogue[static_cast<std::size_t>(m_nCategory)].entries[index];
        slot.Reset();
        slot.SetItem(Picture(e.emoticonId, false), 0, 0, slot.FrameWidth(), slot.FrameHeight(), 0, "shop",
                     Text(e.nameKey).c_str(), 0, 0, CRadioButton::kNoKind, 0);
        // The choice is an index into the set and not a slot number, so a chosen emoticon is
        // marked again when the player pages away and back.
        if (index == m_nShopItem) slot.Select();
        slot.ShowWindow(true);
        slot.Invalidate(true);
    }
}

// Collects the owned emoticons without the gaps of the title manager's table. The number of owned
// ids limits how many entries are taken, and m_nOwnCount is then set to what was really copied, so
// indexes below it are valid in m_own.
void CEmoticonShopScreen::BuildOwnList() {
    const CTitleManager& title = Context().title;
    m_nOwnCount = 0;
    for (int id = 0; id < kOwnedLimit; ++id)
        if (title.HasEmoticon(static_cast<s16>(id), false)) ++m_nOwnCount;
    m_own.clear();
    for (const KEmoticonInfo& e : title.ownedEmoticons) {
        if (static_cast<int>(m_own.size()) >= m_nOwnCount) break;
        if (e.emoticonId != kNone) m_own.push_back(e);
    }
    m_nOwnCount = static_cast<int>(m_own.size());
    m_nOwnPageCount = (m_nOwnCount + kOwnSlots - 1) / kOwnSlots;
}

// Rebuilds m_attach from m_own, with the worn slot as the index: an emoticon with wornSlot 4 goes
// to the fifth place. Each entry is reset first, so an emoticon that was taken off does not
// linger. If two name the same slot, the later one in the list is shown.
void CEmoticonShopScreen::RefreshAttachSlots() {
    for (KEmoticonInfo& a : m_attach) a.Reset();
    for (const KEmoticonInfo& e : m_own)
        // The worn slot is the server's number: only the ten keys exist.
        if (e.wornSlot != kNotWorn && e.wornSlot < kAttachSlots) m_attach[e.wornSlot] = e;
    for (int i = 0; i < kAttachSlots; ++i) {
        CEmoticonButton& slot = m_attachSlots[i];
        const KEmoticonInfo& e = m_attach[i];
        if (e.emoticonId == kNone) {
            slot.ShowWindow(false);
            continue;
        }
        slot.Reset();
        // The pictures are asked for with the keep mark, since these emoticons are worn and must
        // outlast the purge on leaving.
        slot.SetItem(Picture(e.emoticonId, true), 0, 0, slot.FrameWidth(), slot.FrameHeight(), 0, "shop", nullptr, i,
                     0, CRadioButton::kDetach);
        if (i == m_nAttachSlot) slot.Select();
        slot.ShowWindow(true);
        slot.Invalidate(true);
    }
}

// Fills the six slots from the current page of m_own. Needs an m_attach that is up to date,
// because each slot is also told which attach slot its emoticon is on.
void CEmoticonShopScreen::RefreshOwnSlots() {
    for (int i = 0; i < kOwnSlots; ++i) {
        CEmoticonButton& slot = m_ownSlots[i];
        const int index = m_nOwnPage * kOwnSlots + i;
        if (index >= m_nOwnCount) {
            slot.ShowWindow(false);
            continue;
        }
        const KEmoticonInfo& e = m_own[static_cast<std::size_t>(index)];
        // Stays -1 for an emoticon that is on no attach slot.
        int key = -1;
        for (int k = 0; k < kAttachSlots && key < 0; ++k)
            if (m_attach[k].emoticonId == e.emoticonId) key = k;
        slot.Reset();
        slot.SetItem(Picture(e.emoticonId, false), 0, 0, slot.FrameWidth(), slot.FrameHeight(), 0, "shop",
                     Text(e.nameKey).c_str(), key, 0, CRadioButton::kAttach);
        if (index == m_nOwnItem) slot.Select();
        slot.ShowWindow(true);
        slot.Invalidate(true);
    }
}

// A hidden slot gives kNone. RefreshShopSlots hides the slots past the end of the set, so a
// visible one has an index inside it.
u16 CEmoticonShopScreen::ShopSlotEmoticon(int i) const {
    const int index = m_nShopPage * kShopSlots + i;
    if (i < 0 || i >= kShopSlots || !m_shopSlots[i].IsWindowVisible()) return kNone;
    return m_catalogue[static_cast<std::size_t>(m_nCategory)].entries[index].emoticonId;
}

// Checks against the own count instead of the window's visibility, so the answer follows the list
// and not what is drawn.
u16 CEmoticonShopScreen::OwnSlotEmoticon(int i) const {
    const int index = m_nOwnPage * kOwnSlots + i;
    if (i < 0 || i >= kOwnSlots || index >= m_nOwnCount) return kNone;
    return m_own[static_cast<std::size_t>(index)].emoticonId;
}

// ---- the player's choices ----

bool CEmoticonShopScreen::OnCommand(int id, plat::ui::Cmd code) {
    if (code != plat::ui::Cmd::Clicked) return CBitmapDialog::OnCommand(id, code);
    int i;
    // The tabs and slots are looked up by position first, and a negative result passes the id on
    // to the next array. What is in none of them is a single button or goes to the base class.
    if ((i = IndexOfControl(kTabIds, id)) >= 0) OnTab(i);
    else if ((i = IndexOfControl(kShopSlotIds, id)) >= 0) OnShopSlot(i);
    else if ((i = IndexOfControl(kOwnSlotIds, id)) >= 0) OnOwnSlot(i);
    else if ((i = IndexOfControl(kAttachSlotIds, id)) >= 0) OnAttachSlot(i);
    else {
        switch (id) {
        case kShopBack: OnPage(m_nShopPage, m_nShopPageCount, -1, &CEmoticonShopScreen::RefreshShopSlots); break;
        case kShopForward: OnPage(m_nShopPage, m_nShopPageCount, 1, &CEmoticonShopScreen::RefreshShopSlots); break;
        case kOwnBack: OnPage(m_nOwnPage, m_nOwnPageCount, -1, &CEmoticonShopScreen::RefreshOwnSlots); break;
        case kOwnForward: OnPage(m_nOwnPage, m_nOwnPageCount, 1, &CEmoticonShopScreen::RefreshOwnSlots); break;
        case kBuy: OnBuy(); break;
        case kAttach: OnAttach(); break;
        case kDetach: OnDetach(); break;
        case kExit: OnExit(); break;
        default: return CBitmapDialog::OnCommand(id, code);
        }
    }
    return true;
}

// Changes the set and starts at its first page. The old choice is dropped because its index would
// point at a different emoticon in the new set. The new values must be stored before
// RefreshShopSlots, which reads them.
void CEmoticonShopScreen::OnTab(int i) {
    if (i == m_nCategory) return;
    m_nShopPage = 0;
    m_nShopItem = -1;
    m_nCategory = i;
    for (int t = 0; t < kTabs; ++t) t == i ? m_tabs[t].Select() : m_tabs[t].Deselect();
    RefreshShopSlots();
    RepaintShopTexts();
}

void CEmoticonShopScreen::OnShopSlot(int i) {
    // Turns the slot into an index within the set: slot 2 on the second page is 1 * 9 + 2 = 11.
    // OnBuy and OnPaint use this index directly.
    const int index = m_nShopPage * kShopSlots + i;
    if (index == m_nShopItem) return;
    m_nShopItem = index;
    m_shopPreview.Setup(Picture(ShopSlotEmoticon(i), false), nullptr, kPreviewOriginX, kPreviewOriginY);
    m_nShopFrame = 0;
    for (int s = 0; s < kShopSlots; ++s) s == i ? m_shopSlots[s].Select() : m_shopSlots[s].Deselect();
    RepaintShopTexts();
}

// Chooses an owned emoticon and drops the choice among the attach slots. With both set, the text
// would be that of the owned one while OnDetach still acted on the other.
void CEmoticonShopScreen::OnOwnSlot(int i) {
    const int index = m_nOwnPage * kOwnSlots + i;
    if (index == m_nOwnItem) return;
    m_nOwnItem = index;
    m_nAttachSlot = -1;
    m_ownPreview.Setup(Picture(OwnSlotEmoticon(i), false), nullptr, kPreviewOriginX, kPreviewOriginY);
    m_nOwnFrame = 0;
    for (int s = 0; s < kOwnSlots; ++s) s == i ? m_ownSlots[s].Select() : m_ownSlots[s].Deselect();
    for (CEmoticonButton& slot : m_attachSlots) slot.Deselect();
    RepaintOwnText();
}

// The counterpart of OnOwnSlot: chooses a worn emoticon and drops the own choice, so OnAttach has
// nothing to work on until an own slot is clicked again.
void CEmoticonShopScreen::OnAttachSlot(int i) {
    if (i == m_nAttachSlot) return;
    m_nOwnItem = -1;
    m_nAttachSlot = i;
    m_ownPreview.Setup(Picture(m_attach[i].emoticonId, true), nullptr, kPreviewOriginX, kPreviewOriginY);
    m_nOwnFrame = 0;
    for (int s = 0; s < kAttachSlots; ++s) s == i ? m_attachSlots[s].Select() : m_attachSlots[s].Deselect();
    for (CEmoticonButton& slot : m_ownSlots) slot.Deselect();
    RepaintOwnText();
}

// Turns pages for both lists; page refers to the member to change and refresh redraws its slots. A
// step outside 0 to pageCount - 1 changes nothing: with two pages, a step on from page 1 gives 2
// and is refused. With no pages both directions are refused.
void CEmoticonShopScreen::OnPage(int& page, int pageCount, int step, void (CEmoticonShopScreen::*refresh)()) {
    const int next = page + step;
    if (next < 0 || next > pageCount - 1) {
        Context().frame.PlayEffect("lobby_cancle");
        return;
    }
    page = next;
    Context().frame.PlayEffect("lobby_cursor");
    (this->*refresh)();
}

// Checks the choice, then leads to the web shop or asks the player and sends the request. The
// emoticon is not added here and the money is not taken off here.
void CEmoticonShopScreen::OnBuy() {
    const LobbyContext& c = Context();
    if (m_nCategory < 0 || m_nShopItem < 0 || m_nShopItem >= KEmoticonSet::kEntries) return;
    // This is a copy, so it stays good even if the catalogue is rebuilt while one of the boxes
    // below is open.
    const KEmoticonInfo item = m_catalogue[static_cast<std::size_t>(m_nCategory)].entries[m_nShopItem];
    if (item.emoticonId == kNone) return;
    PlayEffect("lobby_ok");
    // Emoticons sold on the web leave here, before the checks on the owned count and the player's
    // money, which belong to purchases made with PD.
    if (item.webShopOnly != 0) {
        CWebShopPopup shop(c);
        shop.SetBackgroundPath(TitlePath("bg_webshop.bmp"));
        shop.SetParams(CWebShopPopup::kEmoticon, item.emoticonId, -1, 1000);
        shop.DoModal();
        return;
    }
    const PlayerInfo* own = c.title.ownInfo;
    if (!own) return;
    // The table holds 500: a 501st is refused here, before it is bought.
    if (c.title.ownedEmoticonCount >= kOwnedLimit) {
        c.title.ShowNotice(Text("PANEL_EMOT_FULL").c_str(), MessageBoxKind::Ok);
        return;
    }
    // A price equal to the player's money is still allowed: 500 PD buys an emoticon that costs
    // 500.
    if (item.price > own->money) {
        c.title.ShowNotice(Text("PANEL_HAVE_NOT_MONEY").c_str(), MessageBoxKind::Ok);
        return;
    }
    char text[512];
    std::snprintf(text, sizeof text, "%s : %s\n%s : %10u PD\n%s : %10u PD\n\n%s", Text("PD_EMOT_NAME").c_str(),
                  Text(item.nameKey).c_str(), Text("PD_PRICE").c_str(), item.price, Text("PD_USER_MONEY").c_str(),
                  own->money, Text("PD_SELECT_EMOT_BUY").c_str());
    if (!CMessageBox::Ask(c, text, MessageBoxKind::OkCancel, 0)) return;
    c.network.SendBuyEmoticonRequest(item.emoticonId);
    // The page takes no more input once the request is out, so a second click cannot buy twice. It
    // has to be enabled again from outside this method.
    EnableWindow(false);
}

// Puts the chosen emoticon on the first free attach slot. One that is already worn is refused with
// a sound, so the same emoticon is not sent for a second slot.
void CEmoticonShopScreen::OnAttach() {
    if (m_nOwnItem < 0 || m_nOwnItem >= m_nOwnCount) return;
    const u16 id = m_own[static_cast<std::size_t>(m_nOwnItem)].emoticonId;
    for (const KEmoticonInfo& a : m_attach)
        if (a.emoticonId == id) {
            Context().frame.PlayEffect("lobby_cancle");
            return;
        }
    for (int i = 0; i < kAttachSlots; ++i) {
        // With slots 0 and 1 taken and 2 free, the request names slot 2. If the ten slots are
        // full, the loop ends and nothing is sent.
        if (m_attach[i].emoticonId != kNone) continue;
        PlayEffect("lobby_ok");
        Context().network.SendAttachEmoticonRequest(static_cast<u8>(i), id);
        EnableWindow(false);
        return;
    }
}

// The request names the slot and not the emoticon. m_attach stays as it is until the lists are
// built again.
void CEmoticonShopScreen::OnDetach() {
    if (m_nAttachSlot < 0) return;
    PlayEffect("lobby_ok");
    Context().network.SendDetachEmoticonRequest(static_cast<u8>(m_nAttachSlot));
    EnableWindow(false);
}

// Drops the cached pictures before leaving the page. Whatever still points at them has to be
// cleared in the same call, or the next tick or paint would use freed pictures.
void CEmoticonShopScreen::OnExit() {
    if (CEmoticonCache* cache = Context().session.Emoticons()) cache->Purge();
    // The purge freed the pictures the previews held.
    m_shopPreview.Setup(nullptr, nullptr, kPreviewOriginX, kPreviewOriginY);
    m_ownPreview.Setup(nullptr, nullptr, kPreviewOriginX, kPreviewOriginY);
    // The attach slots are not reset, since their pictures were acquired with the keep mark.
    for (CRadioButton& slot : m_shopSlots) slot.Reset();
    for (CEmoticonButton& slot : m_ownSlots) slot.Reset();
    Context().frame.SetPage(Page::ChannelList);
}

// ---- drawing ----

void CEmoticonShopScreen::RepaintShopTexts() {
    for (const Rect& r : {kItemTextRect, kPriceRect, kMoneyMarkRect}) InvalidateRect(r);
}

// Invalidates just the text. The preview beside it is drawn again by the next tick.
void CEmoticonShopScreen::RepaintOwnText() { InvalidateRect(kOwnTextRect); }

// Moves a preview on by one frame and draws it straight to the window. A picture with four frames
// runs 1, 2, 3, 0 after a new choice, since the counter is raised before drawing. With one frame
// or none it stays at 0.
void CEmoticonShopScreen::TickPreview(CSpritePreview& preview, int& frame, u32 back) {
    KSprite* picture = preview.Pack();
    if (!picture) return;
    const int frames = picture->GetFrameCount("shop");
    if (++frame >= frames) frame = 0;
    plat::ui::WindowDC dc(*this);
    preview.DrawSprite(dc, "shop", frame, 1.0f, true, back);
}

// Each preview has its own frame counter and background colour, so the two run independently.
void CEmoticonShopScreen::OnTick() {
    TickPreview(m_shopPreview, m_nShopFrame, kShopPreviewBack);
    TickPreview(m_ownPreview, m_nOwnFrame, kOwnPreviewBack);
}

// Draws the texts and the price's mark for the present choices; the previews are left to OnTick.
// The price is a plain number, and the mark beside it shows whether it is in PD or won.
void CEmoticonShopScreen::OnPaint(plat::ui::PaintDC& dc) {
    const LobbyContext& c = Context();
    if (const plat::FontPtr& f = plat::ui::GetFrameFonts().normal) dc.SelectFont(f);
    dc.SetBkMode(plat::BkMode::Transparent);
    // The index is checked against the set's fixed size, and the entry found may still be empty,
    // so the id is tested before anything is drawn.
    if (m_nShopItem >= 0 && m_nShopItem < KEmoticonSet::kEntries && m_nCategory >= 0) {
        const KEmoticonInfo& item = m_catalogue[static_cast<std::size_t>(m_nCategory)].entries[m_nShopItem];
        if (item.emoticonId != kNone) {
            if (KSprite* lobby = c.title.lobbySprite) {
                if (item.webShopOnly == 1) lobby->DrawToDC(&dc, "cash", 1, kWonMark.x, kWonMark.y);
                else lobby->DrawToDC(&dc, "cash", 0, kCashMark.x, kCashMark.y);
            }
            char price[16];
            std::snprintf(price, sizeof price, "%d", static_cast<int>(item.price));
            plat::ui::DrawShadowText(dc, price, kPriceRect, plat::kTextRight, kWhite);
            plat::ui::DrawShadowText(dc, Text(item.text), kItemTextRect, plat::kTextWordBreak, kWhite);
        }
    }
    std::string own;
    // The own choice goes first and the attach slot is used when there is none. The own index is
    // checked against the count because the list can get shorter while the choice stays.
    if (m_nOwnItem >= 0 && m_nOwnItem < m_nOwnCount) own = Text(m_own[static_cast<std::size_t>(m_nOwnItem)].text);
    else if (m_nAttachSlot >= 0) own = Text(m_attach[m_nAttachSlot].text);
    if (!own.empty()) plat::ui::DrawShadowText(dc, own, kOwnTextRect, plat::kTextWordBreak, kWhite);
}
