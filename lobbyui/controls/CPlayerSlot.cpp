/*
 * Shows a room place as a background strip with the occupant's car, icon and name composed over
 * it, and opens a profile on a click. LoadStateBitmaps prepares the strips and the hit rectangle,
 * SetPlayer attaches a record and loads its car, and UpdateStateBitmap picks the strip from the
 * room's rules. The player record is shared, not copied: drawing and clicks read it live through
 * m_pPlayer, so it has to stay valid while attached. The car sprite belongs to the slot and is
 * deleted on replacement and destruction.
 */
#include "lobbyui/controls/CPlayerSlot.h"

#include "client/net/CNetworkDevice.h"
#include "client/title/CTitleManager.h"
#include "engine/graphics/KSprite.h"
#include "engine/resources/KResourceManager.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/Paint.h"

#include <cstring>
#include <string>

namespace {
constexpr u8 kEquipped = 0x40;
constexpr int kRoomPartSlots = 10;
// Player numbers count from 0, so 7 is the eighth place.
constexpr u16 kLastPlace = 7;

// The strips in the order they load.
struct StripFile {
    const char* file;
    int strip;
};
// Each file names its strip index, so the order of this table need not follow the enum.
constexpr StripFile kStripFiles[] = {
    {"btn_roomempty.bmp", CPlayerSlot::kStripEmpty},        {"btn_room_red.bmp", CPlayerSlot::kStripRed},
    {"btn_roomnormal.bmp", CPlayerSlot::kStripNormal},      {"btn_room_head_red.bmp", CPlayerSlot::kStripRedMaster},
    {"btn_room_head_blue.bmp", CPlayerSlot::kStripMaster}, {"btn_room_ob.bmp", CPlayerSlot::kStripObserver},
};
}  // namespace

CPlayerSlot::CPlayerSlot() : CStripButton(3, true) {}

CPlayerSlot::~CPlayerSlot() { ReleaseStateBitmaps(); }

// Setting m_nCurrent to -1 makes DrawItem return early, so the emptied strips are not drawn until
// one is selected again.
void CPlayerSlot::ReleaseStateBitmaps() {
    delete m_pCarSprite;
    m_pCarSprite = nullptr;
    for (int i = 0; i < kStripCount; ++i) {
        m_strips[i] = plat::Surface();
        m_loaded[i] = false;
    }
    m_nCurrent = -1;
}

void CPlayerSlot::LoadStateBitmaps(int left, int top, int right, int bottom) {
    m_nSlotState = kEmpty;
    m_rcPosition = {left, top, right, bottom};
    MoveWindow(m_rcPosition, true);
    // The same size as the position but with its corner at 0, 0, since drawing and the mouse test
    // work in the button's own coordinates.
    m_rcItem = {0, 0, right - left, bottom - top};
    IControlHost* host = Host();
    for (const StripFile& f : kStripFiles) {
        const std::string path = host ? host->HostTitlePath(f.file) : std::string(f.file);
        LoadStateBitmap(path.c_str(), f.strip);
    }
    m_nCurrent = kStripEmpty;
}

void CPlayerSlot::LoadStateBitmap(const char* path, int strip) {
    if (strip < 0 || strip >= kStripCount) return;
    // Every load goes through the same two frame size members, and DrawItem cuts all strips by
    // them, so the strips need equal frame sizes.
    m_loaded[strip] = LoadStripSurface(path, 3, m_strips[strip], m_nFrameWidth, m_nFrameHeight);
    SetWindowSize(m_nFrameWidth, m_nFrameHeight);
}

