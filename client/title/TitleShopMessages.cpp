// The answers to the purchases and changes of the first-car screen, the item
// shop, the car shop, the garage and the emoticon shop. Capacities are kept:
// the 101st car is refused with PANEL_CAR_FULL, the 501st emoticon with
// PANEL_EMOT_FULL; slot numbers outside their tables change nothing.
#include "client/title/CTitleManager.h"
#include "client/title/TitleMessagesInternal.h"

#include "engine/info/KInfoDatabase.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

using namespace lobbymsg;

namespace {

// Turns a purchase result code into its text table key. Code 7 means a full table, whose wording
// depends on what was bought, so the caller passes that key as seven. Codes without a text give
// null, which the callers show as an empty box.
const char* PurchaseKey(u8 result, const char* seven) {
    switch (result) {
        case 2: return "PANEL_ALREADY_HAD_PARTS";
        case 3: return "PANEL_HAVE_NOT_CAR_TO_ATTACH";
        case 6: return "PANEL_HAVE_NOT_MONEY";
        case 7: return seven;
        case 12: return "PANEL_BUY_DBERR";
        case 17: return "PANEL_EVENT_LIMIT_BUY";
        default: return nullptr;
    }
}

}  // namespace

// ---- BuyItemResult (47), SellItemResult (48) ----

void CTitleManager::OnBuyItemResult(ByteReader r) {
    // The fields after the result are read only when it is 0. Each Get call returns the reader for
    // the next one, so one Overrun check after the last read drops a short message before anything
    // is changed.
    u8 result = 0, slot = 0, item = 0;
    u32 money = 0;
    r = GetU8(r, &result);
    if (result == 0) {
        r = GetU32(r, &money);
        r = GetU8(r, &slot);
        r = GetU8(r, &item);
    }
    if (r.Overrun() || !ownInfo) return;
    if (result == 6 || result == 7) {
        ShowNotice(Text(result == 6 ? "PANEL_HAVE_NOT_MONEY" : "PANEL_FULL_ITEMSLOT"), MessageBoxKind::Ok);
        return;
    }
    if (result != 0) return;
    ownInfo->money = money;
    // The balance is already taken over here. A slot outside the table therefore still updates the
    // money, but writes no item, refreshes nothing and plays no sound.
    if (slot >= PlayerInfo::kItemSlots) return;
    ownInfo->items[slot] = item;
    ViewOr(views_.itemShop).RefreshMyItems(slot, 0);
    ClientOr(services_.client).PlayEffect("lobby_ok");
}

void CTitleManager::OnSellItemResult(ByteReader r) {
    u8 result = 0, slot = 0;
    u32 money = 0;
    r = GetU8(r, &result);
    if (result == 0) {
        r = GetU32(r, &money);
        r = GetU8(r, &slot);
    }
    if (r.Overrun() || !ownInfo) return;
    if (result == 3) {
        ClientOr(services_.client).PlayEffect("lobby_cancle");
        return;
    }
    if (result != 0) return;
    ownInfo->money = money;
    if (slot >= PlayerInfo::kItemSlots) return;
    // A sold slot is not removed or closed up: it keeps its place and holds 255 instead of an item
    // number.
    ownInfo->items[slot] = 255;
    ViewOr(views_.itemShop).RefreshMyItems(slot, 1);
    ClientOr(services_.client).PlayEffect("lobby_ok");
}

// ---- ChooseFirstCarResult (50) ----

void CTitleManager::OnChooseFirstCarResult(ByteReader r) {
    u8 result = 0;
    r = GetU8(r, &result);
    if (r.Overrun() || !ownInfo) return;
    if (result == 12) {
        // The database error is said, then the client ends.
        ShowNotice(Text("PANEL_BUY_DBERR"), MessageBoxKind::Closes);
        return;
    }
    if (result != 0) {
        // Nothing else would make the first-car screen usable again.
        ViewOr(views_.firstCar).Enable();
        return;
    }
    const int id = ViewOr(views_.firstCar).SelectedCar();
    const int colour = ViewOr(views_.firstCar).SelectedColour();
    // A negative selection is ruled out before the cast, because -1 would become 65535 as a u16
    // and be looked up as a real id.
    const KCarInfo* known = services_.info && id >= 0 ? services_.info->FindCar(static_cast<u16>(id)) : nullptr;
    if (!known) return;
    ownedCars[0] = *known;
    // The low four bits of classColour hold the colour and the high four are kept from the info
    // entry: 0x35 with colour 2 becomes 0x32.
    ownedCars[0].classColour = static_cast<u8>((ownedCars[0].classColour & 0xF0) | (colour & 0x0F));
    // The count is only raised from zero, so a repeated answer overwrites entry 0 without counting
    // the car twice.
    if (ownedCarCount < 1) ownedCarCount = 1;
    // The player's current car is a separate copy, so it is made after the colour has been set in
    // the owned entry.
    ownInfo->car = ownedCars[0];
    ownInfo->currentCarId = static_cast<u16>(id);
    if (!ownCarSprite) {
        LoadOwnCarSprite();
        RefreshCarPreviews();
    }
    // The follow-up requests go out last, and only once the chosen car was found and stored.
    IRoomRequests& requests = RequestsOr(services_.roomRequests);
    requests.SendCarListRequest();
    requests.SendEnterChannelListRequest();
}

