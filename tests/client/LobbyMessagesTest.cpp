// The lobby messages past the login road, in process, over recording fakes:
// the refusal codes and their texts, the chat input (flood block and slash
// commands), the index checks, the capacities, the random map choice, the
// race road's first step and the notices.
#include "tests/client/LobbyFixture.h"
#include "tests/client/ClientTestSupport.h"

#include "client/title/TitleText.h"
#include "engine/graphics/KSprite.h"
#include "platform/Clock.h"
#include "platform/Cp949.h"
#include "platform/EventLoop.h"

#include <gmock/gmock.h>

#include <cstring>

using namespace titletest;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// Builds a payload from plain integers. The cast takes values up to 255, and push_back keeps zero
// bytes that a C string would end at. The messages carry multi-byte numbers low byte first, so
// {0x10, 0x27, 0, 0} stands for 10000 and {0x26, 0x02} for 550.
std::string B(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s.push_back(static_cast<char>(b));
    return s;
}

// A member's car: id, colour and the part ids worn (the other bytes 255).
fixtures::Bytes Loadout(std::uint16_t car, std::uint8_t colour, std::vector<std::uint8_t> parts = {1}) {
    // The result is 23 bytes long: two for the car, one for the colour and twenty part ids. The
    // expected message sizes further down count on that length.
    fixtures::Bytes b;
    b.U16(car).U8(colour);
    // The list comes in by value, so padding it leaves the caller's alone. {1, 9, 4} becomes those
    // three ids and seventeen times 255, while a list longer than twenty would be cut to twenty.
    parts.resize(20, 255);
    for (std::uint8_t p : parts) b.U8(p);
    return b;
}

// One refusal: the message type, its payload, the page the client is on when it arrives, and the
// exact log lines it must leave. An empty log means the code is taken without any visible answer.
struct Refusal {
    const char* name;
    u8 type;
    std::string payload;
    u32 page;
    std::vector<std::string> log;
};

}  // namespace

// ---- refusal codes and their texts ----

TEST_F(LobbyTest, RefusalCodesShowTheirTexts) {
    // The digit after "cmb" is part of the expectation. Rows that only inform expect 0, and the
    // shop and channel rows named "closes" expect 3, so a right text under the wrong digit still
    // fails. The car and emoticon shop rows also expect their enable line before the box.
    const std::vector<Refusal> cases = {
        {"JoinChannel 3 closes", 5, B({3}), 2, {"cmb3 PANEL_ROOM_USER_FULL"}},
        {"JoinChannel 4", 5, B({4}), 2, {"cmb0 PANEL_CANNOT_JOIN_CHANNEL"}},
        {"JoinChannel 7", 5, B({7}), 2, {"cmb0 PANEL_ROOM_USER_FULL"}},
        {"JoinChannel 9 nothing", 5, B({9}), 2, {}},
        {"JoinRoom 3", 6, B({3}), 3, {"cmb0 PANEL_ALREADY_DESTROY_ROOM"}},
        {"JoinRoom 4", 6, B({4}), 3, {"cmb0 PANEL_ALREADY_PLAY_GAME"}},
        {"JoinRoom 5", 221, B({5}), 3, {"cmb0 PANEL_WRONG_PASSWORD"}},
        {"JoinRoom 7", 6, B({7}), 3, {"cmb0 PANEL_ROOM_USER_FULL"}},
        {"JoinRoom 6 makes a room", 6, B({6}), 3, {"lobby.makeRoom"}},
        {"JoinRoom 8 empty", 6, B({8}), 3, {"cmb0 "}},
        {"CreateRoom 7", 13, B({7}), 3, {"cmb0 PANEL_CAN_NOT_MAKE_ROOM"}},
        {"CreateRoom 5 nothing", 13, B({5}), 3, {}},
        {"StartGame 3", 44, B({3}), 4, {"cmb0 PANEL_FOUND_NOT_GAME_SERVER"}},
        {"StartGame 7", 44, B({7}), 4, {"cmb0 PANEL_FOUND_NOT_GAME_SERVER"}},
        {"StartGame 4", 44, B({4}), 4, {"cmb0 PANEL_NOT_YET_USER_READY"}},
        {"StartGame 9 single", 44, B({9}), 4, {"cmb0 PANEL_WRONG_USER_COUNT"}},
        {"StartGame 1", 44, B({1}), 4, {"cmb0 "}},
        {"Invite 3", 38, B({3}), 4, {"cmb0 PANEL_FOUND_NOT_ID"}},
        {"Invite 8", 38, B({8}), 4, {"cmb0 SYSTEM_OTHER_USER_INVITE_REFUSE"}},
        {"Invite 5", 38, B({5}), 4, {"cmb0 "}},
        {"KickVote 3", 40, B({3}), 4, {"cmb0 PANEL_TARGET_FOUND_NOT_BAN_USER"}},
        {"KickVote 4", 40, B({4}), 4, {"cmb0 PANEL_ONLY_LEADER_CAN_BAN"}},
        {"KickVote 9", 40, B({9}), 4, {"cmb0 PANEL_SMALL_VOTE_USER"}},
        {"KickVote 0", 40, B({0}), 4, {}},
        {"Report 3", 43, B({3}), 3, {"cmb0 PANEL_DBNOT_FOUND_ID"}},
        {"Report 12", 43, B({12}), 3, {"cmb0 PANEL_112_DBERR"}},
        {"Profile 3", 25, B({3}), 3, {"cmb0 PANEL_FOUND_NOT_ID"}},
        {"Profile 4", 25, B({4}), 3, {"cmb0 unknown error"}},
        {"BuyItem 6", 47, B({6}), 6, {"cmb0 PANEL_HAVE_NOT_MONEY"}},
        {"BuyItem 7", 47, B({7}), 6, {"cmb0 PANEL_FULL_ITEMSLOT"}},
        {"BuyItem 9 nothing", 47, B({9}), 6, {}},
        {"SellItem 3", 48, B({3}), 6, {"effect lobby_cancle"}},
        {"BuyCar 2", 51, B({2}), 7, {"carshop.enable", "cmb0 PANEL_ALREADY_HAD_CAR"}},
        {"BuyCar 4", 51, B({4}), 7, {"carshop.enable", "cmb0 PANEL_WRONG_CAR_RANK"}},
        {"BuyCar 6", 51, B({6}), 7, {"carshop.enable", "cmb0 PANEL_HAVE_NOT_MONEY"}},
        {"BuyCar 7", 51, B({7}), 7, {"carshop.enable", "cmb0 PANEL_CAR_FULL"}},
        {"BuyCar 12 closes", 51, B({12}), 7, {"carshop.enable", "cmb3 PANEL_BUY_DBERR"}},
        {"BuyCar 17", 51, B({17}), 7, {"carshop.enable", "cmb0 PANEL_EVENT_LIMIT_BUY"}},
        {"BuyCar 5", 51, B({5}), 7, {"carshop.enable", "cmb0 "}},
        {"BuyPart 2", 60, B({2}), 5, {"cmb0 PANEL_ALREADY_HAD_PARTS"}},
        {"BuyPart 3", 60, B({3}), 5, {"cmb0 PANEL_HAVE_NOT_CAR_TO_ATTACH"}},
        {"BuyPart 6", 60, B({6}), 5, {"cmb0 PANEL_HAVE_NOT_MONEY"}},
        {"BuyPart 7", 60, B({7}), 5, {"cmb0 PANEL_PARTS_IS_FULL_UP"}},
        {"BuyPart 12 closes", 60, B({12}), 5, {"cmb3 PANEL_BUY_DBERR"}},
        {"BuyPart 17", 60, B({17}), 5, {"cmb0 PANEL_EVENT_LIMIT_BUY"}},
        {"ChangeColor 2", 55, B({2}), 5, {"cmb0 PANEL_ALREADY_HAVE_COLOR"}},
        {"ChangeColor 6", 55, B({6}), 5, {"cmb0 PANEL_HAVE_NOT_MONEY"}},
        {"ChangeColor 17", 55, B({17}), 5, {"cmb0 PANEL_EVENT_LIMIT_BUY"}},
        {"ChangeColor 3", 55, B({3}), 5, {"cmb0 "}},
        {"BuyEmoticon 2", 63, B({2}), 9, {"emoticonshop.enable", "cmb0 PANEL_ALREADY_HAD_PARTS"}},
        {"BuyEmoticon 3", 63, B({3}), 9, {"emoticonshop.enable", "cmb0 "}},
        {"BuyEmoticon 7", 63, B({7}), 9, {"emoticonshop.enable", "cmb0 PANEL_PARTS_IS_FULL_UP"}},
        {"BuyEmoticon 12 closes", 63, B({12}), 9, {"emoticonshop.enable", "cmb3 PANEL_BUY_DBERR"}},
        {"FirstCar 12 says why", 50, B({12}), 1, {"cmb3 PANEL_BUY_DBERR"}},
        {"ObserverLogin 1", 220, B({1}), 3, {"cmb0 Observer Mode log in failed"}},
        {"ObserverKick 4", 223, B({4}), 4, {"cmb0 U does not have expulsion authority"}},
        {"ObserverKick 3", 223, B({3}), 4, {"cmb0 Does not exist that user"}},
        {"ObserverKick 5", 223, B({5}), 4, {"cmb0 expulsion failed"}},
        {"PlayLimit 16 closes", 62, B({16}), 3, {"modal PANEL_EVENT_LIMIT_PLAYCOUNT", "close"}},
        {"PlayLimit 15 nothing", 62, B({15}), 3, {}},
        {"LevelLimit 3 empty, closes", 70, B({1, 3, 0}), 2, {"modal ", "close"}},
    };
    for (const auto& c : cases) {
        // The loop runs many rows through the same two expectations, so the row's name is attached
        // to a failure to tell which one broke.
        SCOPED_TRACE(c.name);
        frame.page = c.page;
        frame.closing = false;  // each case a client of its own
        // Drops whatever is still in the log, so that the comparison below sees only the lines of
        // this delivery.
        TakeLog();
        Deliver(c.type, c.payload);
        // The whole log is compared, in order. A second box, or an enable line after the box
        // instead of before it, fails the row.
        EXPECT_EQ(TakeLog(), c.log);
        // Nothing but the result: any longer payload is dropped unread.
        Deliver(c.type, "");
        // Without even the result byte there is no code to act on, so the shop pages do not log
        // their enable line either.
        EXPECT_THAT(TakeLog(), IsEmpty());
    }
}

