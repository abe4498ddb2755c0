// The lobby connection's dispatch and the messages of the login road: the
// login answer (and the observer's), the owned cars, parts and emoticons, and
// the two channel-list messages that end it on the channel-list page.
//
// Every handler first reads its whole payload into locals with the bounded
// reader; a payload shorter than its fields (the server can send any length)
// overruns the reader, and the message is then dropped before anything acts.
// Bytes behind the last field are ignored.
#include "client/title/CTitleManager.h"

#include "client/services/ClientSession.h"
#include "client/services/FrameServices.h"

#include "engine/info/KInfoDatabase.h"
#include "engine/text/KStringTable.h"
#include "engine/util/ByteBuffer.h"
#include "platform/Cp949.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Login refusal texts are shown in a plain box that holds at most 127 bytes.
constexpr std::size_t kRefusalTextBytes = 127;
constexpr const char* kCaption = "Plinkerdrome";

struct CarRecord {
    u16 carId;
    u8 colour;
};

struct PartRecord {
    u16 carId;
    u8 partType;
    u8 flags;
};

struct EmoticonRecord {
    u16 emoticonId;
    u8 slot;
};

}  // namespace

bool CTitleManager::OnPacket(u8 type, const u8* payload, u32 length) {
    using M = LobbyMessage;
    using Handler = void (CTitleManager::*)(ByteReader);
    struct Row {
        LobbyMessage type;
        Handler handler;
    };
    // Every lobby message with a handler. KeepAliveReply, type 0, types
    // above 223 and every type without a row are consumed and ignored.
    static constexpr Row kRows[] = {
        {M::LoginResult, &CTitleManager::OnLoginResult},
        {M::LeaveChannelResult, &CTitleManager::OnLeaveChannelResult},
        {M::JoinChannelResult, &CTitleManager::OnJoinChannelResult},
        {M::JoinRoomResult, &CTitleManager::OnJoinRoomResult},
        {M::ObserverJoinRoomResult, &CTitleManager::OnJoinRoomResult},
        {M::RaceEnded, &CTitleManager::OnRaceEnded},
        {M::ChannelList, &CTitleManager::OnChannelList},
        {M::RoomList, &CTitleManager::OnRoomList},
        {M::UserList, &CTitleManager::OnUserList},
        {M::CreateRoomResult, &CTitleManager::OnCreateRoomResult},
        {M::FindUserResult, &CTitleManager::OnFindUserResult},
        {M::RoomChanged, &CTitleManager::OnRoomChanged},
        {M::RoomStateChanged, &CTitleManager::OnRoomStateChanged},
        {M::PlayerStateChanged, &CTitleManager::OnPlayerStateChanged},
        {M::WhisperResult, &CTitleManager::OnWhisperResult},
        {M::WhisperReceived, &CTitleManager::OnWhisperReceived},
        {M::EnterChannelListResult, &CTitleManager::OnEnterChannelListResult},
        {M::RoomDetails, &CTitleManager::OnRoomDetails},
        {M::ProfileResult, &CTitleManager::OnProfileResult},
        {M::ServerNotice, &CTitleManager::OnServerNotice},
        {M::ChatMessage, &CTitleManager::OnChatMessage},
        {M::LobbyUserEntered, &CTitleManager::OnLobbyUserEntered},
        {M::RoomPlayerEntered, &CTitleManager::OnRoomPlayerEntered},
        {M::LobbyUserLeft, &CTitleManager::OnLobbyUserLeft},
        {M::RoomPlayerLeft, &CTitleManager::OnRoomPlayerLeft},
        {M::RacePlayerLeft, &CTitleManager::OnRacePlayerLeft},
        {M::RoomUpdated, &CTitleManager::OnRoomUpdated},
        {M::RoomRemoved, &CTitleManager::OnRoomRemoved},
        {M::InvitationReceived, &CTitleManager::OnInvitationReceived},
        {M::InviteResult, &CTitleManager::OnInviteResult},
        {M::InvitationRefused, &CTitleManager::OnInvitationRefused},
        {M::KickVoteResult, &CTitleManager::OnKickVoteResult},
        {M::KickVoteAsk, &CTitleManager::OnKickVoteAsk},
        {M::KickedFromRoom, &CTitleManager::OnKickedFromRoom},
        {M::ReportUserResult, &CTitleManager::OnReportUserResult},
        {M::StartGameRefused, &CTitleManager::OnStartGameRefused},
        {M::RaceStart, &CTitleManager::OnRaceStart},
        {M::MapChanged, &CTitleManager::OnMapChanged},
        {M::BuyItemResult, &CTitleManager::OnBuyItemResult},
        {M::SellItemResult, &CTitleManager::OnSellItemResult},
        {M::ChooseFirstCarResult, &CTitleManager::OnChooseFirstCarResult},
        {M::BuyCarResult, &CTitleManager::OnBuyCarResult},
        {M::CarList, &CTitleManager::OnCarList},
        {M::PartsList, &CTitleManager::OnPartsList},
        {M::EquipPartsResult, &CTitleManager::OnEquipPartsResult},
        {M::ChangeColorResult, &CTitleManager::OnChangeColorResult},
        {M::CarSelected, &CTitleManager::OnCarSelected},
        {M::TeamChanged, &CTitleManager::OnTeamChanged},
        {M::BuyPartResult, &CTitleManager::OnBuyPartResult},
        {M::PlayLimitNotice, &CTitleManager::OnPlayLimitNotice},
        {M::BuyEmoticonResult, &CTitleManager::OnBuyEmoticonResult},
        {M::EmoticonList, &CTitleManager::OnEmoticonList},
        {M::AttachEmoticonResult, &CTitleManager::OnAttachEmoticonResult},
        {M::DetachEmoticonResult, &CTitleManager::OnDetachEmoticonResult},
        {M::BestTimeNotice, &CTitleManager::OnBestTimeNotice},
        {M::ChannelLevelLimit, &CTitleManager::OnChannelLevelLimit},
        {M::ObserverLoginResult, &CTitleManager::OnObserverLoginResult},
        {M::ObserverRoomDetails, &CTitleManager::OnObserverRoomDetails},
        {M::ObserverKickResult, &CTitleManager::OnObserverKickResult},
    };
    // A client whose close is asked for (a fatal box, the quit) acts on no
    // further message: the rest of a received batch would otherwise run
    // before the close takes effect, each message free to show another box.
    if (services_.frame && services_.frame->Closing()) return true;
    for (const Row& row : kRows) {
        if (ToByte(row.type) != type) continue;
        (this->*row.handler)(ByteReader(payload, length));
        break;
    }
    // Always true: the connection goes on with the next message.
    return true;
}