// ---- BuyCarResult (51) ----

void CTitleManager::OnBuyCarResult(ByteReader r) {
    u8 result = 0, colour = 0;
    u32 money = 0;
    u16 carId = 0;
    r = GetU8(r, &result);
    if (result == 0) {
        r = GetU32(r, &money);
        r = GetU16(r, &carId);
        r = GetU8(r, &colour);
    }
    if (r.Overrun() || !ownInfo) return;
    // The shop is enabled again before the result is looked at, so a refused purchase leaves it
    // usable too.
    ViewOr(views_.carShop).Enable();
    if (result == 0) {
        ownInfo->money = money;
        const KCarInfo* known = services_.info ? services_.info->FindCar(carId) : nullptr;
        // The check comes before the write: with 99 cars the new one goes to index 99, with 100
        // there is no entry left. The balance has been updated by then in either case.
        if (ownedCarCount >= kOwnedCars) {
            // The table holds 100 cars; the 101st is not stored.
            ShowNotice(Text("PANEL_CAR_FULL"), MessageBoxKind::Ok);
            return;
        }
        if (!known) return;
        KCarInfo& car = ownedCars[ownedCarCount];
        car = *known;
        car.classColour = static_cast<u8>((car.classColour & 0xF0) | (colour & 0x0F));
        // Counted only after the entry is filled, and before the shop is entered again, so the
        // count never covers a half-written car.
        ++ownedCarCount;
        ViewOr(views_.carShop).Enter(false);
        return;
    }
    const char* key = nullptr;
    switch (result) {
        case 2: key = "PANEL_ALREADY_HAD_CAR"; break;
        case 4: key = "PANEL_WRONG_CAR_RANK"; break;
        case 6: key = "PANEL_HAVE_NOT_MONEY"; break;
        case 7: key = "PANEL_CAR_FULL"; break;
        case 12: key = "PANEL_BUY_DBERR"; break;
        case 17: key = "PANEL_EVENT_LIMIT_BUY"; break;
        default: break;
    }
    // A database error (12) uses the closing box, as on the first-car screen. A code without a key
    // still shows a box, with empty text.
    ShowNotice(key ? Text(key) : "", result == 12 ? MessageBoxKind::Closes : MessageBoxKind::Ok);
}

// ---- BuyPartResult (60) ----