TEST_F(LobbyTest, StartGameRefusedInTeamModeNamesTheTeams) {
    // The same code 9 gives PANEL_WRONG_USER_COUNT in the table above, where team mode is off. The
    // room's mode, not the message, picks the text.
    manager.room.teamMode = 1;
    Deliver(44, B({9}));
    EXPECT_THAT(TakeLog(), ElementsAre("cmb0 PANEL_WRONG_TEAM"));
}

TEST_F(LobbyTest, ANoticeWhileTheBoxIsShownIsLost) {
    // The fixture's frame now reports a box on screen. Both refusals would show one of their own,
    // and neither appears: a notice is dropped, not queued or laid over the first.
    frame.boxShown = true;
    Deliver(5, B({4}));
    Deliver(40, B({3}));
    EXPECT_THAT(TakeLog(), IsEmpty());
}

TEST_F(LobbyTest, ChannelLevelLimitTextsAndTheStoredValue) {
    // Result 0 is the accepted case: the following bytes, 7 and 'M', go into the player's own
    // record. The log is not emptied before the second delivery, so the size of 2 checked below
    // also shows that acceptance logs nothing.
    Deliver(70, B({0, 7, 'M'}));
    EXPECT_EQ(title->ownInfo->level, 7);
    EXPECT_EQ(title->ownInfo->sexMark, 'M');
    Deliver(70, B({1, 2, 0}));
    Log l = TakeLog();
    // An assertion that ends the test, because the next lines index both entries and would read
    // past a shorter log.
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0], "modal " + plat::KR("레벨 제한\n\n 현재 서버는 S, A 클래스만 입장가능합니다. \n B- 이상의 유저만 들어올 수 있습니다."));
    EXPECT_EQ(l[1], "close");
}

TEST_F(LobbyTest, FindUserResultTexts) {
    // The answer does not carry the searched name. It is taken from the search field of the place
    // the player is in, so the two fields hold different names to show which one was read.
    views.channelFind = "bob";
    views.lobbyFind = "amy";
    title->ownInfo->room = PlayerInfo::kRoomNone;
    // After result 0 the second byte tells where the user is. 255 stands for the channel list, so
    // no channel name or room number follows.
    Deliver(14, B({0, 255}));
    fixtures::Bytes room;
    room.U8(0).U8(1).Str8("Chan").U16(4);
    Deliver(14, room.str());
    Deliver(14, B({3}));
    // From here the lobby's field is read: the same code 3 now gives the SEARCH_L text instead of
    // the SEARCH_C one.
    title->ownInfo->room = PlayerInfo::kRoomInLobby;
    fixtures::Bytes lobby;
    // 65534 in the room field means the lobby itself, so the text names only the channel. An
    // ordinary number such as the 4 above is shown as a room.
    lobby.U8(0).U8(1).Str8("Chan").U16(65534);
    Deliver(14, lobby.str());
    Deliver(14, B({3}));
    // Inside a room there is no search field to answer for, and the failure comes out as a box
    // with an empty text.
    title->ownInfo->room = 3;
    Deliver(14, B({3}));
    // The room as the lobby list shows it: number + 1.
    EXPECT_THAT(TakeLog(), ElementsAre("cmb0 bob is on the channel list", "cmb0 bob is in Chan, room 5",
                                       "cmb0 PANEL_SEARCH_C_FOUND_NOT_USER", "cmb0 amy is in the lobby of Chan",
                                       "cmb0 PANEL_SEARCH_L_FOUND_NOT_USER", "cmb0 "));
}

// ---- the checked formatter ----

TEST(FormatChecked, AppliesOnlyConversionsWithTheirArguments) {
    // The arguments carry their own kinds, so the formatter can compare each conversion with what
    // it was given. C's printf cannot do that and would read whatever lies in the argument's
    // place.
    EXPECT_EQ(FormatChecked("%s is in %s, room %d", {"amy", "Chan", 5}), "amy is in Chan, room 5");
    // A conversion without an argument, or of the wrong kind, stays as text.
    EXPECT_EQ(FormatChecked("%s %s %d %n", {"a"}), "a %s %d %n");
    // A text is not read as a number; the conversion is left in the output unchanged.
    EXPECT_EQ(FormatChecked("%d", {"text"}), "%d");
    // A doubled percent sign gives one and uses up no argument, so 7 is still there for %03d and
    // becomes 007. The lone sign at the end has no conversion letter and stays.
    EXPECT_EQ(FormatChecked("100%% %03d%", {7}), "100% 007%");
    // A missing format gives an empty string, even with an argument at hand.
    EXPECT_EQ(FormatChecked(nullptr, {1}), "");
}

// ---- the chat input ----

TEST_F(LobbyTest, FloodBlockAfterFiveLinesInThreeAndAHalfSecondsEndsAfterTwoMinutes) {
    // The virtual clock starts at 1000 and moves only through Advance, so two minutes pass at once
    // and the edges can be hit to the millisecond. The scoped object puts it in place for this
    // test alone.
    plat::VirtualClock clock(1000);
    plat::ScopedClock scoped(clock);
    // The main loop is shared by the whole process. It is cleared here and again at the end, so
    // that no timer of another test fires in this one and the block's timer does not outlive the
    // manager it belongs to.
    plat::MainLoop().Reset();
    // The running client's chat block (the client manager's): its timer on
    // the main loop.
    TitleServices s = title->Services();
    // Replaces the fake client, which only records a block, by the manager that really starts and
    // ends one. Services are handed out as a copy, so the changed set has to be given back with
    // SetServices.
    s.client = &manager;
    title->SetServices(s);
    InLobby();
    auto type = [&](const char* text) {
        char line[64];
        // ProcessChatInput takes a writable buffer, so the literal is copied into a local array.
        // The lines typed here are far shorter than its 64 bytes.
        std::strcpy(line, text);
        title->ProcessChatInput(line);
    };
    // The five lines fall at 0, 600, 1200, 1800 and 2400 ms of the window, and the last step
    // brings the clock to 3000, still inside the three and a half seconds.
    for (int i = 0; i < 5; ++i) {
        type("hello");
        clock.Advance(600);
    }
    // 3000 ms after the window started: the sixth line starts the block and
    // is dropped without a word.
    type("sixth");
    // Five equal entries and nothing else: the sixth line was neither sent nor answered.
    EXPECT_EQ(TakeLog(), Log(5, "ChatRequest 0 [hello]"));
    clock.Advance(1000);
    type("blocked");
    // Now 119000 ms after the block began. The line is still refused, this time with the notice
    // that the line which started the block did not get.
    clock.Advance(118000);
    type("still blocked");
    EXPECT_THAT(TakeLog(), ElementsAre("system3 SYSTEM_DOBAE_FILTER", "system3 SYSTEM_DOBAE_FILTER"));
    // Exactly 120000 ms after the start the block ends. The two refused lines in between have not
    // prolonged it.
    clock.Advance(1000);
    type("free again");
    EXPECT_THAT(TakeLog(), ElementsAre("ChatRequest 0 [free again]"));
    plat::MainLoop().Reset();
}

TEST_F(LobbyTest, FiveLinesSpreadOverFourSecondsDoNotBlock) {
    plat::VirtualClock clock(5000);
    plat::ScopedClock scoped(clock);
    InLobby();
    // The lines come 800 ms apart, so the fifth falls at 3200 ms and the sixth at 4000, past the
    // window of 3500. The count starts over before a sixth line can fall into the same window.
    for (int i = 0; i < 7; ++i) {
        char line[] = "x";
        title->ProcessChatInput(line);
        clock.Advance(800);
    }
    EXPECT_EQ(TakeLog(), Log(7, "ChatRequest 0 [x]"));
}

TEST_F(LobbyTest, BlankLinesCountButAreNotSent) {
    plat::VirtualClock clock(0);
    plat::ScopedClock scoped(clock);
    InLobby();
    // Five lines of blanks at the same instant fill the window, though none reaches the server.
    // The sixth line is then the one that starts the block, which the fake client logs with its
    // length in milliseconds.
    for (int i = 0; i < 5; ++i) {
        char blank[] = "   ";
        title->ProcessChatInput(blank);
    }
    // The literal is split after \x80 because a hexadecimal escape takes every hex digit that
    // follows, and "c" is one.
    char line[] = "a\nb\x80" "c";
    title->ProcessChatInput(line);
    EXPECT_THAT(TakeLog(), ElementsAre("block 120000"));
    clock.Advance(3500);
    // The fake has no timer and the clock moved only 3500 ms, so the block is lifted by hand. That
    // advance is for the flood window, which must have run out for the next line to pass.
    client.blocked = false;
    char again[] = "a\nb\x80" "c";
    title->ProcessChatInput(again);
    // Line feeds and 0x80 bytes become blanks.
    EXPECT_THAT(TakeLog(), ElementsAre("ChatRequest 0 [a b c]"));
}

