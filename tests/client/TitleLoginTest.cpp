// The lobby dispatch and the login road: the login answer and its refusals,
// the owned cars, parts and emoticons with their paging, and the two channel
// messages that end on the channel-list page.
#include "tests/client/TitleFixture.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using titletest::ChannelList;
using titletest::CarList;
using titletest::EmoticonList;
using titletest::Log;
using titletest::LoginOk;
using titletest::PartsList;
using titletest::TitleTest;
using titletest::WirePart;

TEST_F(TitleTest, UnknownAndUnhandledTypesAreConsumed) {
    for (int type : {0, 3, 16, 22, 99, 219, 224, 255}) {
        EXPECT_TRUE(Deliver(static_cast<u8>(type), std::string(40, '\x01'))) << type;
        EXPECT_TRUE(title->OnPacket(static_cast<u8>(type), nullptr, 0)) << type;
    }
    EXPECT_TRUE(Deliver(1, ""));  // KeepAliveReply does nothing
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(TitleTest, LoginAcceptedFillsTheOwnRecord) {
    EXPECT_TRUE(Deliver(2, LoginOk("acc0unt", "Racer", 105, 1234, 2)));
    // The road goes on to the channel list with 30 s of its own.
    EXPECT_EQ(TakeLog(), (Log{"start-timeout", "send 52 length 0"}));
    const PlayerInfo& own = *title->ownInfo;
    EXPECT_STREQ(title->LoginId(), "acc0unt");
    EXPECT_STREQ(own.nickname, "Racer");
    EXPECT_EQ(own.sexMark, 'F');
    EXPECT_EQ(own.experience, 105u);
    EXPECT_EQ(own.level, 2);
    EXPECT_EQ(own.items[0], 1);
    EXPECT_EQ(own.items[1], 255);
    EXPECT_EQ(own.items[2], 3);
    EXPECT_EQ(own.money, 1234u);
    EXPECT_EQ(own.currentCarId, 2u);
}

// A login answer that comes when the road is over (a lobby repeating it)
// must not end the client 30 s later.
TEST_F(TitleTest, AnAcceptedLoginOffTheLoginPageStartsNoTimeOut) {
    frame.page = 3;
    Deliver(2, LoginOk("acc0unt", "Racer", 105, 1234, 2));
    EXPECT_EQ(TakeLog(), (Log{"stop-timeout", "send 52 length 0"}));
}

TEST_F(TitleTest, LoginTextsLongerThanTheirFieldsAreCut) {
    Deliver(2, LoginOk(std::string(60, 'i'), std::string(40, 'n'), 0, 0, 1));
    EXPECT_EQ(std::string(title->LoginId()), std::string(27, 'i'));
    EXPECT_EQ(std::string(title->ownInfo->nickname), std::string(20, 'n'));
    EXPECT_EQ(title->ownInfo->currentCarId, 1u);  // the fields behind were still read in place
}

TEST_F(TitleTest, LoginRefusalsShowTheirBoxAndClose) {
    struct Case {
        int result;
        std::string tail;
        std::string text;
    };
    const Case cases[] = {
        {1, "", "old version"},
        {3, "", "no such id"},
        {4, "", ""},
        {5, "", "wrong password"},
        {12, "", "database error"},
        {13, std::string("\x0A") + "SERVER_KEY", "the server's own text"},
        {13, std::string("\x08") + "LONG_KEY", std::string(127, 'x')},
        {13, std::string("\x07") + "NO_SUCH", ""},
        {99, "", ""},
    };
    for (const auto& c : cases) {
        frame.closing = false;  // each case a client of its own
        std::string payload(1, static_cast<char>(c.result));
        EXPECT_TRUE(Deliver(2, payload + c.tail));
        EXPECT_EQ(TakeLog(), (Log{"stop-timeout", "box Plinkerdrome " + c.text, "close"})) << c.result;
    }
    auto boxes = plat::RecordedBoxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().kind, plat::BoxKind::Ok);
    EXPECT_TRUE(boxes.back().owned);
}

// After a fatal box the client is closing: the rest of the batch the lobby
// sent is not acted on (each message could show another box first).
TEST_F(TitleTest, AClosingClientActsOnNoFurtherMessage) {
    Deliver(2, std::string(1, '\x05'));
    EXPECT_EQ(TakeLog(), (Log{"stop-timeout", "box Plinkerdrome wrong password", "close"}));
    Deliver(52, CarList({{99, 0}}));  // an unknown car: another fatal box
    Deliver(10, ChannelList({{0, "One", 1, 2, 0, 21}}));
    Deliver(26, std::string("\x00\x04note", 6));
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_EQ(title->channelCount, 0);
}

