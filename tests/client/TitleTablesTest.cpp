// The title manager's tables, accessors, comparators and the map list.
#include "tests/client/TitleFixture.h"

#include "platform/Clock.h"
#include "platform/Files.h"

#include <algorithm>
#include <cstring>

namespace {

using titletest::TitleTest;

// The cases sit in pairs on both sides of a threshold: 49 still gives level 0 and 50 gives 1, 104
// gives 1 and 105 gives 2. Level 21 has no upper end, so the largest u32 stays there.
TEST(TitleLevels, ExperienceGivesTheLevel) {
    auto title = std::make_unique<CTitleManager>();
    const std::pair<u32, int> cases[] = {{0, 0},       {49, 0},       {50, 1},       {104, 1},
                                         {105, 2},     {213569, 20},  {213570, 21},  {4294967295u, 21}};
    for (auto [experience, level] : cases) EXPECT_EQ(title->GetLevel(experience), level) << experience;
}

// The manager is only constructed here, without Init or services. 65535 and 255 are the numbers
// that emptied rooms and users carry, so looking them up must find nothing rather than an unused
// record.
TEST(TitleRecords, FreshObjectIsEmpty) {
    auto title = std::make_unique<CTitleManager>();
    EXPECT_EQ(title->FindRoom(65535), nullptr);
    EXPECT_EQ(title->FindUser(255), nullptr);
    EXPECT_EQ(title->ownInfo, nullptr);
    EXPECT_EQ(title->ownedCars[99].carId, 65535);
    EXPECT_EQ(title->ownedCars[0].parts[254].partId, 255);
    const KEmoticonInfo& e = title->ownedEmoticons[499];
    EXPECT_EQ(e.emoticonId, 65535);
    EXPECT_EQ(e.webShopOnly, 1);
    EXPECT_EQ(e.wornSlot, 255);
    EXPECT_STREQ(title->LoginTicket(), "");
    EXPECT_EQ(title->experienceTable[21], 213570u);
}

TEST(TitleTables, StoreAndRemoveKeepTheCounts) {
    auto title = std::make_unique<CTitleManager>();
    title->ResetLobbyTables();
    RoomInfo room;
    room.number = 7;
    room.flags = RoomInfo::kUsed;
    title->SetRoom(7, &room);
    // Storing a room under a number already in use replaces the record and leaves roomCount at 1,
    // unlike SetUser below.
    title->SetRoom(7, &room);
    EXPECT_EQ(title->roomCount, 1);
    EXPECT_EQ(title->FindRoom(7), &title->rooms[7]);

    LobbyUserInfo user;
    user.number = 3;
    user.flags = LobbyUserInfo::kUsed;
    std::strcpy(user.name, "Alice");
    title->SetUser(3, &user);
    title->SetUser(3, &user);
    EXPECT_EQ(title->userCount, 2);  // the store counts every call
    // The name lookup ignores case and returns the table's own record, not a copy.
    EXPECT_EQ(title->FindUserByName("aLICE"), &title->users[3]);
    EXPECT_EQ(title->FindUserByName(nullptr), nullptr);

    title->RemoveUser(4);  // unused: nothing changes
    EXPECT_EQ(title->userCount, 2);
    title->RemoveUser(3);
    EXPECT_EQ(title->userCount, 1);
    EXPECT_EQ(title->FindUser(3), nullptr);
    EXPECT_EQ(title->users[3].number, 3);  // only the used bit goes
    title->RemoveRoom(7);
    // The second removal meets a room that is no longer used, so it must not take roomCount below
    // 0.
    title->RemoveRoom(7);
    EXPECT_EQ(title->roomCount, 0);

    // Server numbers outside the tables are ignored.
    ChannelInfo channel;
    // Of these indexes only 15 is a valid room number (0 to 199). There SetRoom raises roomCount
    // to 1 and RemoveRoom takes it back to 0 in the same pass, so the removals have to follow the
    // stores.
    for (int index : {-1, 15, 200, 550, 1000}) {
        title->SetChannel(index, &channel);
        title->SetRoom(index, &room);
        title->SetUser(index, &user);
        title->RemoveRoom(index);
        title->RemoveUser(index);
    }
    EXPECT_EQ(title->channelCount, 0);
    EXPECT_EQ(title->roomCount, 0);
    // This 1 is what the two stores and one removal of user 3 left behind; the loop did not change
    // it.
    EXPECT_EQ(title->userCount, 1);
    EXPECT_EQ(title->GetRoom(200), nullptr);
    EXPECT_EQ(title->GetUser(-1), nullptr);
}

TEST(TitleTables, EmptiedRoomKeepsTheSeventhItemPair) {
    auto title = std::make_unique<CTitleManager>();
    RoomInfo& r = title->rooms[5];
    r.number = 5;
    r.flags = 0xFF;
    r.mode = 0x12;
    r.serial = 9;
    // Pair 0 is made dirty so that the comparison below proves ClearRooms rewrites it to {1, 1}
    // and does not merely leave it alone.
    r.itemSet[0][1] = 77;
    r.itemSet[6][0] = 0;
    r.itemSet[6][1] = 140;
    title->ClearRooms();
    EXPECT_EQ(r.number, 65535);
    EXPECT_EQ(r.flags, 0);
    EXPECT_EQ(r.mode, 0x10);  // only the game mode nibble goes
    EXPECT_EQ(r.serial, 0u);
    const u8 expected[6][2] = {{1, 1}, {1, 2}, {1, 5}, {1, 128}, {1, 131}, {1, 132}};
    // sizeof expected is 12 bytes, so only pairs 0 to 5 are compared; the seventh is checked on
    // its own in the next line.
    EXPECT_EQ(std::memcmp(r.itemSet, expected, sizeof expected), 0);
    EXPECT_EQ(r.itemSet[6][1], 140);
    title->ClearUsers();
    EXPECT_EQ(title->users[0].number, 255);
    EXPECT_EQ(title->users[0].level, 255);
}

TEST(TitleTables, QuickJoinTakesOnlyOpenWaitingRooms) {
    plat::VirtualClock clock;
    plat::ScopedClock scoped(clock);
    auto title = std::make_unique<CTitleManager>();
    EXPECT_EQ(title->PickQuickJoinRoom(), -1);
    // Every room qualifies except by one condition each; room 150 is open.
    for (int i = 0; i < 200; ++i) {
        RoomInfo& r = title->rooms[i];
        r.number = static_cast<u16>(i);
        // The base record qualifies: used, no password, value 1 in the bits from bit 2 up, and
        // counts 0x81. The switch then spoils one condition per room.
        r.flags = RoomInfo::kUsed | (1 << 2);
        r.counts = 0x81;
        switch (i % 4) {
            case 0: r.flags = static_cast<u8>(r.flags | RoomInfo::kPassword); break;
            case 1: r.flags = RoomInfo::kUsed | (2 << 2); break;
            // Room 150 falls here, since 150 % 4 is 2, so it too is refused in the first pick and
            // is opened by hand afterwards.
            case 2: r.counts = 0x88; break;
            default: r.flags = 1 << 2; break;
        }
    }
    EXPECT_EQ(title->PickQuickJoinRoom(), -1);
    title->rooms[150].flags = RoomInfo::kUsed | (1 << 2);
    title->rooms[150].counts = 0x81;
    title->rooms[150].serial = 44;
    int picked = title->PickQuickJoinRoom();
    EXPECT_TRUE(picked == 150 || picked == -1);  // drawn at random: may be missed
    for (int i = 0; i < 200; ++i) {
        title->rooms[i].flags = RoomInfo::kUsed | (1 << 2);
        title->rooms[i].counts = 0x81;
    }
    TitleServices s;
    // All 200 rooms are open by now, but this filter turns down each one except 150. The pick may
    // therefore return 150 or miss it, but never another room.
    s.isExpelled = [](u8, u16 room, u32) { return room != 150; };
    title->SetServices(s);
    int found = title->PickQuickJoinRoom();
    EXPECT_TRUE(found == 150 || found == -1);
    s.isExpelled = [](u8, u16, u32) { return false; };
    title->SetServices(s);
    // With all 200 rooms open and nobody expelled, any draw hits a joinable room, so -1 cannot
    // come up by chance.
    EXPECT_NE(title->PickQuickJoinRoom(), -1);
}

// Each pair is compared in both directions, because a sort needs opposite signs for unequal
// records and 0 both ways for equal ones.
TEST(TitleComparators, StrictWeakOrders) {
    KPartInfo a, b;
    a.order = 3;
    b.order = 3;
    EXPECT_EQ(ComparePartOrder(&a, &b), 0);
    EXPECT_EQ(ComparePartOrder(&b, &a), 0);
    b.order = 4;
    EXPECT_EQ(ComparePartOrder(&a, &b), -1);
    EXPECT_EQ(ComparePartOrder(&b, &a), 1);

    // The flag and the id pull in opposite directions: a has bit 7 but the higher id 9, b lacks
    // the bit but has id 1. Sorting by id alone would give 1 here instead of -1.
    a.flags = 0x80;
    a.partId = 9;
    b.flags = 0x00;
    b.partId = 1;
    EXPECT_EQ(ComparePartsForSale(&a, &b), -1);  // bit 7 first
    EXPECT_EQ(ComparePartsForSale(&b, &a), 1);
    b.flags = 0x80;
    EXPECT_EQ(ComparePartsForSale(&a, &b), 1);  // then by part id
    b.partId = 9;
    EXPECT_EQ(ComparePartsForSale(&a, &b), 0);

    RoomInfo x, y;
    // Read as a signed number this serial would be negative and sort before 1.
    x.serial = 0x80000000u;
    y.serial = 1;
    EXPECT_EQ(CompareRoomsBySerial(&x, &y), 1);  // unsigned
    EXPECT_EQ(CompareRoomsBySerial(&y, &x), -1);
    EXPECT_EQ(CompareRoomsBySerial(&x, &x), 0);
}

// The test body makes no Init call: the fixture has already run it, which is why ownInfo can be
// dereferenced at once.
TEST_F(TitleTest, InitBuildsTheOwnRecordAndReadsTheMapList) {
    const PlayerInfo& own = *title->ownInfo;
    EXPECT_EQ(own.level, 255);
    EXPECT_EQ(own.sexMark, 'M');
    EXPECT_EQ(own.team, 255);
    EXPECT_EQ(own.emoticons[9], -1);
    EXPECT_EQ(own.car.carId, 65535);
    EXPECT_EQ(own.number, 255);
    EXPECT_EQ(own.channel, 255);
    EXPECT_EQ(own.room, 65535);
    EXPECT_EQ(own.reservedA, 0xFFFFFFFFu);
    EXPECT_STREQ(title->LoginTicket(), "TICKET");
    EXPECT_EQ(title->lobbySprite, nullptr);  // no sprite factory: no archive

    ASSERT_EQ(title->mapCount, 3);
    const MapInfo& m = title->mapTable[0];
    EXPECT_EQ(m.id, 1u);
    EXPECT_STREQ(m.file, "track01");
    EXPECT_STREQ(m.title, "Track one");
    EXPECT_STREQ(m.subtitle, "first");
    EXPECT_EQ(m.marked, 1);
    EXPECT_EQ(title->mapTable[1].marked, 0);
    EXPECT_EQ(title->mapTable[1].gameMode, 1);
    EXPECT_EQ(title->mapTable[2].marked, 0);  // "n" as well as "N"
    // FindMap searches by map id, not by table position: id 21 is the third record.
    EXPECT_EQ(title->FindMap(21), &title->mapTable[2]);
    EXPECT_EQ(title->FindMap(5), nullptr);
}

TEST_F(TitleTest, MapListLines) {
    struct Case {
        const char* name;
        std::string text;
        int count;
        u32 lastId;
        const char* lastFile;
    };
    // The count in "*num" is only an upper limit. In "hole" the comment line uses up record 0, so
    // map 6 lands in record 1 and the count is still 2; in "negative" a map line follows, yet -3
    // gives no records.
    const Case cases[] = {
        // Tabs read as blanks; no line end after the last line.
        {"tabs", "*num\t2\n*map\t4\ttrackA\tMAP_T1\tMAP_S1\t0\tY\n*map 5 trackB MAP_T2 MAP_S2 2 N", 2, 5, "trackB"},
        // A count larger than the lines that follow is cut to them.
        {"count", "*num 1000000000\r\n*map 4 trackA MAP_T1 MAP_S1 0 Y\r\n", 1, 4, "trackA"},
        // A line without "*map" leaves its record empty.
        {"hole", "*num 2\n# none\n*map 6 trackC MAP_T1 MAP_S1 0 Y\n", 2, 6, "trackC"},
        {"negative", "*num -3\n*map 6 trackC MAP_T1 MAP_S1 0 Y\n", 0, 0, ""},
        {"nonum", "", 0, 0, ""},
        // A file name longer than its field is cut to 31 bytes.
        {"long", "*num 1\n*map 7 " + std::string(60, 'f') + " MAP_T1 MAP_S1 0 Y\n", 1, 7,
         "fffffffffffffffffffffffffffffff"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(fixtures::WriteFile(root_ + "/map/maplist.dat", c.text));
        // The same manager loads each text in turn, so a load must replace the previous count, as
        // from 2 down to 0 after "hole". An empty file still counts as success; a missing one does
        // not.
        ASSERT_TRUE(title->LoadMapList()) << c.name;
        ASSERT_EQ(title->mapCount, c.count) << c.name;
        if (c.count > 0) {
            const MapInfo& last = title->mapTable[c.count - 1];
            EXPECT_EQ(last.id, c.lastId) << c.name;
            EXPECT_STREQ(last.file, c.lastFile) << c.name;
        }
    }
}

TEST_F(TitleTest, MissingMapListFailsInitWithItsBox) {
    std::string path = root_ + "/map/maplist.dat";
    ASSERT_TRUE(plat::RemoveFile(path));
    TakeLog();
    auto fresh = std::make_unique<CTitleManager>();
    // The new manager shares the fixture's services, so its box arrives in the same log. That log
    // was emptied above to allow an exact comparison.
    fresh->SetServices(title->Services());
    EXPECT_FALSE(fresh->Init(nullptr, nullptr));
    EXPECT_EQ(TakeLog(), titletest::Log{"box Plinkerdrome no map list"});
    auto boxes = plat::RecordedBoxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_TRUE(boxes.back().owned);
    // A failed Init leaves no own record, so callers must not use ownInfo after a false return.
    EXPECT_EQ(fresh->ownInfo, nullptr);
}

TEST_F(TitleTest, OwnedTablesAndTheirQueries) {
    KCarInfo* car = database.FindCar(2);
    ASSERT_NE(car, nullptr);
    // The car goes into entry 3 and its part into slot 10, with empty ones before them and
    // ownedCarCount not set. The queries must therefore search past gaps and cannot rely on the
    // count.
    title->ownedCars[3] = *car;
    title->ownedCars[3].parts[10].partId = 4;
    EXPECT_FALSE(title->IsCarNotOwned(2));
    EXPECT_TRUE(title->IsCarNotOwned(1));
    EXPECT_TRUE(title->HasPart(2, 4));
    EXPECT_FALSE(title->HasPart(2, 5));
    EXPECT_FALSE(title->HasPart(-1, 255));  // the empty id never matches
    EXPECT_FALSE(title->IsFreeCar(2));

    title->ownedEmoticons[0].emoticonId = 12;
    // A wornSlot of 255 means owned but not worn. With true as its second argument HasEmoticon
    // accepts only worn ones, so 12 fails there while 13, in slot 4, passes.
    title->ownedEmoticons[0].wornSlot = 255;
    title->ownedEmoticons[1].emoticonId = 13;
    title->ownedEmoticons[1].wornSlot = 4;
    EXPECT_TRUE(title->HasEmoticon(12, false));
    EXPECT_FALSE(title->HasEmoticon(12, true));
    EXPECT_TRUE(title->HasEmoticon(13, true));
    EXPECT_FALSE(title->HasEmoticon(14, false));

    title->ownedPartCount = 5;
    // Emptying the cars resets their ids but not their parts, so a full reset needs
    // ClearOwnedParts as well.
    title->ClearOwnedCars();
    EXPECT_EQ(title->ownedCars[3].carId, 65535);
    EXPECT_EQ(title->ownedCars[3].parts[10].partId, 4);  // the parts stay
    title->ClearOwnedParts();
    EXPECT_EQ(title->ownedCars[3].parts[10].partId, 255);
    EXPECT_EQ(title->ownedPartCount, 0);
    title->ClearOwnedEmoticons();
    EXPECT_FALSE(title->HasEmoticon(13, false));
}

TEST_F(TitleTest, SetLocationEntersTheChannelLobby) {
    // A used room and an occupied slot are planted first, so the checks below show that
    // SetLocation really empties both tables.
    title->rooms[2].flags = RoomInfo::kUsed;
    title->roomSlots[3].occupied = 1;
    TakeLog();
    title->SetLocation(4, 17, 5000);
    const PlayerInfo& own = *title->ownInfo;
    EXPECT_EQ(own.channel, 4);
    EXPECT_EQ(own.number, 17);
    EXPECT_EQ(own.money, 5000u);
    EXPECT_EQ(own.state, 1);
    // This is 65534, not the empty 65535, and the same value goes out in the user list request
    // below.
    EXPECT_EQ(own.room, 65534);
    EXPECT_EQ(title->roomSlots[3].occupied, 0);
    EXPECT_FALSE(title->rooms[2].Used());
    // The order matters: the lobby's lists are cleared before new ones are requested, so the
    // answers fill empty lists.
    EXPECT_EQ(TakeLog(), (titletest::Log{"lobby.clearRooms", "lobby.clearUsers", "RoomListRequest 4 0 21",
                                         "UserListRequest 4 65534 0 70"}));
}

TEST_F(TitleTest, NoticeIsLostWhileTheBoxShows) {
    title->ShowNotice("first", MessageBoxKind::Ok);
    // The flag is raised by hand between the calls. The second notice is dropped, neither queued
    // nor put in place of the first, so the log holds a single entry.
    frame.boxShown = true;
    title->ShowNotice("second", MessageBoxKind::Notice);
    EXPECT_EQ(TakeLog(), titletest::Log{"cmb0 first"});
}

}  // namespace