TEST_F(LobbyTest, SlashCommands) {
    plat::VirtualClock clock(0);
    plat::ScopedClock scoped(clock);
    // A typed line, the page it is typed on and the log expected. The page belongs to the case
    // because one command answers differently by place: /nope is refused on pages 3 and 6 and
    // ignored on page 2.
    struct Case {
        const char* line;
        u32 page;
        std::vector<std::string> log;
    };
    // The rows cover the ways a command can fall silent: a whisper without text, a whisper to
    // oneself, a /go that is not on page 3 or has no number. Room numbers are typed as the list
    // shows them, so /go 3 joins room 2.
    const std::vector<Case> cases = {
        {"/w bob hello there", 3, {"WhisperRequest bob [hello there]"}},
        // Runs of blanks part the words as one blank does; the rest keeps its own.
        {"/w  bob   hello  there", 3, {"WhisperRequest bob [hello  there]"}},
        {"/go   3", 3, {"lobby.joinRoom 2"}},
        {"/W bob", 3, {}},
        {"/w Me hi", 4, {}},
        {"/go 3", 3, {"lobby.joinRoom 2"}},
        {"/go 3", 4, {}},
        {"/go x", 3, {}},
        {"/help", 8, {}},
        {"/help", 6,
         {"system6 SYSTEM_START_HELP_1", "system6 SYSTEM_START_HELP_2", "system6 SYSTEM_START_HELP_3",
          "system6 SYSTEM_START_HELP_4", "system6 SYSTEM_START_HELP_5"}},
        {"/t team gg", 4, {"system4 SYSTEM_GAMEROOM_TEAMCHAT_WRONG"}},
        {"/t hi", 3, {"system3 SYSTEM_LOBBY_TEAMCHAT_WRONG"}},
        {"/nope", 3, {"system3 SYSTEM_WRONG_COMMAND"}},
        {"/nope", 6, {"system6 SYSTEM_WRONG_COMMAND"}},
        {"/nope", 2, {}},
        {"/di", 3, {}},
        {"/ar", 3, {"system3 PD_AUTOREADY_ON"}},
        {"/ar", 8, {}},
    };
    InLobby();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        frame.page = c.page;
        char line[80];
        std::strcpy(line, c.line);
        title->ProcessChatInput(line);
        // At one line a second, four lines fit into a window of 3500 ms and the fifth already lies
        // outside it.
        clock.Advance(1000);  // never a flood
        EXPECT_EQ(TakeLog(), c.log);
    }
    // The loop puts no setting back between cases, so these two values are what the whole run of
    // commands left behind. They are needed because a command with an empty log shows its effect
    // nowhere else.
    EXPECT_EQ(manager.debugFlags, 1);
    EXPECT_EQ(manager.settings.autoReady, 0);
}

TEST_F(LobbyTest, TeamChatAndAutoReadyInTheRoomAndTheRace) {
    plat::VirtualClock clock(0);
    plat::ScopedClock scoped(clock);
    InRoom();
    // With team mode on, /t sends kind 1 instead of the refusal expected in the table above. In
    // the room the word after /t is dropped and only the rest is sent.
    manager.room.teamMode = 1;
    char team[] = "/t team well played";
    title->ProcessChatInput(team);
    char ready[] = "/ar";
    title->ProcessChatInput(ready);
    // In the race: the second word, a blank and the (empty) rest.
    frame.page = 8;
    // The race needs both the page and the client state. There the word after /t belongs to the
    // message, so "go" is sent, followed by the blank that joins it to an empty rest.
    manager.state = ClientState::Game;
    char race[] = "/t go";
    title->ProcessChatInput(race);
    EXPECT_THAT(TakeLog(), ElementsAre("ChatRequest 1 [well played]", "system4 PD_AUTOREADY_ON", "PlayerStateRequest 3",
                                       "ChatRequest 1 [go ]"));
}

TEST_F(LobbyTest, ChatLinesReachTheRealNetworkDeviceCutAt52Bytes) {
    plat::VirtualClock clock(0);
    plat::ScopedClock scoped(clock);
    auto network = std::make_unique<RecordingNetwork>(manager);
    // The manager takes ownership on the next line. The plain pointer kept here stays good as long
    // as the manager holds the device, and it is the way to the recorded messages.
    RecordingNetwork* device = network.get();
    manager.network = std::move(network);
    // The running client's requests, over the client manager's device.
    TitleServices s = title->Services();
    // Takes the room requests from the manager, so a chat line passes through the real message
    // building and ends in the recording device instead of the request log.
    s.roomRequests = manager.TitleServicesOf().roomRequests;
    title->SetServices(s);
    InLobby();
    // 60 bytes, the 52nd the lead byte of a Korean character: the cut keeps
    // whole characters.
    std::string text = std::string(51, 'a') + plat::KR("가") + "bbbbbbb";
    // The text is built at run time, so it is copied into a writable buffer, with the closing zero
    // added by hand because the iterator range of a string does not include it.
    std::vector<char> line(text.begin(), text.end());
    line.push_back('\0');
    title->ProcessChatInput(line.data());
    char whisper[] = "/w bob psst";
    title->ProcessChatInput(whisper);
    // Ends the test if a message is missing, since both are indexed below.
    ASSERT_EQ(device->sent.size(), 2u);
    EXPECT_EQ(device->sent[0].type, 27);
    // The chat payload starts with the kind, then the length, then the text. The limit of 52 would
    // split the two-byte character at positions 52 and 53, so it is left out whole and the length
    // is 51.
    const std::vector<u8>& p = device->sent[0].payload;
    // Guards the read of the length byte p[1] that follows.
    ASSERT_GE(p.size(), 2u);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(std::string(p.begin() + 2, p.begin() + 2 + p[1]), std::string(51, 'a'));
    EXPECT_EQ(device->sent[1].type, 19);
}

TEST_F(LobbyTest, ChatMessagesByWhereThePlayerIs) {
    InLobby();
    LobbyUserInfo bob;
    bob.number = 7;
    std::strcpy(bob.name, "bob");
    bob.flags = LobbyUserInfo::kUsed;
    title->SetUser(7, &bob);
    // The sender field is a number whose meaning depends on where the player is: in the lobby it
    // is an index into the user table, in a room and in the race it is a slot.
    auto chat = [&](u16 sender, u8 kind, const char* text) {
        fixtures::Bytes b;
        b.U16(0).U16(sender).U8(kind).Str8(text);
        Deliver(27, b.str());
    };
    chat(7, 0, "hi");
    // No user 9 is stored, so there is no name to print and the line is dropped.
    chat(9, 0, "unknown");
    // A line with a filtered word is dropped without notice when it comes from somebody else. The
    // next one comes from the player's own number 2 and brings the filter's notice.
    chat(7, 0, "a badword");
    chat(2, 0, "my badword");
    frame.page = 6;
    // The team kind has no meaning outside a room: the line is printed like any other, on the page
    // that is open.
    chat(7, 1, "team in the lobby");
    EXPECT_THAT(TakeLog(), ElementsAre("chat3 bob : hi", "system3 SYSTEM_INSULT_FILTER", "chat6 bob : team in the lobby"));

    InRoom();
    // Host and player are put in different teams, so that a team line from slot 0 has to stay
    // hidden while one from the player's own slot 1 is shown.
    title->roomSlots[0].team = 1;
    title->roomSlots[1].team = 0;
    title->ownInfo->team = 0;
    chat(0, 0, "hello");
    chat(0, 1, "other team");
    chat(1, 1, "own team");
    // Slot 3 exists but nobody sits in it, and slot 9 lies beyond the room. Neither may print a
    // line.
    chat(3, 0, "empty slot");
    chat(9, 0, "no slot");
    // While racing, each line is logged twice: once for the race and once for the room's chat on
    // page 4. Team lines of the other side stay hidden as in the room.
    manager.state = ClientState::Game;
    frame.page = 8;
    chat(0, 1, "other team racing");
    chat(0, 0, "racing");
    chat(1, 0, "mine");
    EXPECT_THAT(TakeLog(), ElementsAre("chat4 Host : hello", "team4 Me : own team", "race3 Host : racing",
                                       "chat4 Host : racing", "race4 Me : mine", "chat4 own Me : mine"));
}

TEST_F(LobbyTest, WhispersAndTheirAnswers) {
    auto whisper = [&](const char* from, const char* text) {
        fixtures::Bytes b;
        b.Str8(from).Str8(text);
        Deliver(20, b.str());
    };
    // The answer carries the result and the name the whisper went to. Code 8 names that person in
    // its text and code 3 does not. Code 0 means delivered and prints nothing, which is why three
    // answers give two lines.
    auto answer = [&](u8 result) {
        fixtures::Bytes b;
        b.U8(result).Str8("bob");
        Deliver(19, b.str());
    };
    InLobby();
    whisper("bob", "psst");
    answer(8);
    answer(3);
    answer(0);
    EXPECT_THAT(TakeLog(), ElementsAre("whisper3 Me bob Me psst", "system3 bob refuses whispers",
                                       "system3 PANEL_FOUND_NOT_ID"));
    InRoom(6);
    whisper("bob", "shop");
    manager.state = ClientState::Game;
    frame.page = 8;
    whisper("bob", "race");
    answer(8);
    // On the channel list there is no chat to print into, so the last whisper is lost although the
    // race page is still set.
    title->ownInfo->room = PlayerInfo::kRoomNone;
    whisper("bob", "nowhere");
    EXPECT_THAT(TakeLog(), ElementsAre("whisper6 Me bob Me shop", "race5 [w] bob : race", "race2 bob refuses whispers"));
}