// ---- helpers ----

Page CTitleManager::CurrentPage() const { return services_.frame ? services_.frame->CurrentPage() : Page::Login; }

void CTitleManager::SetPage(Page page) {
    IMainFrame* frame = services_.frame;
    if (!frame) return;
    // The login road ends on its first page after the login page (the
    // channel list, or the first-car choice): its time-out ends with it.
    if (frame->CurrentPage() == Page::Login && page != Page::Login) frame->StopLoginTimeout();
    frame->SetPage(page);
}

void CTitleManager::SendEmpty(LobbyRequest type) {
    if (services_.requests) services_.requests->SendToLobby(type, nullptr, 0);
}

bool CTitleManager::ConnectAndLogin() {
    ITitleRequests* requests = services_.requests;
    IMainFrame* frame = services_.frame;
    const bool connected = requests && requests->ConnectLobby(lobbyHost_, LobbyPort());
    lobbyUnreachable_ = !connected;
    if (!connected && frame && !frame->IsMessageBoxShown())
        frame->ShowMessageBox(Text("PANEL_FOUND_NOT_LOBBY_SERVER"), MessageBoxKind::Closes);
    // Sent whatever the connection did: on a closed one it is lost quietly.
    if (requests) requests->SendLoginRequest(loginTicket_, 0);
    return frame && frame->StartLoginTimeout();
}

void CTitleManager::ShowFatalBox(const char* text) {
    plat::ShowMessageBox(plat::BoxKind::Ok, kCaption, text ? text : "", true);
    if (services_.frame) services_.frame->Close();
}

int CTitleManager::FindOwnedCar(u16 carId) const {
    int count = std::clamp(ownedCarCount, 0, kOwnedCars);
    for (int i = 0; i < count; ++i)
        if (ownedCars[i].carId == carId) return i;
    return -1;
}

// ---- LoginResult (2) ----

