/*
 * Turns a click on a parts row into an equip or release request. SetPart keeps pointers into the
 * caller's car record, which painting and clicking read later, so that record has to outlive its
 * use here. A press arms the row, and the release checks for conflicts, asks if needed and sends.
 * Sending changes nothing locally; the row looks different only after the next SetPart.
 */
#include "lobbyui/controls/CPartsButton.h"

#include "client/net/CNetworkDevice.h"
#include "engine/info/KCarInfo.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Paint.h"

#include <cstring>

namespace {
constexpr u8 kEquipped = 0x40;
constexpr u8 kNoPart = 255;

// Tests one bit of a set packed eight ids to a byte: id 19 is bit 3 of byte 2.
bool Compatible(const KPartInfo& part, u8 id) { return (part.textC[id / 8] >> (id % 8)) & 1; }
}  // namespace

// The null part keeps DrawItem and clicks from using a record, and the car id of -1 makes Send
// return early.
void CPartsButton::Reset() {
    m_nCarId = -1;
    m_pPart = nullptr;
    m_pCarParts = nullptr;
    m_bEquipped = m_bPressed = 0;
    m_rcPosition = {};
}

void CPartsButton::Place(int left, int top, int right, int bottom) {
    m_rcPosition = {left, top, right, bottom};
    MoveWindow(m_rcPosition, true);
    IControlHost* host = Host();
    LoadBitmaps(host ? host->HostTitlePath("btn_partslistN.bmp").c_str() : "btn_partslistN.bmp");
}

void CPartsButton::SetPart(KPartInfo* carParts, KPartInfo* part, int carId) {
    m_pCarParts = carParts;
    m_pPart = part;
    m_nCarId = carId;
    // A copy of the bit taken now; Conflicts reads the flags of the record at the time of the
    // click instead.
    m_bEquipped = part && (part->flags & kEquipped) ? 1 : 0;
    IControlHost* host = Host();
    const char* file = m_bEquipped ? "btn_partslistA.bmp" : "btn_partslistN.bmp";
    LoadBitmaps(host ? host->HostTitlePath(file).c_str() : file);
    Invalidate(true);
}

std::string CPartsButton::NameOf(const KPartInfo& part) const {
    IControlHost* host = Host();
    // The key may fill its array without a terminator, so its length is bounded by the array size.
    const std::string key(part.nameKey, strnlen(part.nameKey, sizeof part.nameKey));
    return host ? host->HostText(key.c_str()) : std::string();
}

std::vector<u8> CPartsButton::Conflicts(std::string* names) const {
    std::vector<u8> ids;
    if (!m_pPart || !m_pCarParts || m_pPart->partId == kNoPart) return ids;
    for (int i = 0; i < KCarInfo::kPartSlots; ++i) {
        const KPartInfo& p = m_pCarParts[i];
        // The clicked part itself is not left out, so an equipped part stays off the list only if
        // its own bit is set in its set.
        if (p.partId == kNoPart || !(p.flags & kEquipped) || Compatible(*m_pPart, p.partId)) continue;
        ids.push_back(p.partId);
        if (names) *names += " [" + NameOf(p) + "]";
    }
    return ids;
}

void CPartsButton::Send(u8 part, const std::vector<u8>& ids) {
    IControlHost* host = Host();
    CNetworkDevice* net = host ? host->Network() : nullptr;
    if (!net || m_nCarId < 0) return;
    net->SendEquipPartsRequest(static_cast<u16>(m_nCarId), part, static_cast<u8>(ids.size()), ids.data());
}

void CPartsButton::DrawItem(plat::ui::DrawItemInfo& info) {
    CHoverButton::DrawItem(info);
    if (!info.dc || !m_pPart) return;
    plat::Canvas& dc = *info.dc;
    dc.Save();
    dc.SelectFont(plat::ui::GetFrameFonts().normal);
    dc.SetBkMode(plat::BkMode::Transparent);
    const std::string name = NameOf(*m_pPart);
    dc.SetTextColor(0x000000);
    // The black copy one pixel down and right goes first, so the white text covers it and leaves a
    // shadow.
    dc.TextOut(11, 9, name);
    dc.SetTextColor(0xFFFFFF);
    dc.TextOut(10, 8, name);
    dc.Restore();
}

void CPartsButton::OnLButtonDown(unsigned mods, plat::Point pt) {
    m_bPressed = 1;
    CHoverButton::OnLButtonDown(mods, pt);
}

void CPartsButton::OnLButtonUp(unsigned mods, plat::Point pt) {
    IControlHost* host = Host();
    // A release counts only after a press on this row, so a button pressed elsewhere and let go
    // here sends nothing.
    if (m_bPressed && m_pPart && host) {
        const bool equip = m_bEquipped == 0;
        std::string text = "[" + NameOf(*m_pPart) + "] " + host->HostText("PD_PARTS_IS_EQUIP");
        // Appends the conflicting names to the question, so the part's own name and the first text
        // have to be in place before this call.
        const std::vector<u8> conflicts = Conflicts(&text);
        // Conflicts are handled before the equipped state is looked at, so the confirmed request
        // names the clicked part in either case.
        if (!conflicts.empty()) {
            text += host->HostText("PD_PARTS_RELEASE");
            if (host->Confirm(text.c_str())) Send(m_pPart->partId, conflicts);
        } else if (equip) {
            Send(m_pPart->partId, {});
        } else {
            Send(kNoPart, {m_pPart->partId});
        }
    }
    m_bPressed = 0;
    CHoverButton::OnLButtonUp(mods, pt);
}