// ---- channels, rooms and users ----

TEST_F(LobbyTest, JoinChannelResultEntersTheLobbyOrLeavesAgain) {
    frame.page = 2;
    // Result 0, channel 1, user number 3 and the money, 0x2710 or 10000. The tables are emptied
    // before the first pages of rooms and users are asked for, and page 3 opens last.
    Deliver(5, B({0, 1, 3, 0, 0x10, 0x27, 0, 0}));
    EXPECT_THAT(TakeLog(), ElementsAre("lobby.clearRooms", "lobby.clearUsers", "RoomListRequest 1 0 21",
                                       "UserListRequest 1 65534 0 70", "page 3"));
    EXPECT_EQ(title->ownInfo->money, 10000u);
    // Again on the lobby page: nothing.
    Deliver(5, B({0, 1, 3, 0, 0, 0, 0, 0}));
    // A number beyond the user table: the channel is left again.
    frame.page = 2;
    // 0x0226 is 550. The server believes the player has joined, so the client must ask to leave
    // besides showing the box.
    Deliver(5, B({0, 1, 0x26, 0x02, 0, 0, 0, 0}));
    EXPECT_THAT(TakeLog(), ElementsAre("LeaveChannelRequest", "cmb0 PANEL_ROOM_USER_FULL"));
}

TEST_F(LobbyTest, RoomListPagesAndFlags) {
    InLobby();
    // Builds one page of the room list. The creation serial is made as 100 - number, so a higher
    // room number means an older room and the order of display differs from the order of the
    // table.
    auto page = [&](std::vector<std::pair<int, int>> rooms) {
        fixtures::Bytes b;
        b.U8(1).U16(static_cast<std::uint32_t>(rooms.size()));
        for (auto [number, flags] : rooms) {
            b.U16(number).Fixed("room", 40).U8(0x82).U8(flags).U8(0).Zeros(14).U32(100 - number);
        }
        Deliver(11, b.str());
    };
    // A page that holds rooms only fills the table and asks for the next one, starting after the
    // last number: 12 gives 13. Nothing is shown until the empty page arrives.
    page({{5, 1}, {9, 2}, {12, 0x04}});
    EXPECT_THAT(TakeLog(), ElementsAre("RoomListRequest 1 13 21"));
    // The stored flags are not the sent ones. Bit 0 marks the entry as used, so the sent values 1,
    // 2 and 4 are kept as 3, 1 and 5.
    EXPECT_EQ(title->rooms[5].flags, 3);
    EXPECT_EQ(title->rooms[9].flags, 1);
    EXPECT_EQ(title->rooms[12].flags, 5);
    // A number beyond the table is not stored; the paging goes on from it.
    page({{250, 0}});
    EXPECT_THAT(TakeLog(), ElementsAre("RoomListRequest 1 251 21"));
    // The empty page: every room in creation order (serial 100 - number),
    // though all three lie past the first three entries of the table.
    page({});
    EXPECT_THAT(TakeLog(), ElementsAre("lobby.addRoom 12", "lobby.addRoom 9", "lobby.addRoom 5"));
    // The room with number 250 is not counted.
    EXPECT_EQ(title->roomCount, 3);
    // A page whose count overruns its records does nothing.
    Deliver(11, B({1, 2, 0, 5, 0}));
    EXPECT_THAT(TakeLog(), IsEmpty());
}

TEST_F(LobbyTest, UserListInTheLobbyAndForTheInviteList) {
    // Builds one page of the user list. The 200 stands in the field the level is derived from, and
    // gives level 3.
    auto page = [&](std::vector<std::tuple<int, const char*, int>> users) {
        fixtures::Bytes b;
        b.U8(0).U16(0).U16(static_cast<std::uint32_t>(users.size()));
        for (auto [number, name, flags] : users) b.U16(number).Fixed(name, 20).U32(200).U8(0).U8(flags);
        Deliver(12, b.str());
    };
    InLobby();
    // In the lobby users are shown as they arrive, and the next page starts at 5, one after the
    // last number.
    page({{3, "amy", 0x11}, {4, "bob", 0x40}});
    EXPECT_THAT(TakeLog(), ElementsAre("lobby.addUser amy", "lobby.addUser bob", "UserListRequest 0 65534 5 70"));
    EXPECT_EQ(title->users[3].flags, 1 | 2 | (1 << 2));
    EXPECT_EQ(title->users[3].level, 3);
    InRoom();
    const u16 before = title->userCount;
    // Inside a room the same message feeds the invite list instead. The user with flag 0x80 is
    // passed over, yet paging still goes on from its number, 7, to 8.
    page({{6, "cy", 0}, {7, "dee", 0x80}});
    page({});
    EXPECT_THAT(TakeLog(), ElementsAre("inviteList.set 6 cy", "UserListRequest 0 65534 8 70", "inviteList.show"));
    // The lobby's user table must not be touched by pages asked for from within a room.
    EXPECT_EQ(title->userCount, before);
}

TEST_F(LobbyTest, CreateRoomResult) {
    InLobby();
    title->selectedMapIndex = 1;
    // Room 200 lies beyond the table, so it cannot be entered. The client goes back by joining its
    // channel again and says that the room could not be made.
    Deliver(13, B({0, 0, 200, 0}));
    EXPECT_THAT(TakeLog(), ElementsAre("JoinChannelRequest 0 0", "cmb2 PANEL_CAN_NOT_MAKE_ROOM"));
    // Room 17 fits. The creator sits down in slot 0 at once and page 4 opens without asking for
    // the details, as there is nobody else to learn about.
    Deliver(13, B({0, 0, 17, 0}));
    EXPECT_THAT(TakeLog(), ElementsAre("room.map 1", "room.enter 1 -1", "room.refresh -1", "page 4"));
    EXPECT_EQ(title->ownInfo->room, 17);
    EXPECT_EQ(title->roomSlots[0].occupied, 1);
    EXPECT_STREQ(title->roomSlots[0].nickname, "Me");
    EXPECT_EQ(title->currentRoom.room, 17);
}

TEST_F(LobbyTest, JoinRoomResultAsksForTheDetailsWhichShowTheRoom) {
    InLobby();
    RoomInfo room;
    room.number = 4;
    std::strcpy(room.name, "fast");
    // The upper half of the byte is the maximum and the lower half the number of players: 0x61 is
    // one player out of six.
    room.counts = 0x61;
    room.flags = RoomInfo::kUsed;
    title->SetRoom(4, &room);
    // Channel 0, room 4, slot 1. Name and maximum are taken from the room table, which is why the
    // room is stored first. Page 4 stays closed until the details arrive.
    Deliver(6, B({0, 0, 4, 0, 1, 0, 1}));
    EXPECT_THAT(TakeLog(), ElementsAre("RoomDetailsRequest 0 4"));
    EXPECT_EQ(title->currentRoom.maximum, 6);
    EXPECT_STREQ(title->currentRoom.name, "fast");
    EXPECT_EQ(title->ownInfo->number, 1);
    // A slot beyond the room: not sat in.
    Deliver(6, B({0, 0, 4, 0, 8, 0, 1}));
    EXPECT_THAT(TakeLog(), IsEmpty());

    fixtures::Bytes d;
    // The head of the details: channel, room, password, four setting bytes, seven item pairs, map,
    // master slot and number of members. Each member then has its own block.
    d.U8(0).U16(4).Str8("pw").U8(0).U8(1).U8(0).U8(1).Zeros(14).U16(1).U16(0).U8(2);
    d.U16(0).U8(1).U8(0).Str8("Host").U32(50).Raw(Loadout(1, 2).str());
    // Ten emoticon ids belong to each member, and 0xFFFF marks a place without one. Host wears 7
    // and the player 8.
    for (int i = 0; i < 10; ++i) d.U16(i == 0 ? 7 : 0xFFFF);
    d.U16(1).U8(1).U8(1).Str8("Me").U32(0).Raw(Loadout(2, 0).str());
    for (int i = 0; i < 10; ++i) d.U16(i == 0 ? 8 : 0xFFFF);
    Deliver(24, d.str());
    // Only the other member's emoticon goes to the cache.
    EXPECT_THAT(TakeLog(), ElementsAre("room.roles", "room.map 1", "acquire emot0007.nri keep 0", "room.enter 1 -1",
                                       "room.refresh -1", "page 4"));
    EXPECT_STREQ(title->currentRoom.password, "pw");
    EXPECT_EQ(manager.room.itemKind, 1u);
    EXPECT_EQ(manager.room.teamMode, 1u);
    EXPECT_EQ(title->roomSlots[0].car.carId, 1);
    // The colour is kept in the lower half of the byte, so the upper half is masked off before
    // comparing.
    EXPECT_EQ(title->roomSlots[0].car.classColour & 0x0F, 2);
    EXPECT_EQ(title->roomSlots[0].car.parts[0].partId, 1);
    // Each part put on a car is marked with bit 0x40. The id alone would not show that the part
    // was fitted.
    EXPECT_NE(title->roomSlots[0].car.parts[0].flags & 0x40, 0);
    EXPECT_EQ(title->roomSlots[0].level, 1);
    EXPECT_EQ(title->currentRoom.players, 2);
}