void CTitleManager::OnLoginResult(ByteReader r) {
    u8 result = 0;
    r = GetU8(r, &result);
    char id[kLoginIdBytes] = {};
    char nickname[sizeof PlayerInfo::nickname] = {};
    u8 sexMark = 0;
    u32 experience = 0, money = 0;
    u8 items[PlayerInfo::kItemSlots] = {};
    u16 carId = 0;
    char key[256] = {};
    if (result == 0) {
        r = GetStr8(r, id);
        r = GetStr8(r, nickname);
        r = GetU8(r, &sexMark);
        r = GetU32(r, &experience);
        r = GetBytes(r, items, PlayerInfo::kItemSlots);
        r = GetU32(r, &money);
        r = GetU16(r, &carId);
    } else if (result == 13) {
        r = GetStr8(r, key);
    }
    if (r.Overrun()) return;

    // A refusal ends the road here. An accepted login goes on through the
    // lists to the channel list, and a lobby that stops answering on the way
    // must not leave the player on the login page: the road keeps a time-out,
    // 30 s afresh from this answer, until its last page shows (SetPage).
    if (services_.frame) {
        if (result == 0 && CurrentPage() == Page::Login)
            services_.frame->StartLoginTimeout();
        else
            services_.frame->StopLoginTimeout();
    }

    if (result == 0) {
        std::memcpy(loginId, id, sizeof loginId);
        if (ownInfo) {
            std::memcpy(ownInfo->nickname, nickname, sizeof ownInfo->nickname);
            ownInfo->sexMark = sexMark;
            ownInfo->experience = experience;
            ownInfo->level = static_cast<u8>(GetLevel(experience));
            std::memcpy(ownInfo->items, items, sizeof items);
            ownInfo->money = money;
            ownInfo->currentCarId = carId;
        }
        SendEmpty(LobbyRequest::CarListRequest);
    } else if (result == 2) {
        plat::BoxAnswer answer =
            plat::ShowMessageBox(plat::BoxKind::YesNo, kCaption, Text("PANEL_REPETITION_USER"), true);
        if (answer == plat::BoxAnswer::Yes) {
            if (services_.requests) services_.requests->SendLoginRequest(loginTicket_, 1);
            // The retried login gets its own 30 seconds.
            if (services_.frame) services_.frame->StartLoginTimeout();
            return;
        }
        ShowFatalBox(plat::Cp949Cut(Text("PANEL_MAINTAIN_EXISTUSER"), kRefusalTextBytes).c_str());
    } else {
        const char* text = "";
        switch (result) {
            case 1: text = Text("PANEL_WRONG_VERSION"); break;
            case 3: text = Text("PANEL_FOUND_NOT_ID"); break;
            case 5: text = Text("PANEL_WRONG_PASSWORD"); break;
            case 12: text = Text("PANEL_DB_ERROR"); break;
            case 13: text = Text(key); break;
            default: break;
        }
        ShowFatalBox(plat::Cp949Cut(text, kRefusalTextBytes).c_str());
    }

    if (services_.session && services_.session->Observer()) SendEmpty(LobbyRequest::ObserverLoginRequest);
}

// ---- ObserverLoginResult (220) ----

void CTitleManager::OnObserverLoginResult(ByteReader r) {
    u8 result = 0;
    r = GetU8(r, &result);
    if (r.Overrun() || result == 0) return;
    if (services_.frame) services_.frame->ShowMessageBox("Observer Mode log in failed", MessageBoxKind::Ok);
}

// ---- CarList (52) ----

void CTitleManager::OnCarList(ByteReader r) {
    u16 n = 0;
    r = GetU16(r, &n);
    // Records of fixed size: a count beyond the payload overruns anyway, so
    // nothing is allocated for it.
    if (r.Overrun() || static_cast<std::size_t>(n) * 4 > r.Remaining()) return;
    std::vector<CarRecord> records(n);
    for (auto& rec : records) {
        r = GetU16(r, &rec.carId);
        r = GetU8(r, &rec.colour);
        r = GetU8(r, nullptr);
        if (r.Overrun()) break;
    }
    if (r.Overrun()) return;

    // The list is the whole set of owned cars: whatever the table held (the
    // empty table of the first-car choice included) goes first.
    ClearOwnedCars();
    for (std::size_t i = 0; i < records.size() && i < static_cast<std::size_t>(kOwnedCars); ++i) {
        KCarInfo* car = services_.info ? services_.info->FindCar(records[i].carId) : nullptr;
        if (!car) {
            ShowFatalBox(Text("PANEL_WRONG_CAR_DATA"));
            return;
        }
        KCarInfo& owned = ownedCars[i];
        owned = *car;
        owned.classColour = static_cast<u8>((owned.classColour & 0xF0) | (records[i].colour & 0x0F));
        ++ownedCarCount;
    }

    if (n > 0) {
        if (services_.requests) services_.requests->SendPartsListRequest(0);
    } else if (CurrentPage() == Page::Login) {
        SetPage(Page::FirstCar);
    }
}