TEST_F(TitleTest, RepeatedLoginYesRetriesWithForceAndANewTimeout) {
    manager.observer = 1;
    answerYes = true;
    Deliver(2, std::string(1, '\x02'));
    EXPECT_EQ(TakeLog(), (Log{"stop-timeout", "box Plinkerdrome already logged in?", "LoginRequest TICKET force 1",
                              "start-timeout"}));
    EXPECT_EQ(plat::RecordedBoxes().back().kind, plat::BoxKind::YesNo);
}

TEST_F(TitleTest, RepeatedLoginNoEndsTheClient) {
    manager.observer = 1;
    answerYes = false;
    Deliver(2, std::string(1, '\x02'));
    EXPECT_EQ(TakeLog(), (Log{"stop-timeout", "box Plinkerdrome already logged in?",
                              "box Plinkerdrome keeping the other login", "close", "send 220 length 0"}));
}

TEST_F(TitleTest, CarListStoresTheOwnedCars) {
    // A car left over from before (the first-car choice) does not survive.
    title->ownedCars[2] = *database.FindCar(1);
    title->ownedCarCount = 3;
    Deliver(52, CarList({{2, 0x04}, {1, 0x1F}}));
    EXPECT_EQ(TakeLog(), Log{"PartsListRequest 0"});
    EXPECT_EQ(title->ownedCarCount, 2);
    EXPECT_EQ(title->ownedCars[0].carId, 2);
    EXPECT_EQ(title->ownedCars[0].classColour, 0x24);  // class kept, colour from the list
    EXPECT_STREQ(title->ownedCars[0].spriteFile, "car02.nri");
    EXPECT_EQ(title->ownedCars[1].classColour, 0x1F);
    EXPECT_EQ(title->ownedCars[2].carId, 65535);
}

TEST_F(TitleTest, CarListOfMoreThanAHundredKeepsAHundred) {
    std::vector<std::pair<std::uint16_t, std::uint8_t>> cars(130, {1, 0});
    Deliver(52, CarList(cars));
    EXPECT_EQ(title->ownedCarCount, 100);
    EXPECT_EQ(TakeLog(), Log{"PartsListRequest 0"});
}

TEST_F(TitleTest, EmptyCarListGoesToTheFirstCarPageOnlyFromLogin) {
    frame.page = 2;
    Deliver(52, CarList({}));
    EXPECT_TRUE(TakeLog().empty());
    frame.page = 0;
    Deliver(52, CarList({}));
    EXPECT_EQ(TakeLog(), (Log{"stop-timeout", "page 1"}));  // the road waits for the player now
}

TEST_F(TitleTest, UnknownCarEndsTheClient) {
    Deliver(52, CarList({{1, 0}, {77, 0}, {2, 0}}));
    EXPECT_EQ(TakeLog(), (Log{"box Plinkerdrome wrong car data", "close"}));
    EXPECT_EQ(title->ownedCarCount, 1);
}

TEST_F(TitleTest, PartsGoIntoTheirCarsFreeSlots) {
    Deliver(52, CarList({{1, 0}, {2, 0}}));
    TakeLog();
    Deliver(53, PartsList({{1, 2, 1}, {2, 4, 0}, {9, 1, 0}, {1, 9, 0}, {2, 1, 1}}));
    EXPECT_EQ(TakeLog(), Log{"EmoticonListRequest 0"});
    EXPECT_EQ(title->ownedPartCount, 3);  // the unowned car's and the unknown type's records are not stored
    const KCarInfo& one = title->ownedCars[0];
    EXPECT_EQ(one.parts[0].partId, 2);
    EXPECT_EQ(one.parts[0].flags & 0x40, 0x40);  // equipped
    EXPECT_EQ(one.parts[0].flags & 0x80, 0x80);  // the file's own bits stay
    EXPECT_EQ(one.parts[1].partId, 255);
    const KCarInfo& two = title->ownedCars[1];
    EXPECT_EQ(two.parts[0].partId, 4);
    EXPECT_EQ(two.parts[0].flags & 0x40, 0);
    EXPECT_EQ(two.parts[1].partId, 1);
    EXPECT_TRUE(title->HasPart(2, 1));
    EXPECT_FALSE(title->HasPart(1, 1));
}