TEST_F(LobbyTest, RoomPlayersEnterAndLeave) {
    InRoom();
    // Builds the message for one player entering, with a single emoticon in the first place.
    auto enter = [&](int slot, const char* nick, int emoticon) {
        fixtures::Bytes b;
        b.U16(slot).U8(0).U16(5).Str8(nick).U32(0).U8(0).Raw(Loadout(1, 0).str());
        for (int i = 0; i < 10; ++i) b.U16(i == 0 ? emoticon : 0xFFFF);
        Deliver(29, b.str());
    };
    // The own echo stores nothing and takes no image.
    enter(1, "ME", 3);
    // A slot beyond the room is ignored.
    enter(8, "Ghost", 3);
    EXPECT_THAT(TakeLog(), IsEmpty());
    // A missing image of another player shows nothing for that emoticon.
    imagesExist = false;
    enter(3, "Guest", 3);
    EXPECT_THAT(TakeLog(), ElementsAre("acquire emot0003.nri keep 0", "room.setPlayer 3 Guest 0", "room.refresh -1"));
    // The id is replaced by -1, so nothing later asks for the image or gives back one that was
    // never taken.
    EXPECT_EQ(title->roomSlots[3].emoticons[0], -1);
    EXPECT_EQ(title->currentRoom.players, 3);
    // The master leaves: the new master's slot is read.
    title->roomSlots[0].emoticons[0] = 9;
    // Slot 0 is the master, so the message must also name the successor, slot 3. The emoticon put
    // into slot 0 above is released with its wearer.
    Deliver(31, B({0, 0, 3, 0}));
    EXPECT_THAT(TakeLog(), ElementsAre("room.remove 0 3", "room.roles", "release 9"));
    EXPECT_EQ(title->currentRoom.master, 3);
    EXPECT_EQ(title->roomSlots[3].state, 1);
    // In the race: the scene is told.
    manager.state = ClientState::Game;
    Deliver(31, B({1, 0}));
    EXPECT_THAT(TakeLog(), ElementsAre("scene.left 1 SYSTEM_FAIL_SYNC_GAME_EXIT"));
    // The master leaving an empty room reads no new master.
    title->currentRoom.players = 0;
    title->currentRoom.master = 2;
    Deliver(31, B({2, 0}));
    EXPECT_THAT(TakeLog(), IsEmpty());
    // Slot 9 does not exist and the message is ignored.
    Deliver(31, B({9, 0}));
    EXPECT_THAT(TakeLog(), IsEmpty());
}

TEST_F(LobbyTest, ARoomOfMissingEmoticonPicturesAsksOncePerEntry) {
    InRoom();
    // A real cache replaces the recording one, because this test is about its memory of failed
    // loads. The loader hands on both the quiet wish and the flag that tells whether a box was
    // shown.
    pictures = std::make_unique<CEmoticonCache>(
        EmoticonLoader{[this](const char* name, bool quiet, bool* boxShown) {
                return resources.LoadEmoticonSprite(name, 0, quiet, boxShown);
            },
                       [](KSprite* image) { delete image; }});
    auto boxes = [&] {
        int n = 0;
        // rfind with position 0 can match only at the start of the line, so this counts the lines
        // that begin with "box ".
        for (const std::string& line : TakeLog()) n += line.rfind("box ", 0) == 0;
        return n;
    };
    // Seven others, each wearing ten emoticons of its own, none of which the
    // data tree has a picture of, and the player.
    fixtures::Bytes d;
    d.U8(0).U16(5).Str8("").U8(0).U8(0).U8(0).U8(0).Zeros(14).U16(1).U16(0).U8(8);
    for (int slot = 0; slot < 8; ++slot) {
        const bool own = slot == 1;
        d.U16(slot).U8(1).U8(0).Str8(own ? "Me" : "other" + std::to_string(slot)).U32(0).Raw(Loadout(1, 0).str());
        // Every id is different: slot 0 wears 100 to 109 and slot 7 wears 170 to 179. Seven
        // members with ten each make 70 failures, and no repeated id can explain the single box.
        for (int k = 0; k < 10; ++k) d.U16(own ? 0xFFFF : 100 + 10 * slot + k);
    }
    Deliver(24, d.str());
    EXPECT_EQ(boxes(), 1);
    // All 70 are remembered as failed, although only the first one spoke.
    EXPECT_EQ(pictures->FailedCount(), 70u);
    for (int slot : {0, 2, 7})
        for (s16 id : title->roomSlots[slot].emoticons) EXPECT_EQ(id, -1) << slot;
    // Missing pictures do not keep the player out of the room.
    EXPECT_EQ(frame.CurrentPage(), Page::GameRoom);
    // A player entering later with pictures of its own missing asks once
    // more; the pictures already missing ask nothing again.
    auto enter = [&](int slot, int firstId) {
        fixtures::Bytes b;
        b.U16(slot).U8(0).U16(5).Str8("late" + std::to_string(slot)).U32(0).U8(0).Raw(Loadout(1, 0).str());
        for (int k = 0; k < 10; ++k) b.U16(firstId + k);
        Deliver(29, b.str());
    };
    // Ids 300 to 309 have not been tried, so this entry may show one box for the ten of them.
    enter(3, 300);
    EXPECT_EQ(boxes(), 1);
    // Ids 100 to 109 failed with slot 0 and are answered from memory, without a load and without a
    // box.
    enter(4, 100);
    EXPECT_EQ(boxes(), 0);
}

TEST_F(LobbyTest, AMembersPartsAreFoundByIdAndThoseItsFileLacksAreLeftOut) {
    InRoom();
    // car02.cri holds part 1 (its first record) and part 4 (its second); it
    // has no part 9.
    fixtures::Bytes b;
    // The parts are sent as 1, 9, 4. Neither the order of the message nor the unknown id may
    // decide what lands in the car.
    b.U16(3).U8(0).U16(5).Str8("Guest").U32(0).U8(0).Raw(Loadout(2, 0, {1, 9, 4}).str());
    for (int i = 0; i < 10; ++i) b.U16(0xFFFF);
    Deliver(29, b.str());
    std::vector<int> worn;
    for (const KPartInfo& p : title->roomSlots[3].car.parts) {
        // 255 marks a place without a part.
        if (p.partId == 255) continue;
        worn.push_back(p.partId);
        EXPECT_NE(p.flags & 0x40, 0) << int(p.partId);
    }
    // In their display order: part 4 (order 1) before part 1 (order 2).
    EXPECT_EQ(worn, (std::vector<int>{4, 1}));
}

TEST_F(LobbyTest, RoomDetailsTakeTheSmallestMemberOfFiftyTwoBytes) {
    InRoom();
    fixtures::Bytes d;
    d.U8(0).U16(5).Str8("").U8(0).U8(0).U8(0).U8(0).Zeros(14).U16(1).U16(0).U8(1);
    // A member with an empty nickname, in a slot nobody held.
    d.U16(3).U8(1).U8(0).Str8("").U32(0).Raw(Loadout(1, 0).str());
    for (int i = 0; i < 10; ++i) d.U16(0xFFFF);
    // The head is 1 + 2 + 1 + 4 + 14 + 2 + 2 + 1 = 27 bytes, with one byte for the empty password.
    // The member is 4 + 1 + 4 + 23 + 20 = 52. The check makes sure that the message really is the
    // smallest one possible.
    ASSERT_EQ(d.str().size(), 27u + 52u);
    Deliver(24, d.str());
    // An empty name does not mean an empty slot: the member is seated and counted.
    EXPECT_EQ(title->roomSlots[3].occupied, 1);
    EXPECT_EQ(title->currentRoom.players, 1);
    EXPECT_EQ(TakeLog().back(), "page 4");
    // One byte fewer overruns the member: nothing acts.
    Deliver(24, d.str().substr(0, d.str().size() - 1));
    EXPECT_THAT(TakeLog(), IsEmpty());
}

TEST_F(LobbyTest, LobbyUsersAndRoomsComeAndGo) {
    InLobby();
    RoomInfo room;
    room.number = 3;
    room.counts = 0x82;
    room.flags = RoomInfo::kUsed;
    title->SetRoom(3, &room);
    fixtures::Bytes entered;
    // The user comes out of room 3 into the lobby, so the message changes two things: room 3 goes
    // from two players to one, and the user appears in the list under number 11.
    entered.U16(3).U16(11).Str8("zed").U8('M').U32(60);
    Deliver(28, entered.str());
    EXPECT_THAT(TakeLog(), ElementsAre("lobby.updateRoom 3", "lobby.addUser zed"));
    EXPECT_EQ(title->rooms[3].Players(), 1);
    EXPECT_EQ(title->users[11].flags, 1 | 2 | 4);
    // The same name again: only the room's count.
    Deliver(28, entered.str());
    EXPECT_THAT(TakeLog(), ElementsAre("lobby.updateRoom 3"));
    // The room field is 0xFFFF here: the user has left the channel and is in no room whose count
    // would change.
    Deliver(30, B({0xFF, 0xFF, 11, 0}));
    EXPECT_THAT(TakeLog(), ElementsAre("lobby.removeUser zed"));
    fixtures::Bytes created;
    created.U8(0).U16(11).U16(7).Str8("new").U8(1).U8(8).U8(1).U8(1).U8(0).U8(2).U8(0).Zeros(14).U32(9);
    Deliver(33, created.str());
    EXPECT_THAT(TakeLog(), ElementsAre("lobby.addRoom 7"));
    // Bit 0 marks the room as used; the others come from the message's own bytes.
    EXPECT_EQ(title->rooms[7].flags, 1 | 2 | 4);
    EXPECT_EQ(title->rooms[7].mode, 2);
    Deliver(34, B({0, 7, 0}));
    // Room 250 lies beyond the table, so only the removal of room 7 is logged.
    Deliver(34, B({0, 250, 0}));
    EXPECT_THAT(TakeLog(), ElementsAre("lobby.removeRoom 7"));
    EXPECT_FALSE(title->rooms[7].Used());
}