// ---- PartsList (53) ----

void CTitleManager::OnPartsList(ByteReader r) {
    u16 n = 0;
    r = GetU16(r, nullptr);
    r = GetU16(r, &n);
    // Records of fixed size: a count beyond the payload overruns anyway, so
    // nothing is allocated for it.
    if (r.Overrun() || static_cast<std::size_t>(n) * 5 > r.Remaining()) return;
    std::vector<PartRecord> records(n);
    for (auto& rec : records) {
        r = GetU16(r, &rec.carId);
        r = GetU8(r, &rec.partType);
        r = GetU8(r, &rec.flags);
        r = GetU8(r, nullptr);
        if (r.Overrun()) break;
    }
    if (r.Overrun()) return;

    KInfoDatabase* info = services_.info;
    int loadedFor = -1;  // the owned car whose parts file the database holds
    // A car whose parts file failed once in this message is not tried again:
    // one error box, not one per record.
    bool failed[kOwnedCars] = {};
    for (const auto& rec : records) {
        int index = FindOwnedCar(rec.carId);
        // 255 is the empty part type, never a part of a file.
        if (index < 0 || !info || failed[index] || rec.partType == 255) continue;
        KCarInfo& car = ownedCars[index];
        if (loadedFor != index) {
            // The parts file of a car is named after its sprite archive
            // without the four characters of its extension.
            std::size_t len = strnlen(car.spriteFile, sizeof car.spriteFile);
            std::string base(car.spriteFile, len >= 4 ? len - 4 : 0);
            char fileName[sizeof car.spriteFile + 8];
            std::snprintf(fileName, sizeof fileName, "%s.cri", base.c_str());
            info->ResetParts();
            loadedFor = index;
            if (!info->LoadPartInfo(fileName)) {
                failed[index] = true;
                continue;
            }
        }
        // A part type the car's file does not hold is not stored.
        const KPartInfo* part = info->FindPart(rec.partType);
        if (!part) continue;
        KPartInfo* slot = nullptr;
        for (auto& p : car.parts)
            if (p.partId == 255) {
                slot = &p;
                break;
            }
        if (slot) {
            ++ownedPartCount;
        } else {
            slot = &car.parts[0];
        }
        *slot = *part;
        slot->flags = static_cast<u8>((slot->flags & ~0x40) | ((rec.flags & 1) << 6));
    }

    if (n >= kPartsPage) {
        if (services_.requests) services_.requests->SendPartsListRequest(static_cast<u16>(ownedPartCount));
        return;
    }
    const Page page = CurrentPage();
    if (page == Page::Login) {
        if (services_.requests) services_.requests->SendEmoticonListRequest(0);
    } else if (page == Page::Garage) {
        ViewOr(views_.garage).Enter(false);
    }
}

// ---- EmoticonList (65) ----