void CPlayerSlot::SetPlayer(PlayerInfo* player) {
    m_nSlotState = kOccupied;
    m_pPlayer = player;
    // The old sprite goes before the new one is looked up, so a missing host, a null player or a
    // short file name leaves the slot without a car rather than with the previous one.
    delete m_pCarSprite;
    m_pCarSprite = nullptr;
    IControlHost* host = Host();
    KResourceManager* resources = host ? host->Resources() : nullptr;
    if (player && resources) {
        const char* file = player->car.spriteFile;
        const std::size_t n = strnlen(file, sizeof player->car.spriteFile);
        // Swaps the last four characters for the room suffix: "car01.nri" becomes "car01_r.nri". A
        // name of four characters or fewer has nothing left in front and loads no sprite.
        if (n > 4) {
            const std::string name = std::string(file, n - 4) + "_r.nri";
            m_pCarSprite = resources->LoadSprite(name.c_str(), 0);
        }
    }
    UpdateStateBitmap();
    // Has to follow the sprite load, because the palette is applied to the sprite itself.
    ApplyPalette();
    Invalidate(true);
}

// m_pPlayer and the car sprite stay attached; whether the occupant is still drawn or clickable
// depends on the record's own occupied flag.
void CPlayerSlot::Clear() {
    m_bPressed = 0;
    m_nSlotState = kEmpty;
    m_nCurrent = kStripEmpty;
    Invalidate(true);
}

bool CPlayerSlot::IsMaster() const {
    IControlHost* host = Host();
    const CTitleManager* title = host ? host->Title() : nullptr;
    // Without a record, host or title nobody counts as master.
    return m_pPlayer && title && m_pPlayer->number == title->currentRoom.master;
}

void CPlayerSlot::UpdateStateBitmap() {
    if (!m_pPlayer) return;
    IControlHost* host = Host();
    const RoomModes modes = host ? host->Modes() : RoomModes{};
    const CTitleManager* title = host ? host->Title() : nullptr;
    const int players = title ? title->currentRoom.players : 0;
    const u8 team = m_pPlayer->team;
    int strip;
    // Tested before the master rule, so the last place shows the observer strip in such a room
    // even if its player is the master.
    if (modes.observer && m_pPlayer->number == kLastPlace) strip = kStripObserver;
    else if (!IsMaster()) {
        if (modes.teamMode) strip = team == 0 ? kStripRed : team == 1 ? kStripNormal : kStripObserver;
        else strip = m_pPlayer->number == kLastPlace && players < 8 ? kStripObserver : kStripNormal;
    } else if (!modes.teamMode) {
        strip = kStripMaster;
    } else {
        strip = team == 0 ? kStripRedMaster : team == 1 ? kStripMaster : kStripObserver;
    }
    SelectStateBitmap(strip);
    Invalidate(true);
}

void CPlayerSlot::ApplyPalette() {
    if (!m_pPlayer || !m_pCarSprite) return;
    IControlHost* host = Host();
    if (!host) return;
    const RoomModes modes = host->Modes();
    // Outside race mode the team decides: team 0 takes palette 5, any other team 6. In race mode
    // the low four bits of the class colour are the palette, so 0x23 gives 3.
    const int palette = modes.gameMode != GameMode::Race ? (m_pPlayer->team != 0 ? 6 : 5) : (m_pPlayer->car.classColour & 0x0F);
    m_pCarSprite->ChangePalette(static_cast<s8>(palette), host->Resources(), 0);
}

void CPlayerSlot::SetPlayerState(u8 state) {
    if (!m_pPlayer) return;
    // Writes into the shared record, so other readers of it see the new state too.
    m_pPlayer->state = state;
    Invalidate(true);
}

void CPlayerSlot::SelectStateBitmap(int strip) {
    // An index out of range keeps the strip already shown.
    if (strip >= 0 && strip < kStripCount) m_nCurrent = strip;
}

int CPlayerSlot::FrameFor(unsigned itemState) const {
    if (itemState & plat::ui::ODS_SELECTED) return 1;
    return m_bHover ? 2 : 0;
}