// ---- invitations and states ----

TEST_F(LobbyTest, InvitationsOnlyInTheLobbyAndNotFromAnExpellingRoom) {
    InLobby();
    RoomInfo room;
    room.number = 5;
    room.flags = RoomInfo::kUsed;
    room.serial = 55;
    title->SetRoom(5, &room);
    fixtures::Bytes invite;
    invite.U16(5).Str8("amy").Str8("");
    Deliver(37, invite.str());
    // The fixture now answers that this room has expelled the player. The other two blocks follow
    // one at a time, an invitation already on screen and page 6, so the single line in the log
    // belongs to the first delivery.
    expelled = true;
    Deliver(37, invite.str());
    expelled = false;
    views.invitationShown = true;
    Deliver(37, invite.str());
    views.invitationShown = false;
    frame.page = 6;
    Deliver(37, invite.str());
    EXPECT_THAT(TakeLog(), ElementsAre("invitation 5 amy "));
}

TEST_F(LobbyTest, PlayerStateChangedActsOnlyForTheOwnRoom) {
    InRoom();
    // The payload is channel, room, slot and state. State 2 of the player's own slot 1 opens page
    // 6 and state 1 leads back to page 4, so the server's message, not the click, turns the page.
    Deliver(18, B({0, 5, 0, 1, 0, 2}));
    Deliver(18, B({0, 5, 0, 1, 0, 1}));
    // Another room of the own channel: not this room's slot.
    Deliver(18, B({0, 6, 0, 0, 0, 3}));
    // The room is right but slot 9 does not exist.
    Deliver(18, B({0, 5, 0, 9, 0, 3}));
    EXPECT_THAT(TakeLog(), ElementsAre("room.roles", "page 6", "room.slotState 1 2", "room.roles", "room.enter 0 -1",
                                       "page 4", "room.slotState 1 1"));
    // In the lobby the same message finds no room to apply to, although room and slot are those
    // accepted above.
    InLobby();
    Deliver(18, B({0, 5, 0, 1, 0, 2}));
    EXPECT_THAT(TakeLog(), IsEmpty());
}

TEST_F(LobbyTest, RoomStateChangedInTheLobbyOnly) {
    InLobby();
    RoomInfo room;
    room.number = 2;
    // The state is kept from bit 2 upwards, beside the used bit, so this room starts in state 1.
    room.flags = RoomInfo::kUsed | (1 << 2);
    title->SetRoom(2, &room);
    Deliver(17, B({0, 2, 0, 2}));
    EXPECT_EQ(title->rooms[2].State(), 2);
    InRoom();
    Deliver(17, B({0, 2, 0, 1}));
    // The message sent state 1 while the player sat in a room. The table still holds 2, so it was
    // not applied.
    EXPECT_EQ(title->rooms[2].State(), 2);
    EXPECT_THAT(TakeLog(), IsEmpty());
}

// ---- the room's settings ----

TEST_F(LobbyTest, RoomChangedAnnouncesWhatChanged) {
    // Builds the message from the settings that vary. The list of teams is added only when team
    // mode is on and holds one entry, slot 1 in team 1, which is the player.
    auto changed = [&](u8 noItem, u8 mode, u8 team, std::vector<std::pair<int, int>> items) {
        fixtures::Bytes b;
        b.U8(0).U16(5).Str8("renamed").U8(6).Str8("").U8(noItem).U8(mode).U8(team);
        for (auto [on, id] : items) b.U8(on).U8(id);
        b.U16(1);
        if (team) b.U8(1).U16(1).U8(1);
        Deliver(15, b.str());
    };
    // The items the room already has in the fixture. Sent unchanged they announce nothing, so
    // every announcement below comes from a real difference.
    const std::vector<std::pair<int, int>> same = {{1, 1}, {1, 2}, {1, 5}, {1, 128}, {1, 131}, {1, 132}, {0, 0}};
    InRoom();
    changed(0, 0, 0, same);
    EXPECT_THAT(TakeLog(), ElementsAre("room.enter 0 -1", "room.limit", "room.refresh -1", "room.map 1"));
    EXPECT_STREQ(title->currentRoom.name, "renamed");
    // Two differences are announced, the team mode and the item choice, before the page is drawn
    // anew.
    changed(0, 0, 1, {{1, 1}, {0, 2}, {0, 5}, {1, 128}, {0, 131}, {0, 132}, {0, 0}});
    EXPECT_THAT(TakeLog(), ElementsAre("system4 now PD_TEAM1", "system4 now PD_GAMETYPE_ITEM_DUNGBOMB",
                                       "room.enter 0 -1", "room.limit", "room.refresh -1", "room.map 1"));
    EXPECT_EQ(title->ownInfo->team, 1);
    // The mode change closes the map list and sets the colours. Only the mode is announced, though
    // team mode and items change too.
    changed(1, 1, 0, same);
    EXPECT_THAT(TakeLog(), ElementsAre("maplist.hide", "system4 mode PD_FOOTBALL", "room.enter 0 -1", "room.limit",
                                       "room.refresh -1", "room.map 1", "room.colours"));
    EXPECT_EQ(manager.room.gameMode, GameMode::Soccer);
    EXPECT_EQ(manager.room.itemKind, 1u);
    // Another room of the own channel seen from the lobby keeps its count
    // and serial.
    InLobby();
    RoomInfo room;
    room.number = 5;
    // Three players of eight. The message carries a maximum of 6 but no count, so the 3 must
    // survive the update and only the 8 may change.
    room.counts = 0x83;
    room.flags = RoomInfo::kUsed;
    room.serial = 77;
    title->SetRoom(5, &room);
    changed(0, 0, 0, same);
    EXPECT_THAT(TakeLog(), ElementsAre("lobby.updateRoom 5"));
    EXPECT_EQ(title->rooms[5].Players(), 3);
    EXPECT_EQ(title->rooms[5].MaximumPlayers(), 6);
    EXPECT_EQ(title->rooms[5].serial, 77u);
}

// ---- the race road ----

TEST_F(LobbyTest, RaceStartConnectsTheGameServerAndShowsTheRacePage) {
    InRoom();
    fixtures::Bytes b;
    // Address, port, seed and two members with their slot and four items. The second member names
    // slot 9, which the room does not have; it is passed over and the race still starts.
    b.Str8("10.0.0.7").U16(7001).U8(42).U8(2).U16(0).U8(1).U8(2).U8(3).U8(4).U16(9).U8(1).U8(1).U8(1).U8(1);
    Deliver(45, b.str());
    EXPECT_THAT(TakeLog(), ElementsAre("game.address 10.0.0.7 7001", "game.connect", "state 1", "room.enter 0 -1",
                                       "page 8"));
    EXPECT_EQ(manager.raceSeed, 42u);
    EXPECT_EQ(title->roomSlots[0].items[3], 4);
    // Battle: no items whatever the message carries; a lost server is said.
    manager.room.gameMode = GameMode::Battle;
    // The connection fails after the members have been read, so the items are already cleared to
    // 255 while state and page stay as they were.
    client.connects = false;
    frame.page = 4;
    Deliver(45, b.str());
    EXPECT_THAT(TakeLog(), ElementsAre("game.address 10.0.0.7 7001", "game.connect", "cmb0 PANEL_FOUND_NOT_GAME_SERVER"));
    EXPECT_EQ(title->roomSlots[0].items[0], 255);
}

TEST_F(LobbyTest, RaceEndedBackToTheRoomPicksARandomRaceMap) {
    InRoom();
    title->ownInfo->number = 0;  // the master
    title->selectedMapIndex = -1;
    manager.state = ClientState::Game;
    fixtures::Bytes end;
    // Code 11, room 5, the points and the money. 200 points make level 3, and both values are
    // taken over even though the race ended with an error.
    end.U8(11).U16(5).U32(200).U32(777);
    title->gameLinkLossReason = 2;
    Deliver(9, end.str());
    // The only race map of the table (id 1).
    EXPECT_THAT(TakeLog(), ElementsAre("game.close", "state 0", "cmb2 PANEL_DISCONNECT_GAMESRVR_NOINPUT",
                                       "RoomDetailsRequest 0 5", "window.show", "page 4", "SelectMapRequest 0 5 -1",
                                       "purge"));
    // The reason for the loss is used up by this message, so that it cannot colour the next race's
    // end.
    EXPECT_EQ(title->gameLinkLossReason, 0);
    EXPECT_EQ(title->ownInfo->level, 3);
    EXPECT_EQ(title->ownInfo->money, 777u);
    // No race map at all: nothing is asked (and nothing loops).
    for (int i = 0; i < title->mapCount; ++i) title->mapTable[i].gameMode = 1;
    fixtures::Bytes ok;
    ok.U8(0).U16(5).U32(0).U32(0);
    Deliver(9, ok.str());
    EXPECT_THAT(TakeLog(), ElementsAre("game.close", "state 0", "RoomDetailsRequest 0 5", "window.show", "page 4",
                                       "purge"));
    // Back to the lobby.
    manager.settings.windowed = 0;
    fixtures::Bytes lobby;
    // 65534 leads to the lobby instead of a room. This form has two more bytes than the one for a
    // room, and the lists are then asked for channel 1.
    lobby.U8(10).U16(65534).U32(0).U32(5).U8(1).U8(4);
    Deliver(9, lobby.str());
    EXPECT_THAT(TakeLog(), ElementsAre("game.close", "state 0", "cmb2 PANEL_FAILED_CONNECT_GAMER_SERVER",
                                       "lobby.clearRooms", "lobby.clearUsers", "RoomListRequest 1 0 21",
                                       "UserListRequest 1 65534 0 70", "page 3", "fullscreen", "purge"));
}