void CTitleManager::OnBuyPartResult(ByteReader r) {
    u8 result = 0, partType = 0, flags = 0;
    u32 money = 0;
    u16 carId = 0;
    r = GetU8(r, &result);
    if (result == 0) {
        r = GetU32(r, &money);
        r = GetU16(r, &carId);
        r = GetU8(r, &partType);
        r = GetU8(r, &flags);
        // The last byte is read without being kept, so that a message lacking it still counts as
        // overrun.
        r = GetU8(r, nullptr);
    }
    if (r.Overrun() || !ownInfo) return;
    if (result != 0) {
        const char* key = result == 2 ? "PANEL_ALREADY_HAD_PARTS" : PurchaseKey(result, "PANEL_PARTS_IS_FULL_UP");
        ShowNotice(key ? Text(key) : "", result == 12 ? MessageBoxKind::Closes : MessageBoxKind::Ok);
        return;
    }
    ownInfo->money = money;
    // The new balance stands even if the car is not found among the owned ones; only the part is
    // then left out.
    const int index = FindOwnedCar(carId);
    if (index < 0) {
        ShowNotice(Text("PANEL_HAVE_NOT_CAR_TO_ATTACH"), MessageBoxKind::Ok);
        return;
    }
    KCarInfo& car = ownedCars[index];
    KInfoDatabase* info = services_.info;
    // 255 marks a free part slot in the loop below, so a part of that number could not be told
    // from an empty place.
    if (!info || partType == 255) return;
    // The part file shares the sprite file's name with its last four characters replaced:
    // "abc.xyz" gives "abc.cri". strnlen bounds the read in case the array is filled without a
    // terminator, and a name under four characters leaves an empty base.
    std::size_t len = strnlen(car.spriteFile, sizeof car.spriteFile);
    std::string base(car.spriteFile, len >= 4 ? len - 4 : 0);
    char fileName[sizeof car.spriteFile + 8];
    std::snprintf(fileName, sizeof fileName, "%s.cri", base.c_str());
    info->ResetParts();
    if (!info->LoadPartInfo(fileName)) return;
    const KPartInfo* part = info->FindPart(partType);
    if (!part) return;
    for (auto& slot : car.parts) {
        // The first slot with partId 255 takes the part. If the loop ends without finding one, the
        // full notice below is shown.
        if (slot.partId != 255) continue;
        slot = *part;
        // Bit 0 of the message's flags becomes bit 6 (0x40) of the slot, the bit
        // OnEquipPartsResult uses for a fitted part. Flags 1 sets it, flags 2 clears it, and the
        // slot's other bits stay.
        slot.flags = static_cast<u8>((slot.flags & ~0x40) | ((flags & 1) << 6));
        ++ownedPartCount;
        ViewOr(views_.garage).Enter(false);
        return;
    }
    ShowNotice(Text("PANEL_PARTS_IS_FULL_UP"), MessageBoxKind::Ok);
}

// ---- EquipPartsResult (54) ----

void CTitleManager::OnEquipPartsResult(ByteReader r) {
    u8 result = 0, equip = 255, n = 0;
    u16 carId = 0;
    // The count n is a single byte, so at most 255 ids arrive and the array holds them whatever
    // the message says.
    u8 unequip[255] = {};
    r = GetU8(r, &result);
    if (result == 0) {
        r = GetU16(r, &carId);
        r = GetU8(r, &equip);
        r = GetU8(r, &n);
        r = GetBytes(r, unequip, n);
    }
    if (r.Overrun() || !ownInfo || result != 0) return;
    const int index = FindOwnedCar(carId);
    if (index < 0) return;
    KCarInfo& car = ownedCars[index];
    // 255 means that nothing is to be fitted. Otherwise only the first slot with that part gets
    // the bit.
    if (equip != 255) {
        for (auto& p : car.parts)
            if (p.partId == equip) {
                p.flags |= 0x40;
                break;
            }
    }
    // Removal runs after fitting, so a part named in both ends up unfitted. It clears every slot
    // with the id, and skips 255 so that free slots are not touched.
    for (int i = 0; i < n; ++i)
        for (auto& p : car.parts)
            if (p.partId == unequip[i] && unequip[i] != 255) p.flags = static_cast<u8>(p.flags & ~0x40);
    // The current car is a copy of the owned entry and must follow it. Only the copy is sorted;
    // the owned car keeps its slot order.
    if (ownInfo->currentCarId == carId) {
        std::copy(car.parts, car.parts + 10, ownInfo->car.parts);
        SortParts(std::begin(ownInfo->car.parts), std::end(ownInfo->car.parts));
    }
    ViewOr(views_.garage).FilterCarsByClass();
    ViewOr(views_.garage).RefreshPartsList();
}

// ---- ChangeColorResult (55) ----

void CTitleManager::OnChangeColorResult(ByteReader r) {
    u8 result = 0, colour = 0;
    u32 money = 0;
    u16 carId = 0;
    r = GetU8(r, &result);
    if (result == 0) {
        r = GetU32(r, &money);
        r = GetU16(r, &carId);
        r = GetU8(r, &colour);
    }
    if (r.Overrun() || !ownInfo) return;
    if (result != 0) {
        const char* key = result == 2    ? "PANEL_ALREADY_HAVE_COLOR"
                          : result == 6  ? "PANEL_HAVE_NOT_MONEY"
                          : result == 17 ? "PANEL_EVENT_LIMIT_BUY"
                                         : nullptr;
        // Unlike the purchases, this answer never uses the closing box: code 12 has no key here
        // and gives an empty Ok box.
        ShowNotice(key ? Text(key) : "", MessageBoxKind::Ok);
        return;
    }
    ownInfo->money = money;
    const int index = FindOwnedCar(carId);
    if (index < 0) return;
    // Used for both the owned entry and the player's current car, so that the two copies cannot
    // end up with different colours.
    auto recolour = [colour](KCarInfo& c) { c.classColour = static_cast<u8>((c.classColour & 0xF0) | (colour & 0x0F)); };
    recolour(ownedCars[index]);
    if (ownInfo->currentCarId == carId) {
        recolour(ownInfo->car);
        // Only the current car has the own-car sprite, and it is reloaded once both copies carry
        // the new colour.
        LoadOwnCarSprite();
    }
    ViewOr(views_.garage).Enter(false);
}