void CTitleManager::OnEmoticonList(ByteReader r) {
    u16 n = 0;
    r = GetU16(r, nullptr);
    r = GetU16(r, &n);
    // Records of fixed size: a count beyond the payload overruns anyway, so
    // nothing is allocated for it.
    if (r.Overrun() || static_cast<std::size_t>(n) * 4 > r.Remaining()) return;
    std::vector<EmoticonRecord> records(n);
    for (auto& rec : records) {
        r = GetU16(r, &rec.emoticonId);
        r = GetU8(r, &rec.slot);
        r = GetU8(r, nullptr);
        if (r.Overrun()) break;
    }
    if (r.Overrun()) return;

    KInfoDatabase* info = services_.info;
    int freeFrom = 0;  // no free entry lies before it
    for (const auto& rec : records) {
        // An emoticon the info database does not know is not stored, nor is
        // the empty id 65535 (the sets' unused entries carry it).
        const KEmoticonInfo* known =
            info && rec.emoticonId != 65535 ? info->FindEmoticon(rec.emoticonId) : nullptr;
        if (!known) continue;
        while (freeFrom < kOwnedEmoticons && ownedEmoticons[freeFrom].emoticonId != 65535) ++freeFrom;
        if (freeFrom >= kOwnedEmoticons) continue;
        KEmoticonInfo& owned = ownedEmoticons[freeFrom];
        // Only the ten wearing slots exist; any other slot number reads as not worn.
        bool worn = rec.slot < PlayerInfo::kEmoticonSlots;
        owned = *known;
        owned.wornSlot = worn ? rec.slot : 255;
        ++ownedEmoticonCount;
        if (!worn) continue;
        char fileName[16];
        std::snprintf(fileName, sizeof fileName, "emot%04d.nri", static_cast<int>(rec.emoticonId));
        if (!services_.acquireEmoticon || !services_.acquireEmoticon(fileName, rec.emoticonId, 1, nullptr)) {
            if (services_.frame) services_.frame->Close();
            return;
        }
        if (ownInfo && ownInfo->emoticons[rec.slot] == -1) ownInfo->emoticons[rec.slot] = static_cast<s16>(rec.emoticonId);
    }

    if (n >= kEmoticonsPage) {
        if (services_.requests) services_.requests->SendEmoticonListRequest(static_cast<u16>(ownedEmoticonCount));
        return;
    }
    if (!ownCarChosen_) {
        ChooseOwnCar();
        LoadOwnCarSprite();
        RefreshCarPreviews();
    }
    const Page page = CurrentPage();
    if (page == Page::Login) {
        SendEmpty(LobbyRequest::EnterChannelListRequest);
    } else if (page == Page::EmoticonShop) {
        ViewOr(views_.emoticonShop).Enter(false, -1);
    }
}

void CTitleManager::RefreshCarPreviews() {
    ViewOr(views_.channel).RefreshCarPreview();
    ViewOr(views_.lobby).RefreshCarPreview();
    ViewOr(views_.itemShop).RefreshCarPreview();
    ViewOr(views_.gameRoom).RefreshCarPreview();
}

void CTitleManager::ChooseOwnCar() {
    if (!ownInfo) return;
    PlayerInfo& own = *ownInfo;
    bool copied = false;
    if (!IsCarNotOwned(static_cast<u16>(own.currentCarId))) {
        for (const auto& car : ownedCars)
            if (car.carId == own.currentCarId) {
                own.car = car;
                copied = true;
            }
    }
    if (!copied) {
        own.car = ownedCars[0];
        own.currentCarId = ownedCars[0].carId;
    }
    std::stable_sort(std::begin(own.car.parts), std::end(own.car.parts),
                     [](const KPartInfo& a, const KPartInfo& b) { return ComparePartOrder(&a, &b) < 0; });
    ownCarChosen_ = true;
}

// ---- EnterChannelListResult (21) ----

void CTitleManager::OnEnterChannelListResult(ByteReader r) {
    u8 value = 0;
    r = GetU8(r, &value);
    if (r.Overrun()) return;
    if (ownInfo) ownInfo->room = PlayerInfo::kRoomNone;
    if (services_.requests) services_.requests->SendChannelListRequest(0, value);
}

// ---- ChannelList (10) ----

void CTitleManager::OnChannelList(ByteReader r) {
    u8 n = 0;
    r = GetU8(r, &n);
    std::vector<ChannelInfo> records(n);
    for (auto& c : records) {
        r = GetU8(r, &c.channel);
        r = GetStr8(r, c.name);
        r = GetU16(r, &c.users);
        r = GetU16(r, &c.maximum);
        r = GetU8(r, &c.minimumLevel);
        r = GetU8(r, &c.maximumLevel);
        if (r.Overrun()) break;
    }
    if (r.Overrun()) return;

    IChannelView& view = ViewOr(views_.channel);
    view.ClearChannels();
    channelCount = 0;
    for (const auto& c : records) {
        // A channel number outside the table has no entry and so no row.
        if (c.channel >= kChannels) continue;
        SetChannel(c.channel, &c);
        view.AddChannel(c);
    }
    const Page page = CurrentPage();
    if (page == Page::Login || page == Page::FirstCar || page == Page::Lobby || page == Page::GameRoom)
        SetPage(Page::ChannelList);
}