TEST_F(LobbyTest, RacePlayerLeftReadsTheNewMasterOnlyForTheMaster) {
    InRoom();
    Deliver(32, B({5, 0, 1, 0}));
    EXPECT_THAT(TakeLog(), ElementsAre("room.remove 1 -1"));
    title->currentRoom.players = 2;
    // With two players counted, a successor is required. The message is dropped whole, so slot 0
    // is still occupied for the complete message that follows.
    Deliver(32, B({5, 0, 0, 0}));  // the master without its successor: dropped
    EXPECT_THAT(TakeLog(), IsEmpty());
    Deliver(32, B({5, 0, 0, 0, 1, 0}));
    EXPECT_THAT(TakeLog(), ElementsAre("room.remove 0 1", "room.roles"));
    InLobby();
    LobbyUserInfo amy;
    amy.number = 4;
    std::strcpy(amy.name, "amy");
    amy.flags = LobbyUserInfo::kUsed;
    title->SetUser(4, &amy);
    // 0xFFFE is 65534, the lobby, so the 4 is a user number and not a slot.
    Deliver(32, B({0xFE, 0xFF, 4, 0}));
    EXPECT_THAT(TakeLog(), ElementsAre("lobby.removeUser amy"));
}

// A member who leaves a waiting room hands the role over and frees the
// observer's slot; a racer who quits the race leaves the room's states alone.
TEST_F(LobbyTest, LeavingTheRoomAndQuittingItsRaceTakeTheMemberOutAlike) {
    // The two ways of leaving, told by different messages. Type 32 puts the room number first;
    // type 31 has none. The last three members hold the points in which the outcomes differ.
    struct Leave {
        const char* name;
        u8 type;
        std::string masterLeaves, observerLeaves, racerLeaves;
        u8 newMasterState;
        u8 observerAfter;
        const char* raceText;
    };
    const Leave leaves[] = {
        {"room", 31, B({0, 0, 1, 0}), B({7, 0}), B({2, 0}), 1, 0, "SYSTEM_FAIL_SYNC_GAME_EXIT"},
        {"race", 32, B({5, 0, 0, 0, 1, 0}), B({5, 0, 7, 0}), B({5, 0, 2, 0}), 3, 1, "SYSTEM_USER_GAME_EXIT"},
    };
    for (const Leave& l : leaves) {
        SCOPED_TRACE(l.name);
        InRoom();
        title->currentRoom.players = 4;
        title->ownInfo->state = 3;
        title->roomSlots[1].state = 3;
        title->roomSlots[7].occupied = 1;
        title->roomSlots[7].number = 7;
        // Only the first place holds an emoticon, so exactly one release is expected when the
        // observer goes.
        for (auto& e : title->roomSlots[7].emoticons) e = -1;
        title->roomSlots[7].emoticons[0] = 4;
        manager.observerPresent = 1;
        manager.state = ClientState::Title;
        // The master leaves: the player in slot 1 takes the role.
        Deliver(l.type, l.masterLeaves);
        EXPECT_THAT(TakeLog(), ElementsAre("room.remove 0 1", "room.roles"));
        EXPECT_EQ(title->currentRoom.master, 1);
        EXPECT_EQ(title->currentRoom.players, 3);
        // Leaving the waiting room sets the new master's state to 1. Quitting the race leaves it
        // at the 3 set above, and the player's own record must agree with the slot in both cases.
        EXPECT_EQ(title->roomSlots[1].state, l.newMasterState);
        EXPECT_EQ(title->ownInfo->state, l.newMasterState);
        // The observer's slot 7.
        Deliver(l.type, l.observerLeaves);
        EXPECT_THAT(TakeLog(), ElementsAre("room.remove 7 -1", "release 4"));
        EXPECT_EQ(title->roomSlots[7].occupied, 0);
        // The mark for a present observer is cleared only by leaving the room, although the slot
        // is emptied either way.
        EXPECT_EQ(manager.observerPresent, l.observerAfter);
        // In the race the scene says who left, and how.
        manager.state = ClientState::Game;
        Deliver(l.type, l.racerLeaves);
        EXPECT_THAT(TakeLog(), ElementsAre(std::string("scene.left 2 ") + l.raceText));
        // Counted down from 4 by the master, the observer and the racer. In the race the count
        // falls too, while the room page logs nothing.
        EXPECT_EQ(title->currentRoom.players, 1);
        manager.state = ClientState::Title;
    }
}

TEST_F(LobbyTest, KickedFromRoomRemembersTheRoomOnce) {
    InRoom();
    RoomInfo room;
    room.number = 5;
    room.flags = RoomInfo::kUsed;
    room.serial = 55;
    title->SetRoom(5, &room);
    Deliver(42, B({0, 2, 0, 100, 0, 0, 0}));
    Log first = TakeLog();
    // The entry holds channel, room and serial, read from the room table. It must be made first,
    // before the return to the lobby empties that table. The lines between first and last are left
    // open here.
    EXPECT_EQ(first.front(), "expelled 0 5 55");
    EXPECT_EQ(first.back(), "cmb0 PANEL_BAN_USER");
    EXPECT_EQ(title->ownInfo->room, PlayerInfo::kRoomInLobby);
    // Already in the list: not added again.
    title->currentRoom.room = 5;
    title->SetRoom(5, &room);
    expelled = true;
    Deliver(42, B({0, 2, 0, 100, 0, 0, 0}));
    EXPECT_NE(TakeLog().front(), "expelled 0 5 55");
}

// ---- shops and cars ----

TEST_F(LobbyTest, CapacitiesOfCarsAndEmoticons) {
    frame.page = 7;
    // The server has accepted the purchase, but the table has no room for another car. The box is
    // shown and the count must not move past the end.
    title->ownedCarCount = CTitleManager::kOwnedCars;
    fixtures::Bytes car;
    car.U8(0).U32(50).U16(2).U8(3);
    Deliver(51, car.str());
    EXPECT_THAT(TakeLog(), ElementsAre("carshop.enable", "cmb0 PANEL_CAR_FULL"));
    EXPECT_EQ(title->ownedCarCount, CTitleManager::kOwnedCars);
    title->ownedCarCount = 1;
    Deliver(51, car.str());
    EXPECT_THAT(TakeLog(), ElementsAre("carshop.enable", "carshop.enter 0"));
    EXPECT_EQ(title->ownedCars[1].carId, 2);
    // The lower half is the bought colour 3, the upper half 2 comes with the car itself.
    EXPECT_EQ(title->ownedCars[1].classColour, 0x23);

    frame.page = 9;
    // Any id but 65535 means the place is taken, so filling all of them with 1 leaves none free.
    for (auto& e : title->ownedEmoticons) e.emoticonId = 1;
    fixtures::Bytes emot;
    emot.U8(0).U32(40).U16(2).U8(3);
    Deliver(63, emot.str());
    EXPECT_THAT(TakeLog(), ElementsAre("emoticonshop.enable", "cmb0 PANEL_EMOT_FULL"));
    // One free place in the middle is enough: the new emoticon goes there and not to the end.
    title->ownedEmoticons[10].emoticonId = 65535;
    Deliver(63, emot.str());
    EXPECT_THAT(TakeLog(), ElementsAre("emoticonshop.enable", "emoticonshop.enter 0 0"));
    EXPECT_EQ(title->ownedEmoticons[10].wornSlot, 3);
    // A worn emoticon is kept twice, in the owned list with its slot and in the player's record by
    // slot. The two have to agree.
    EXPECT_EQ(title->ownInfo->emoticons[3], 2);
    // A slot beyond the ten worn slots is stored as not worn.
    title->ownedEmoticons[11].emoticonId = 65535;
    emot = fixtures::Bytes();
    // Slot 12 would lie outside the player's ten worn places. The emoticon is still owned, with
    // 255 for not worn.
    emot.U8(0).U32(40).U16(3).U8(12);
    Deliver(63, emot.str());
    EXPECT_EQ(title->ownedEmoticons[11].wornSlot, 255);
}

TEST_F(LobbyTest, ItemsBoughtAndSoldIntoTheirSlotsOnly) {
    frame.page = 6;
    Deliver(47, B({0, 10, 0, 0, 0, 2, 5}));
    EXPECT_THAT(TakeLog(), ElementsAre("itemshop.items 2 0", "effect lobby_ok"));
    EXPECT_EQ(title->ownInfo->items[2], 5);
    EXPECT_EQ(title->ownInfo->money, 10u);
    // Slot 4 does not exist. The item is dropped without sound or redraw, but the money of 9 is
    // still taken over, as the server has already booked it.
    Deliver(47, B({0, 9, 0, 0, 0, 4, 5}));
    EXPECT_THAT(TakeLog(), IsEmpty());
    EXPECT_EQ(title->ownInfo->money, 9u);
    Deliver(48, B({0, 20, 0, 0, 0, 2}));
    EXPECT_THAT(TakeLog(), ElementsAre("itemshop.items 2 1", "effect lobby_ok"));
    // 255 marks an empty item place, the same mark as for a part or a slot that is not worn.
    EXPECT_EQ(title->ownInfo->items[2], 255);
}

