/*
 * Chooses each row's colours and shadows by comparing the player's level with the channel's
 * limits, afresh on each call, so a changed level shows at the next repaint.
 */
#include "lobbyui/controls/CChannelListCtrl.h"

#include "client/title/CTitleManager.h"
#include "lobbyui/controls/IControlHost.h"

namespace {
constexpr u32 kWhite = 0xFFFFFF, kYellow = 0xFFFF00, kGrey = 0xC0C0C0;
}  // namespace

CChannelListCtrl::CChannelListCtrl() { m_crHighlightedText = kGrey; }

CSortListCtrl::RowLook CChannelListCtrl::LookOf(int row, unsigned rowState) const {
    RowLook look;
    look.highlighted = SelectionShown(rowState);
    look.keepAlignment = false;
    // A row counts as closed until proven open: no host, no title manager, no player info or an
    // index outside the table all leave it grey.
    bool open = false;
    IControlHost* host = ControlHostOf(this);
    const CTitleManager* title = host ? host->Title() : nullptr;
    const intptr_t channel = GetItemData(row);
    if (title && title->ownInfo && channel >= 0 && channel < CTitleManager::kChannels) {
        const ChannelInfo& c = title->channels[channel];
        const u8 level = title->ownInfo->level;
        // Both limits are included: with limits 5 and 10, level 10 is open and level 11 closed.
        open = c.minimumLevel <= level && level <= c.maximumLevel;
    }
    if (open) {
        look.label = look.highlighted ? kWhite : kYellow;
        look.columns = look.highlighted ? m_crHighlightedText : kYellow;
        look.labelShadow = look.columnShadow = true;
    } else {
        look.label = look.columns = look.highlighted ? kWhite : kGrey;
        look.labelShadow = look.columnShadow = false;
    }
    return look;
}