TEST_F(TitleTest, PartsThatCannotBeStoredAreSkipped) {
    Deliver(52, CarList({{3, 0}, {1, 0}}));
    TakeLog();
    // Car 3 has no parts file: one error box for the message, not one per record.
    Deliver(53, PartsList({{3, 1, 0}, {3, 2, 0}, {1, 255, 0}, {1, 1, 0}, {3, 1, 0}}));
    Log log = TakeLog();
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("box ", 0) == 0; }), 1);
    EXPECT_EQ(log.back(), "EmoticonListRequest 0");
    EXPECT_EQ(title->ownedPartCount, 1);  // the empty type 255 is no part
    EXPECT_EQ(title->ownedCars[1].parts[0].partId, 1);
    EXPECT_EQ(title->ownedCars[0].parts[0].partId, 255);

    // The sets' unused entries carry the empty id: it is never an emoticon.
    Deliver(65, EmoticonList({{65535, 255}, {65535, 0}, {3, 255}}));
    EXPECT_EQ(title->ownedEmoticonCount, 1);
    EXPECT_EQ(title->ownedEmoticons[0].emoticonId, 3);
}

TEST_F(TitleTest, FullCarOverwritesItsFirstSlot) {
    Deliver(52, CarList({{1, 0}}));
    for (auto& p : title->ownedCars[0].parts) p.partId = 7;
    TakeLog();
    Deliver(53, PartsList({{1, 3, 0}}));
    EXPECT_EQ(title->ownedCars[0].parts[0].partId, 3);
    EXPECT_EQ(title->ownedPartCount, 0);
}

TEST_F(TitleTest, PartsPagingAt149And150) {
    Deliver(52, CarList({{1, 0}, {2, 0}}));
    TakeLog();
    std::vector<WirePart> page(150, WirePart{1, 1, 0});
    page[0].car = 50;  // not owned: still counts towards the page
    Deliver(53, PartsList(page));
    EXPECT_EQ(TakeLog(), Log{"PartsListRequest 149"});
    Deliver(53, PartsList(std::vector<WirePart>(149, WirePart{2, 4, 0})));
    EXPECT_EQ(TakeLog(), Log{"EmoticonListRequest 0"});
    EXPECT_EQ(title->ownedPartCount, 298);
    frame.page = 5;
    Deliver(53, PartsList({}));
    EXPECT_EQ(TakeLog(), Log{"garage.enter 0"});
    frame.page = 3;
    Deliver(53, PartsList({}));
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(TitleTest, EmoticonPagingAt200ThenTheOwnCarAndTheChannelList) {
    Deliver(2, LoginOk("id", "nick", 0, 0, 2));
    Deliver(52, CarList({{1, 0}, {2, 3}}));
    Deliver(53, PartsList({{2, 4, 1}, {2, 1, 0}}));
    TakeLog();
    std::vector<std::pair<std::uint16_t, std::uint8_t>> page;
    for (std::uint16_t i = 1; i <= 200; ++i) page.push_back({i, 255});
    Deliver(65, EmoticonList(page));
    EXPECT_EQ(TakeLog(), Log{"EmoticonListRequest 200"});
    EXPECT_FALSE(title->OwnCarChosen());
    Deliver(65, EmoticonList({{201, 255}, {999, 255}}));  // 999: unknown, not stored
    EXPECT_EQ(TakeLog(), (Log{"preview.channel", "preview.lobby", "preview.itemshop", "preview.gameroom",
                              "send 21 length 0"}));
    EXPECT_EQ(title->ownedEmoticonCount, 201);
    const PlayerInfo& own = *title->ownInfo;
    EXPECT_EQ(own.car.carId, 2);
    EXPECT_EQ(own.car.classColour, 0x23);
    // The parts sorted by their order: type 4 (order 1) before type 1 (order 2).
    EXPECT_EQ(own.car.parts[0].partId, 4);
    EXPECT_EQ(own.car.parts[1].partId, 1);
    EXPECT_TRUE(title->OwnCarChosen());

    // A later list (the emoticon shop's) leaves the own car alone.
    frame.page = 9;
    title->ownInfo->currentCarId = 1;
    Deliver(65, EmoticonList({{202, 255}}));
    EXPECT_EQ(TakeLog(), Log{"emoticonshop.enter 0 -1"});
    EXPECT_EQ(title->ownInfo->car.carId, 2);
}

TEST_F(TitleTest, OwnCarSpriteIsLoadedAndRecolouredOnce) {
    // Stand-in archives: the loader hands out addresses of its own bytes.
    static char archives[4];
    int loaded = 0;
    TitleServices s = title->Services();
    s.sprites.load = [&](const char* file) {
        log.push_back(std::string("load ") + file);
        return reinterpret_cast<KSprite*>(&archives[loaded++ % 4]);
    };
    s.sprites.changePalette = [&](KSprite*, int palette) {
        log.push_back("palette " + std::to_string(palette));
        return true;
    };
    s.sprites.free = [&](KSprite*) { log.push_back("free"); };
    title->SetServices(s);
    Deliver(2, LoginOk("id", "nick", 0, 0, 2));
    Deliver(52, CarList({{1, 0}, {2, 5}}));
    TakeLog();
    Deliver(65, EmoticonList({}));
    Log got = TakeLog();
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[0], "load car02.nri");
    EXPECT_EQ(got[1], "palette 5");
    EXPECT_NE(title->ownCarSprite, nullptr);
    Deliver(65, EmoticonList({}));
    Log again = TakeLog();
    EXPECT_EQ(std::count(again.begin(), again.end(), "load car02.nri"), 0);
    title->ReleaseResources();
    EXPECT_EQ(TakeLog(), Log{"free"});  // only the own car: Init ran without the loader
    EXPECT_EQ(title->ownCarSprite, nullptr);
}

