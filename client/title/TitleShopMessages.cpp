// The room's details, a profile, and the answers to the purchases and
// changes of the first-car screen, the shops and the garage; the two messages
// that change one room member's car or team. Capacities are kept: the 101st
// car is refused with PANEL_CAR_FULL, the 501st emoticon with
// PANEL_EMOT_FULL; slot numbers outside their tables change nothing.
#include "client/title/CTitleManager.h"
#include "client/title/TitleMessagesInternal.h"

#include "engine/info/KInfoDatabase.h"
#include "platform/Cp949.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace lobbymsg;

namespace {

void SortAllParts(KCarInfo& car) {
    std::stable_sort(std::begin(car.parts), std::end(car.parts),
                     [](const KPartInfo& a, const KPartInfo& b) { return ComparePartOrder(&a, &b) < 0; });
}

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

// ---- RoomDetails (24) ----

void CTitleManager::OnRoomDetails(ByteReader r) {
    struct Member {
        u16 number;
        u8 state, team;
        char nickname[21];
        u32 experience;
        CarLoadout car;
        s16 emoticons[PlayerInfo::kEmoticonSlots];
    };
    u8 channel = 0, noItem = 0, gameMode = 0, teamMode = 0, count = 0;
    u16 room = 0, map = 0, master = 0;
    char password[9] = {};
    u8 itemSet[RoomInfo::kItemPairs][2] = {};
    r = GetU8(r, &channel);
    r = GetU16(r, &room);
    r = GetStr8(r, password);
    r = GetU8(r, nullptr);
    r = GetU8(r, &noItem);
    r = GetU8(r, &gameMode);
    r = GetU8(r, &teamMode);
    r = GetBytes(r, &itemSet[0][0], RoomInfo::kItemPairs * 2);
    r = GetU16(r, &map);
    r = GetU16(r, &master);
    r = GetU8(r, &count);
    // The smallest member: number, state, team, an empty nickname (its
    // length byte alone), experience, the car and ten emoticons.
    constexpr std::size_t kLeastMemberBytes = 2 + 1 + 1 + 1 + 4 + CarLoadout::kBytes + 2 * PlayerInfo::kEmoticonSlots;
    static_assert(kLeastMemberBytes == 52);
    if (!Fits(r, count, kLeastMemberBytes)) return;
    std::vector<Member> members(count);
    for (auto& mb : members) {
        mb = Member{};
        r = GetU16(r, &mb.number);
        r = GetU8(r, &mb.state);
        r = GetU8(r, &mb.team);
        r = GetStr8(r, mb.nickname);
        r = GetU32(r, &mb.experience);
        r = GetLoadout(r, &mb.car);
        for (auto& id : mb.emoticons) r = GetS16(r, &id);
    }
    if (r.Overrun() || !ownInfo) return;
    IClientSession* session = services_.session;
    if (password[0]) std::memcpy(currentRoom.password, password, sizeof password);
    if (session) std::memcpy(session->Room().itemSet, itemSet, sizeof itemSet);
    currentRoom.master = master;
    currentRoom.players = count;
    if (session && session->Observer() && count > currentRoom.maximum) currentRoom.maximum = count;
    if (session) {
        RoomSettings& settings = session->Room();
        settings.itemKind = noItem;
        settings.teamMode = teamMode;
        settings.gameMode = static_cast<GameMode>(gameMode);
    }
    ViewOr(views_.gameRoom).UpdateRoleButtons();
    ViewOr(views_.gameRoom).LoadMapPreview(static_cast<s16>(map));
    // The room's missing pictures ask once, however many there are.
    bool boxShown = false;
    for (const auto& mb : members) {
        const u8 slot = static_cast<u8>(mb.number);
        PlayerInfo player;
        player.number = slot;
        player.state = mb.state;
        player.team = mb.team;
        std::memcpy(player.nickname, mb.nickname, sizeof player.nickname);
        player.experience = mb.experience;
        player.level = static_cast<u8>(GetLevel(mb.experience));
        player.channel = channel;
        player.room = room;
        std::memcpy(player.emoticons, mb.emoticons, sizeof player.emoticons);
        if (!plat::Cp949CaseEqual(player.nickname, ownInfo->nickname)) AcquireMemberEmoticons(player, boxShown);
        DressCar(player.car, mb.car.carId, mb.car.colour, mb.car.parts);
        player.occupied = 1;
        if (mb.state == 4 && session) session->SetObserverPresent(1);
        if (slot < kRoomSlots) roomSlots[slot] = player;
    }
    ViewOr(views_.gameRoom).Enter(true, -1);
    ViewOr(views_.gameRoom).RefreshPlayer(-1);
    SetPage(Page::GameRoom);
}

// ---- ProfileResult (25) ----

void CTitleManager::OnProfileResult(ByteReader r) {
    u8 result = 0, level = 0;
    char nickname[21] = {};
    u32 experience = 0;
    CarLoadout car;
    r = GetU8(r, &result);
    if (result == 0) {
        r = GetU8(r, &level);
        r = GetStr8(r, nickname);
        r = GetU32(r, &experience);
        r = GetLoadout(r, &car);
    }
    if (r.Overrun() || !ownInfo) return;
    if (result == 3) {
        ShowNotice(Text("PANEL_FOUND_NOT_ID"), MessageBoxKind::Ok);
        return;
    }
    if (result != 0) {
        ShowNotice("unknown error", MessageBoxKind::Ok);
        return;
    }
    PlayerInfo player;
    player.level = 255;
    player.sexMark = 'M';
    player.team = 255;
    std::fill(std::begin(player.emoticons), std::end(player.emoticons), static_cast<s16>(-1));
    player.number = 255;
    player.channel = 255;
    player.room = PlayerInfo::kRoomNone;
    player.level = level;
    std::memcpy(player.nickname, nickname, sizeof nickname);
    player.experience = experience;
    DressCar(player.car, car.carId, car.colour, car.parts);
    const Page page = CurrentPage();
    if (page != Page::Lobby && page != Page::GameRoom && page != Page::ItemShop) return;
    const bool own = plat::Cp949CaseEqual(nickname, ownInfo->nickname);
    const bool canExpel = InRoom() && ownInfo->number == currentRoom.master;
    ViewOr(views_.profile).Show(player, own, canExpel);
}

// ---- BuyItemResult (47), SellItemResult (48) ----

void CTitleManager::OnBuyItemResult(ByteReader r) {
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
    const KCarInfo* known = services_.info && id >= 0 ? services_.info->FindCar(static_cast<u16>(id)) : nullptr;
    if (!known) return;
    ownedCars[0] = *known;
    ownedCars[0].classColour = static_cast<u8>((ownedCars[0].classColour & 0xF0) | (colour & 0x0F));
    if (ownedCarCount < 1) ownedCarCount = 1;
    ownInfo->car = ownedCars[0];
    ownInfo->currentCarId = static_cast<u16>(id);
    if (!ownCarSprite) {
        LoadOwnCarSprite();
        RefreshCarPreviews();
    }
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
    ViewOr(views_.carShop).Enable();
    if (result == 0) {
        ownInfo->money = money;
        const KCarInfo* known = services_.info ? services_.info->FindCar(carId) : nullptr;
        if (ownedCarCount >= kOwnedCars) {
            // The table holds 100 cars; the 101st is not stored.
            ShowNotice(Text("PANEL_CAR_FULL"), MessageBoxKind::Ok);
            return;
        }
        if (!known) return;
        KCarInfo& car = ownedCars[ownedCarCount];
        car = *known;
        car.classColour = static_cast<u8>((car.classColour & 0xF0) | (colour & 0x0F));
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
        r = GetU8(r, nullptr);
    }
    if (r.Overrun() || !ownInfo) return;
    if (result != 0) {
        const char* key = result == 2 ? "PANEL_ALREADY_HAD_PARTS" : PurchaseKey(result, "PANEL_PARTS_IS_FULL_UP");
        ShowNotice(key ? Text(key) : "", result == 12 ? MessageBoxKind::Closes : MessageBoxKind::Ok);
        return;
    }
    ownInfo->money = money;
    const int index = FindOwnedCar(carId);
    if (index < 0) {
        ShowNotice(Text("PANEL_HAVE_NOT_CAR_TO_ATTACH"), MessageBoxKind::Ok);
        return;
    }
    KCarInfo& car = ownedCars[index];
    KInfoDatabase* info = services_.info;
    if (!info || partType == 255) return;
    std::size_t len = strnlen(car.spriteFile, sizeof car.spriteFile);
    std::string base(car.spriteFile, len >= 4 ? len - 4 : 0);
    char fileName[sizeof car.spriteFile + 8];
    std::snprintf(fileName, sizeof fileName, "%s.cri", base.c_str());
    info->ResetParts();
    if (!info->LoadPartInfo(fileName)) return;
    const KPartInfo* part = info->FindPart(partType);
    if (!part) return;
    for (auto& slot : car.parts) {
        if (slot.partId != 255) continue;
        slot = *part;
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
    if (equip != 255) {
        for (auto& p : car.parts)
            if (p.partId == equip) {
                p.flags |= 0x40;
                break;
            }
    }
    for (int i = 0; i < n; ++i)
        for (auto& p : car.parts)
            if (p.partId == unequip[i] && unequip[i] != 255) p.flags = static_cast<u8>(p.flags & ~0x40);
    if (ownInfo->currentCarId == carId) {
        std::copy(car.parts, car.parts + 10, ownInfo->car.parts);
        SortAllParts(ownInfo->car);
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
        ShowNotice(key ? Text(key) : "", MessageBoxKind::Ok);
        return;
    }
    ownInfo->money = money;
    const int index = FindOwnedCar(carId);
    if (index < 0) return;
    auto recolour = [colour](KCarInfo& c) { c.classColour = static_cast<u8>((c.classColour & 0xF0) | (colour & 0x0F)); };
    recolour(ownedCars[index]);
    if (ownInfo->currentCarId == carId) {
        recolour(ownInfo->car);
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
        if (result == 3) key = nullptr;
        ShowNotice(key ? Text(key) : "", result == 12 ? MessageBoxKind::Closes : MessageBoxKind::Ok);
        return;
    }
    ownInfo->money = money;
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
    ownInfo->emoticons[slot] = static_cast<s16>(id);
    ViewOr(views_.emoticonShop).Enter(false, -1);
}

void CTitleManager::OnDetachEmoticonResult(ByteReader r) {
    u8 result = 0;
    u16 id = 0;
    r = GetU8(r, &result);
    if (result == 0) {
        r = GetU8(r, nullptr);
        r = GetU16(r, &id);
    }
    if (r.Overrun() || !ownInfo) return;
    ViewOr(views_.emoticonShop).Enable();
    if (result != 0 || id == 65535) return;
    for (auto& e : ownedEmoticons)
        if (e.emoticonId == id) {
            if (e.wornSlot < PlayerInfo::kEmoticonSlots) ownInfo->emoticons[e.wornSlot] = -1;
            e.wornSlot = 255;
            break;
        }
    ViewOr(views_.emoticonShop).Enter(false, 1);
}

// ---- CarSelected (56), TeamChanged (57) ----

void CTitleManager::OnCarSelected(ByteReader r) {
    u16 slot = 0;
    CarLoadout car;
    r = GetU16(r, &slot);
    r = GetLoadout(r, &car);
    if (r.Overrun() || !ownInfo || slot >= kRoomSlots) return;
    if (slot == ownInfo->number) {
        const int index = FindOwnedCar(car.carId);
        if (index < 0) return;
        ownInfo->car = ownedCars[index];
        SortAllParts(ownInfo->car);
        ownInfo->currentCarId = car.carId;
        roomSlots[slot].car = ownInfo->car;
        ViewOr(views_.gameRoom).RefreshOwnCar();
        return;
    }
    KCarInfo& dressed = roomSlots[slot].car;
    for (int i = 0; i < 20; ++i) dressed.parts[i].Reset();
    DressCar(dressed, car.carId, car.colour, car.parts);
    ViewOr(views_.gameRoom).SetPlayer(roomSlots[slot], 1);
}

void CTitleManager::OnTeamChanged(ByteReader r) {
    u16 slot = 0;
    u8 team = 0;
    r = GetU16(r, &slot);
    r = GetU8(r, &team);
    if (r.Overrun() || !ownInfo || slot >= kRoomSlots) return;
    roomSlots[slot].team = team;
    if (slot == ownInfo->number) ownInfo->team = team;
    ViewOr(views_.gameRoom).RefreshPlayer(slot);
    if (services_.session && services_.session->Room().Arena()) ViewOr(views_.gameRoom).RefreshSlotColours();
}