// ---- BuyEmoticonResult (63), AttachEmoticonResult (66), DetachEmoticonResult (67) ----

void CTitleManager::OnBuyEmoticonResult(ByteReader r) {
    u8 result = 0, slot = 0;
    u32 money = 0;
    u16 id = 0;
    r = GetU8(r, &result);
    if (result == 0) {
        r = GetU32(r, &money);
        r = GetU16(r, &id);
        r = GetU8(r, &slot);
    }
    if (r.Overrun() || !ownInfo) return;
    ViewOr(views_.emoticonShop).Enable();
    if (result != 0) {
        const char* key = PurchaseKey(result, "PANEL_PARTS_IS_FULL_UP");
        // The shared text for code 3 speaks of a missing car, which does not fit an emoticon, so
        // the box stays empty.
        if (result == 3) key = nullptr;
        ShowNotice(key ? Text(key) : "", result == 12 ? MessageBoxKind::Closes : MessageBoxKind::Ok);
        return;
    }
    ownInfo->money = money;
    // 65535 marks a free entry in ownedEmoticons, so it is never looked up or stored as an id.
    const KEmoticonInfo* known = services_.info && id != 65535 ? services_.info->FindEmoticon(id) : nullptr;
    if (!known) return;
    KEmoticonInfo* free = nullptr;
    for (auto& e : ownedEmoticons)
        if (e.emoticonId == 65535) {
            free = &e;
            break;
        }
    if (!free) {
        // The table holds 500 emoticons; the 501st is not stored.
        ShowNotice(Text("PANEL_EMOT_FULL"), MessageBoxKind::Ok);
        return;
    }
    *free = *known;
    const bool worn = slot < PlayerInfo::kEmoticonSlots;
    // A slot outside the worn table means that the emoticon was bought without being put on; the
    // entry then gets 255 and the player's slots stay as they were.
    free->wornSlot = worn ? slot : 255;
    ++ownedEmoticonCount;
    if (worn) ownInfo->emoticons[slot] = static_cast<s16>(id);
    ViewOr(views_.emoticonShop).Enter(false, 0);
}

void CTitleManager::OnAttachEmoticonResult(ByteReader r) {
    u8 result = 0, slot = 0;
    u16 id = 0;
    r = GetU8(r, &result);
    if (result == 0) {
        r = GetU8(r, &slot);
        r = GetU16(r, &id);
    }
    if (r.Overrun() || !ownInfo) return;
    ViewOr(views_.emoticonShop).Enable();
    if (result != 0 || slot >= PlayerInfo::kEmoticonSlots || id == 65535) return;
    for (auto& e : ownedEmoticons)
        if (e.emoticonId == id) {
            e.wornSlot = slot;
            break;
        }
    // Wearing is recorded twice, as the slot in the owned entry and as the id in the player's
    // slots. Detaching relies on the first to clear the second.
    ownInfo->emoticons[slot] = static_cast<s16>(id);
    ViewOr(views_.emoticonShop).Enter(false, -1);
}

void CTitleManager::OnDetachEmoticonResult(ByteReader r) {
    u8 result = 0;
    u16 id = 0;
    r = GetU8(r, &result);
    if (result == 0) {
        // This byte is skipped: the slot to clear is taken from the owned entry's wornSlot
        // instead.
        r = GetU8(r, nullptr);
        r = GetU16(r, &id);
    }
    if (r.Overrun() || !ownInfo) return;
    ViewOr(views_.emoticonShop).Enable();
    if (result != 0 || id == 65535) return;
    for (auto& e : ownedEmoticons)
        if (e.emoticonId == id) {
            // The player's slot must be cleared before wornSlot is overwritten, since that is the
            // only record of which one it was. An entry not worn holds 255 and fails the range
            // check.
            if (e.wornSlot < PlayerInfo::kEmoticonSlots) ownInfo->emoticons[e.wornSlot] = -1;
            e.wornSlot = 255;
            break;
        }
    ViewOr(views_.emoticonShop).Enter(false, 1);
}