TEST_F(TitleTest, OwnCarFallsBackToTheFirstOwnedCar) {
    Deliver(2, LoginOk("id", "nick", 0, 0, 5));  // not among the owned cars
    Deliver(52, CarList({{1, 0}, {2, 0}}));
    Deliver(65, EmoticonList({}));
    EXPECT_EQ(title->ownInfo->car.carId, 1);
    EXPECT_EQ(title->ownInfo->currentCarId, 1u);
}

TEST_F(TitleTest, WornEmoticonsAcquireTheirImage) {
    title->ownInfo->emoticons[3] = 40;
    Deliver(65, EmoticonList({{7, 2}, {8, 3}, {9, 12}}));
    Log log = TakeLog();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "acquire emot0007.nri keep 1");
    EXPECT_EQ(log[1], "acquire emot0008.nri keep 1");
    const PlayerInfo& own = *title->ownInfo;
    EXPECT_EQ(own.emoticons[2], 7);
    EXPECT_EQ(own.emoticons[3], 40);  // the slot already held another id
    EXPECT_EQ(title->ownedEmoticonCount, 3);
    EXPECT_EQ(title->ownedEmoticons[1].wornSlot, 3);
    EXPECT_EQ(title->ownedEmoticons[2].wornSlot, 255);  // slot 12 does not exist: not worn
    EXPECT_TRUE(title->HasEmoticon(8, true));
}

TEST_F(TitleTest, MissingEmoticonImageEndsTheClient) {
    imagesExist = false;
    Deliver(65, EmoticonList({{7, 0}, {8, 255}}));
    EXPECT_EQ(TakeLog(), (Log{"acquire emot0007.nri keep 1", "close"}));
    EXPECT_EQ(title->ownedEmoticonCount, 1);
}

TEST_F(TitleTest, MoreThanFiveHundredEmoticonsAreDropped) {
    std::vector<std::pair<std::uint16_t, std::uint8_t>> page(199, {1, 255});
    for (int i = 0; i < 3; ++i) Deliver(65, EmoticonList(page));
    EXPECT_EQ(title->ownedEmoticonCount, 500);
    EXPECT_EQ(title->ownedEmoticons[499].emoticonId, 1);
}

TEST_F(TitleTest, ChannelListFillsTheTableAndShowsThePage) {
    Deliver(21, std::string(1, '\x05'));
    EXPECT_EQ(TakeLog(), Log{"ChannelListRequest 0 5"});
    EXPECT_EQ(title->ownInfo->room, 65535);

    title->channels[9].users = 99;  // a channel the list no longer names stays
    title->channelCount = 4;
    Deliver(10, ChannelList({{0, "Rookies", 3, 300, 0, 5}, {20, "Beyond", 1, 1, 0, 21}, {2, "Pros", 7, 100, 6, 21}}));
    EXPECT_EQ(TakeLog(),
              (Log{"channels.clear", "channels.add 0 Rookies", "channels.add 2 Pros", "stop-timeout", "page 2"}));
    EXPECT_EQ(title->channelCount, 2);
    EXPECT_STREQ(title->channels[2].name, "Pros");
    EXPECT_EQ(title->channels[2].users, 7);
    EXPECT_EQ(title->channels[2].maximum, 100);
    EXPECT_EQ(title->channels[2].minimumLevel, 6);
    EXPECT_EQ(title->channels[2].maximumLevel, 21);
    EXPECT_EQ(title->channels[9].users, 99);

    for (u32 page : {1u, 3u, 4u}) {
        frame.page = page;
        Deliver(10, ChannelList({}));
        EXPECT_EQ(TakeLog(), (Log{"channels.clear", "page 2"})) << page;
    }
    for (u32 page : {2u, 5u, 8u, 9u}) {
        frame.page = page;
        Deliver(10, ChannelList({}));
        EXPECT_EQ(TakeLog(), Log{"channels.clear"}) << page;
    }
}