void CPlayerSlot::DrawItem(plat::ui::DrawItemInfo& info) {
    // The check on m_nCurrent also guards the array accesses below, which use it as an index.
    if (!info.dc || m_nCurrent < 0 || m_nSlotState == kClosed || m_nFrameWidth <= 0 || m_nFrameHeight <= 0) return;
    plat::Surface frame(m_nFrameWidth, m_nFrameHeight, plat::ui::TheCompositor().Format());
    plat::Canvas dc(&frame);
    // The frames lie side by side, so with a frame width of 120 the hovered frame starts at x 240.
    // A strip that failed to load is skipped, and the occupant is still drawn.
    if (m_loaded[m_nCurrent])
        dc.BitBlt(0, 0, m_nFrameWidth, m_nFrameHeight, m_strips[m_nCurrent], m_nFrameWidth * FrameFor(info.state), 0);
    if (m_pPlayer && m_pPlayer->occupied) {
        const int height = m_rcItem.bottom - m_rcItem.top, width = m_rcItem.right - m_rcItem.left;
        if (m_pCarSprite) {
            m_pCarSprite->DrawToDC(&dc, "0", 0, 50, height - 40);
            // Equipped parts are drawn at the same point as the car, after it and in slot order,
            // so later slots lie over earlier ones.
            for (int i = 0; i < kRoomPartSlots; ++i) {
                const KPartInfo& p = m_pPlayer->car.parts[i];
                if (p.partId != 255 && (p.flags & kEquipped)) m_pCarSprite->DrawToDC(&dc, p.nameKey, 0, 50, height - 40);
            }
        }
        IControlHost* host = Host();
        if (const plat::ui::ImageList* icons = host ? host->LevelIcons() : nullptr)
            icons->Draw(dc, m_pPlayer->level, {4, 5}, plat::ui::ILD_TRANSPARENT);
        dc.SelectFont(plat::ui::GetFrameFonts().normal);
        dc.SetBkMode(plat::BkMode::Transparent);
        dc.SetTextColor(0x000000);
        plat::Rect name{21, 5, width, 20};
        dc.DrawText(std::string(m_pPlayer->nickname, strnlen(m_pPlayer->nickname, sizeof m_pPlayer->nickname)), name,
                    plat::kTextLeft);
        if (KSprite* lobby = host ? host->InterfaceSprites() : nullptr) {
            // The master never shows the ready mark of state 3, while the mark of state 2 appears
            // for any player.
            if (!IsMaster() && m_pPlayer->state == 3) lobby->DrawToDC(&dc, "ready", 0, 13, 73);
            if (m_pPlayer->state == 2) lobby->DrawToDC(&dc, "ready", 1, 13, 73);
        }
    }
    info.dc->BitBlt(0, 0, m_nFrameWidth, m_nFrameHeight, frame, 0, 0);
}

void CPlayerSlot::OnLButtonDown(unsigned mods, plat::Point pt) {
    m_bPressed = 1;
    CStripButton::OnLButtonDown(mods, pt);
}

void CPlayerSlot::OnLButtonUp(unsigned mods, plat::Point pt) {
    IControlHost* host = Host();
    IProfilePopupView* popup = host ? host->ProfilePopup() : nullptr;
    CTitleManager* title = host ? host->Title() : nullptr;
    // The press must have begun on this slot and the release must fall inside it, so dragging off
    // before letting go cancels the click.
    if (m_pPlayer && m_pPlayer->occupied && m_bPressed && m_rcItem.Contains(pt) && popup && !popup->IsProfileShown() &&
        title && title->ownInfo) {
        if (m_pPlayer->number != title->ownInfo->number) {
            if (CNetworkDevice* net = host->Network())
                net->SendProfileRequest(m_pPlayer->channel, m_pPlayer->room, m_pPlayer->number);
            // The popup is told even when there is no network device and no request went out.
            popup->SetRequested(*m_pPlayer);
        } else if (!popup->HoldsProfile()) {
            popup->ShowLocalProfile(*title->ownInfo);
        }
    }
    // Cleared on every release, so a later release without its own press opens nothing.
    m_bPressed = 0;
    CStripButton::OnLButtonUp(mods, pt);
}