TEST_F(LobbyTest, CarSelectedAndTeamChanged) {
    InRoom();
    // The own car is looked up among the cars owned, so the player must have car 1 before the
    // message selects it.
    title->ownedCars[0] = *database.FindCar(1);
    title->ownedCarCount = 1;
    fixtures::Bytes own;
    own.U16(1).Raw(Loadout(1, 0).str());
    Deliver(56, own.str());
    EXPECT_THAT(TakeLog(), ElementsAre("room.ownCar"));
    EXPECT_EQ(title->ownInfo->currentCarId, 1u);
    fixtures::Bytes other;
    // For another player the loadout in the message is all there is: slot 0 changes to car 2 in
    // colour 4 and is drawn again.
    other.U16(0).Raw(Loadout(2, 4).str());
    Deliver(56, other.str());
    EXPECT_THAT(TakeLog(), ElementsAre("room.setPlayer 0 Host 1"));
    EXPECT_EQ(title->roomSlots[0].car.carId, 2);
    EXPECT_EQ(title->roomSlots[0].car.classColour & 0x0F, 4);
    Deliver(57, B({1, 0, 1}));
    EXPECT_THAT(TakeLog(), ElementsAre("room.refresh 1"));
    EXPECT_EQ(title->ownInfo->team, 1);
    // In this mode a change of team also changes the colours, so one more line is expected than
    // before.
    manager.room.gameMode = GameMode::Soccer;
    Deliver(57, B({0, 0, 0}));
    EXPECT_THAT(TakeLog(), ElementsAre("room.refresh 0", "room.colours"));
    Deliver(57, B({8, 0, 0}));
    EXPECT_THAT(TakeLog(), IsEmpty());
}

TEST_F(LobbyTest, ProfileOnlyOnTheChatPages) {
    InRoom();
    title->ownInfo->number = 0;
    fixtures::Bytes b;
    b.U8(0).U8(4).Str8("Host").U32(300).Raw(Loadout(1, 1).str());
    Deliver(25, b.str());
    // Page 5 is not a chat page. The same profile sent again is dropped, and the log holds it
    // once.
    frame.page = 5;
    Deliver(25, b.str());
    EXPECT_THAT(TakeLog(), ElementsAre("profile Host 0 1"));
}

// ---- votes, reports and notices ----

TEST_F(LobbyTest, ServerNoticesByKindAndPage) {
    auto notice = [&](u8 kind, const std::string& text) {
        fixtures::Bytes b;
        b.U8(kind).Str8(text);
        Deliver(26, b.str());
    };
    frame.page = 2;
    // The kind decides where a notice goes, together with the page. Kind 1 gives a box on page 2
    // but nothing on page 5, where kind 0 still gives one.
    notice(1, "channel list");
    frame.boxShown = true;
    notice(0, "lost while a box is shown");
    frame.boxShown = false;
    frame.page = 5;
    notice(1, "garage");
    notice(0, "garage panel");
    frame.page = 3;
    // Forty letters are cut to thirty-two in the chat line; the prefix is not counted.
    notice(2, std::string(40, 'n'));
    frame.page = 8;
    manager.state = ClientState::Game;
    notice(0, "race");
    EXPECT_THAT(TakeLog(), ElementsAre("cmb2 Notice: channel list", "cmb2 Notice: garage panel",
                                       "system3 [Notice] " + std::string(32, 'n'), "race1 [Notice] race"));
}

TEST_F(LobbyTest, KickVoteAskOnlyInTheGameRoom) {
    frame.page = 6;
    // Two texts, each with its length in front: who is to be voted on and why. The zero is an
    // empty reason.
    Deliver(41, B({3, 'b', 'o', 'b', 0}));
    frame.page = 4;
    Deliver(41, B({3, 'b', 'o', 'b', 3, 'a', 'f', 'k'}));
    // A vote still open is not replaced by a second one, so only the middle message shows.
    views.voteShown = true;
    Deliver(41, B({3, 'b', 'o', 'b', 0}));
    EXPECT_THAT(TakeLog(), ElementsAre("vote bob afk"));
}

TEST_F(LobbyTest, ReportAndBestTimeLines) {
    InLobby();
    fixtures::Bytes own;
    // The first name is the one who reported. For the player's own report the receipt is printed,
    // for another's the name of the one reported.
    own.U8(0).Str8("Me").Str8("bob");
    Deliver(43, own.str());
    fixtures::Bytes other;
    other.U8(0).Str8("amy").Str8("bob");
    Deliver(43, other.str());
    fixtures::Bytes best;
    best.U8(3);
    // 6233 counts hundredths of a second, which is the 1'02"33 of the text beside it.
    best.U32(1).U32(0).Fixed("1'02\"33", 32).U32(6233).Fixed("amy", 16).U8(1);
    // The same track and mark as the first record, but a time of 100000: no line is printed for
    // it.
    best.U32(1).U32(0).Fixed("x", 32).U32(100000).Fixed("bob", 16).U8(1);
    // Track 99 is not in the map table, so there would be no name to print. The record is passed
    // over without stopping the message.
    best.U32(99).U32(0).Fixed("y", 32).U32(5000).Fixed("cy", 16).U8(0);
    Deliver(69, best.str());
    EXPECT_THAT(TakeLog(), ElementsAre("system3 SYSTEM_112_RECEIPT", "system3 reported bob",
                                       "system3 Track one amy 1'02\"33 " + plat::KR("신기록 수립!!")));
}

TEST_F(LobbyTest, ObserverRoomDetailsMakesTheObserverTheMaster) {
    InRoom();
    fixtures::Bytes b;
    // The observer takes slot 7 and becomes master along with slot 0, as the masters line shows.
    b.U16(7).Str8("Watcher").U32(0).U8(0).Raw(Loadout(1, 0).str());
    Deliver(222, b.str());
    EXPECT_THAT(TakeLog(), ElementsAre("room.setPlayer 7 Watcher 0", "room.refresh -1", "room.masters 0 7", "room.limit",
                                       "room.roles"));
    EXPECT_EQ(manager.observerPresent, 1);
    fixtures::Bytes me;
    // Under the player's own name the message is ignored, whatever slot it gives.
    me.U16(6).Str8("Me").U32(0).U8(0).Raw(Loadout(1, 0).str());
    Deliver(222, me.str());
    EXPECT_THAT(TakeLog(), IsEmpty());
}

// ---- every message that overruns its frame is dropped before it acts ----

TEST_F(LobbyTest, EveryShortenedMessageIsDropped) {
    struct Full {
        u8 type;
        std::string payload;
    };
    fixtures::Bytes raceStart;
    // The messages below are complete, and each is built so that every byte is needed. Otherwise a
    // cut form would be a shorter valid message and would rightly act.
    raceStart.Str8("h").U16(1).U8(1).U8(1).U16(0).U8(1).U8(1).U8(1).U8(1);
    fixtures::Bytes entered;
    entered.U16(3).U8(0).U16(5).Str8("Guest").U32(0).U8(0).Raw(Loadout(1, 0).str());
    for (int i = 0; i < 10; ++i) entered.U16(0xFFFF);
    fixtures::Bytes changed;
    // Team mode is on, so the list of teams must follow. With it off, a cut before the list would
    // leave a whole message.
    changed.U8(0).U16(5).Str8("r").U8(6).Str8("").U8(0).U8(0).U8(1).Zeros(14).U16(1).U8(1).U16(1).U8(1);
    fixtures::Bytes ended;
    // 65534 asks for the lobby form with its two extra bytes; the form for a room would already be
    // complete without them.
    ended.U8(0).U16(65534).U32(0).U32(0).U8(1).U8(2);
    const std::vector<Full> messages = {
        {5, B({0, 1, 3, 0, 0, 0, 0, 0})}, {6, B({0, 0, 4, 0, 1, 0, 1})}, {13, B({0, 0, 17, 0})},
        {45, raceStart.str()},           {29, entered.str()},           {15, changed.str()},
        {9, ended.str()},                {18, B({0, 5, 0, 1, 0, 2})},    {47, B({0, 10, 0, 0, 0, 2, 5})},
        {42, B({0, 2, 0, 100, 0, 0, 0})}, {31, B({0, 0, 3, 0})},        {32, B({5, 0, 0, 0, 1, 0})},
    };
    for (const auto& m : messages) {
        // From the empty payload up to one byte short, the full length left out. For type 31 the
        // cut to two bytes is the master leaving without a successor.
        for (std::size_t n = 0; n < m.payload.size(); ++n) {
            SCOPED_TRACE(std::to_string(m.type) + " cut to " + std::to_string(n));
            // The room is set up again for each cut, so that a message which did act could not
            // hide or cause a failure in the next one.
            InRoom();
            Deliver(m.type, m.payload.substr(0, n));
            EXPECT_THAT(TakeLog(), IsEmpty());
        }
    }
}

TEST_F(LobbyTest, ChooseFirstCarResultOwnsTheChosenCarAndRestartsTheLoginChain) {
    frame.page = 1;
    // The answer holds only its result, so car and colour come from the choice still held by the
    // view.
    views.firstCar = 2;
    views.firstColour = 4;
    Deliver(50, B({0}));
    EXPECT_THAT(TakeLog(), ElementsAre("preview.channel", "preview.lobby", "preview.itemshop", "preview.gameroom",
                                       "CarListRequest", "EnterChannelListRequest"));
    EXPECT_EQ(title->ownedCarCount, 1);
    EXPECT_EQ(title->ownedCars[0].carId, 2);
    // Colour 4 in the lower half, and above it the 2 that belongs to car 2.
    EXPECT_EQ(title->ownedCars[0].classColour, 0x24);
    EXPECT_EQ(title->ownInfo->currentCarId, 2u);
    EXPECT_EQ(title->ownInfo->car.carId, 2);
}