// Each login message, whole and cut short. A message cut anywhere is dropped
// before it acts; the deliveries come from buffers of exactly the cut size,
// so a read past the frame would be caught by the address sanitizer.
TEST_F(TitleTest, TruncatedLoginMessagesDoNothing) {
    struct Message {
        const char* name;
        u8 type;
        std::string payload;
    };
    const Message messages[] = {
        {"LoginResult 0", 2, LoginOk("id", "nick", 50, 10, 1)},
        {"LoginResult 13", 2, std::string("\x0D\x0ASERVER_KEY", 12)},
        {"LoginResult 2", 2, std::string(1, '\x02')},
        {"CarList", 52, CarList({{1, 0}, {2, 1}})},
        {"PartsList", 53, PartsList({{1, 1, 0}, {1, 2, 1}})},
        {"EmoticonList", 65, EmoticonList({{1, 0}, {2, 255}})},
        {"EnterChannelListResult", 21, std::string(1, '\x01')},
        {"ChannelList", 10, ChannelList({{0, "One", 1, 2, 0, 21}, {1, "Two", 1, 2, 0, 21}})},
    };
    for (const auto& m : messages) {
        for (std::size_t cut = 0; cut < m.payload.size(); ++cut) {
            EXPECT_TRUE(Deliver(m.type, m.payload.substr(0, cut)));
            EXPECT_TRUE(TakeLog().empty()) << m.name << " cut at " << cut;
        }
        EXPECT_EQ(title->ownedCarCount, 0) << m.name;
        EXPECT_EQ(title->ownedPartCount, 0) << m.name;
        EXPECT_EQ(title->ownedEmoticonCount, 0) << m.name;
        EXPECT_EQ(title->channelCount, 0) << m.name;
        EXPECT_EQ(title->ownInfo->room, 65535) << m.name;
        EXPECT_STREQ(title->LoginId(), "") << m.name;
    }
    // A count that promises more records than the frame holds.
    EXPECT_TRUE(Deliver(52, std::string("\xFF\xFF\x01\x00\x00\x00", 6)));
    EXPECT_TRUE(Deliver(53, std::string("\x00\x00\xFF\xFF", 4)));
    EXPECT_TRUE(Deliver(65, std::string("\x00\x00\xFF\xFF\x01\x00\xFF\x00", 8)));
    EXPECT_TRUE(Deliver(10, std::string("\xFF\x00\x03One", 5)));
    EXPECT_TRUE(TakeLog().empty());
}

// Bytes behind the last field are ignored: the message acts as without them.
TEST_F(TitleTest, OversizedLoginMessagesActAsTheirFields) {
    const std::string tail(300, '\x7F');
    Deliver(2, LoginOk("id", "nick", 50, 10, 1) + tail);
    Deliver(52, CarList({{1, 0}}) + tail);
    Deliver(53, PartsList({{1, 1, 0}}) + tail);
    Deliver(65, EmoticonList({{1, 255}}) + tail);
    Deliver(21, std::string(1, '\x01') + tail);
    Deliver(10, ChannelList({{0, "One", 1, 2, 0, 21}}) + tail);
    EXPECT_EQ(TakeLog(), (Log{"start-timeout", "send 52 length 0", "PartsListRequest 0", "EmoticonListRequest 0",
                              "preview.channel", "preview.lobby", "preview.itemshop", "preview.gameroom",
                              "send 21 length 0", "ChannelListRequest 0 1", "channels.clear", "channels.add 0 One",
                              "stop-timeout", "page 2"}));
    EXPECT_EQ(title->ownedCarCount, 1);
    EXPECT_EQ(title->ownedPartCount, 1);
    EXPECT_EQ(title->ownedEmoticonCount, 1);
    // A channel name longer than its field is cut to 79 bytes.
    Deliver(10, ChannelList({{1, std::string(200, 'c'), 1, 2, 0, 21}}));
    EXPECT_EQ(std::string(title->channels[1].name), std::string(79, 'c'));
}

}  // namespace
