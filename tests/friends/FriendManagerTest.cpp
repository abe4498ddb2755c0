// The friend manager without panels, as the client holds it: requests, the
// request counter, the throttle, the notices and their answers.
#include "FriendTestSupport.h"

#include "friends/CFriendTable.h"
#include "friends/CFriendTreeView.h"
#include "friends/CInviteThrottle.h"
#include "client/manager/CClientManager.h"
#include "friends/FriendList.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

using friendtest::NoticeTexts;

namespace {

// A manager with a peer on its messenger, so a test can see the three things a call may leave
// behind: frames sent to the server, notices in the queue, and message boxes.
class FriendManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The recorded boxes belong to the platform layer, not to the fixture, so they are cleared
        // before and after each test; otherwise one test's refusals would show up in the next.
        plat::ClearRecordedBoxes();
        ASSERT_TRUE(peer.Attach(*manager.Messenger()));
    }
    void TearDown() override { plat::ClearRecordedBoxes(); }
    // Gives each box as "caption|text" in UTF-8, to compare with the literals here. An owned box
    // gets a suffix, so an expected string without it also checks that the box is not owned.
    std::vector<std::string> Boxes() {
        std::vector<std::string> out;
        for (const auto& b : plat::RecordedBoxes())
            out.push_back(plat::Cp949ToUtf8(b.caption) + "|" + plat::Cp949ToUtf8(b.text) + (b.owned ? "|owned" : ""));
        return out;
    }
    // Valid only until Shutdown, after which the manager's queue pointer is null; a test that goes
    // on from there must ask the manager itself.
    CNoticeQueue& Notices() { return *manager.Notices(); }

    // Declared before the peer, so it is destroyed after it: the peer is attached to this
    // manager's messenger.
    CFriendManager manager;
    friendtest::MessengerPeer peer;
};

const char* kWaiting = "'%s'님의 친구추가 허락을 기다리는 중입니다.\n'%s'님이 다른 행동(또는 게임중)을 하고 있을 경우 응답이 늦어질 수 있습니다.";

// Each replace takes the first "%s" still present, so the second call reaches the second
// placeholder. That holds as long as the name itself contains no "%s".
std::string Waiting(const std::string& n) {
    std::string s = kWaiting;
    s.replace(s.find("%s"), 2, n);
    s.replace(s.find("%s"), 2, n);
    return s;
}

TEST_F(FriendManagerTest, AFriendRequestGoesOutAndWaitsInTheTable) {
    // One call has three effects, checked in turn: a frame with the name in a 24-byte field, a
    // table record marked as sent, and a notice that the answer is awaited.
    manager.RequestAddFriend("amy", 0);
    const auto frames = peer.Frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].opcode, 304);
    EXPECT_EQ(frames[0].Name(0, 24), "amy");
    const FriendRecord* f = manager.Friends()->FindFriend("amy");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->relation, CFriendTable::kRequestSent);
    EXPECT_EQ(f->presence, -1);
    EXPECT_EQ(f->groupId, 0);
    EXPECT_EQ(f->treeItem, -1);  // no group exists, so the tree has no item for it
    EXPECT_EQ(NoticeTexts(Notices()), std::vector<std::string>{Waiting("amy")});
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(FriendManagerTest, TheFourthRequestForOneNameIsRefusedAndSoIsEveryLaterOne) {
    for (int i = 0; i < 3; ++i) manager.RequestAddFriend("amy", 0);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(peer.Frames().size(), 3u);
    // Refused requests are counted too: 3 sent and 2 refused make the count 5, while only the
    // first three left a notice. Frames returns what came since the last read, so the empty result
    // below covers just the two refusals.
    manager.RequestAddFriend("amy", 0);
    manager.RequestAddFriend("amy", 1);
    const std::string refusal = "친구 추가 실패|동일한 아이디로 3회이상 추가를 요청할 수 없습니다";
    EXPECT_EQ(Boxes(), (std::vector<std::string>{refusal, refusal}));
    EXPECT_TRUE(peer.Frames(50).empty());
    EXPECT_EQ(manager.RequestCount("amy"), 5);
    EXPECT_EQ(Notices().Pending(), 3);
}

TEST_F(FriendManagerTest, FiftyNamesAreCountedThenNewNamesAreRefused) {
    // Fifty different names fill the request counter and the friend table together. The two limits
    // answer differently: the counter with a message box, the table with a notice.
    for (int i = 0; i < 50; ++i) manager.RequestAddFriend(("f" + std::to_string(i)).c_str(), 0);
    EXPECT_EQ(manager.Friends()->Count(), 50);
    EXPECT_TRUE(Boxes().empty());
    manager.RequestAddFriend("f50", 0);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"친구 추가 실패|더이상 친구 추가를 요청할 수 없습니다"});
    // A counted name with the table full: the table's own refusal.
    plat::ClearRecordedBoxes();
    // "f3" has been counted once, so it passes the counter and reaches the full table. The notices
    // of the fifty requests must go first, or the table's refusal would not stand alone.
    Notices().Reset();
    manager.RequestAddFriend("f3", 0);
    EXPECT_EQ(NoticeTexts(Notices()),
              std::vector<std::string>{"=친구추가실패=\n등록할 수 있는 친구 50명이 다 차있어 'f3'님을 등록할수 없습니다."});
}

TEST_F(FriendManagerTest, AnEmptyNameAsksAgain) {
    // An empty name is counted like another but sends nothing. It leaves two notices, the failure
    // and then a new prompt, so the oldest is dropped below to look at the prompt.
    manager.RequestAddFriend("", 0);
    EXPECT_EQ(NoticeTexts(Notices()),
              (std::vector<std::string>{"=친구추가실패=\n친구 ID를 입력하세요", "새로운 친구의 아이뒤를 입력하세요."}));
    Notice n;
    Notices().DropOldest();
    Notices().Peek(n);
    EXPECT_EQ(n.button, 2);
    EXPECT_EQ(n.action, 2);
    EXPECT_EQ(n.variant, 2);
    EXPECT_EQ(n.info, 0);
    EXPECT_STREQ(n.subject, "");
    EXPECT_EQ(manager.RequestCount(""), 1);
    EXPECT_TRUE(peer.Frames(50).empty());
}

TEST_F(FriendManagerTest, AReRequestSaysTheOtherSideMayNotAcceptAgain) {
    // The second argument picks the notice: 0 gives the waiting text, 1 gives this one.
    manager.RequestAddFriend("bo", 1);
    EXPECT_EQ(NoticeTexts(Notices()),
              std::vector<std::string>{"다시 'bo'님에게 친구 추가를 요청했습니다. \n'bo'님은 ''님을 친구삭제를 했기 때문에 재수락 하지 않을 수 "
                                       "있습니다."});
}

TEST_F(FriendManagerTest, AnsweringTheNoticesActsOnTheOldest) {
    EXPECT_EQ(manager.AnswerNotice("x"), 0);  // nothing pending

    // The add-friend prompt: the typed text is requested.
    manager.PromptAddFriend("viewed");
    // The answer's text is what gets requested, not the name given to the prompt. The return value
    // is the number of notices pending before the answer, here 1.
    EXPECT_EQ(manager.AnswerNotice("typed"), 1);
    ASSERT_NE(manager.Friends()->FindFriend("typed"), nullptr);
    // The request made by the answer posted its own waiting notice, which would otherwise be the
    // oldest and be answered in place of the deletion question.
    Notices().Reset();
    EXPECT_EQ(peer.Frames().size(), 1u);

    // A friend's own request still waits: deleting it stays local.
    manager.ConfirmDeleteFriend("typed");
    EXPECT_EQ(NoticeTexts(Notices()), std::vector<std::string>{"'typed'님을 친구 목록에서 삭제하시겠습니까?"});
    EXPECT_EQ(manager.AnswerNotice(""), 1);
    EXPECT_EQ(manager.Friends()->FindFriend("typed"), nullptr);
    EXPECT_FALSE(manager.Deleting());
    EXPECT_EQ(Notices().Pending(), 0);
    EXPECT_TRUE(peer.Frames(50).empty());

    // Questions carrying an answer to the server.
    manager.Notices()->Post(2, "q", 1, CFriendManagerBase::kAcceptFriend, 0, 0, "amy", 0);
    // The last argument travels with the answer, low byte first: 0x0102 arrives as 2 in payload
    // byte 25 and 1 in byte 26, right behind the 24-byte name.
    manager.Notices()->Post(2, "q", 1, CFriendManagerBase::kAcceptInvite, 0, 0, "bob", 0x0102);
    manager.Notices()->Post(2, "q", 1, CFriendManagerBase::kNothing, 0, 0, "cy", 0);
    // Three answers return 3, 2 and 1 as the queue empties from its oldest end, but only two
    // frames follow, because the kNothing question is taken off without sending.
    EXPECT_EQ(manager.AnswerNotice(""), 3);
    EXPECT_EQ(manager.AnswerNotice(""), 2);
    EXPECT_EQ(manager.AnswerNotice(""), 1);
    const auto frames = peer.Frames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].opcode, 307);
    EXPECT_EQ(frames[0].payload[0], 1);
    EXPECT_EQ(frames[0].Name(1, 24), "amy");
    EXPECT_EQ(frames[1].opcode, 406);
    EXPECT_EQ(frames[1].Name(1, 24), "bob");
    EXPECT_EQ(frames[1].payload[25], 2);
    EXPECT_EQ(frames[1].payload[26], 1);
}

TEST_F(FriendManagerTest, OnlyOneDeletionGoesOutUntilTheServerWouldAnswer) {
    // A friend of relation 0 (as the server's list would bring it).
    manager.Friends()->AddFriend("old", 2, CFriendTable::kFriend, 0, -1);
    manager.Friends()->AddFriend("old2", 2, CFriendTable::kFriend, 0, -1);
    manager.ConfirmDeleteFriend("old");
    manager.AnswerNotice("");
    EXPECT_TRUE(manager.Deleting());
    auto frames = peer.Frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].opcode, 310);
    EXPECT_EQ(frames[0].Name(0, 24), "old");
    // Sending the deletion leaves the record in the table; only the Deleting flag shows that one
    // is under way, and it makes the next deletion end in a notice instead of a frame.
    EXPECT_NE(manager.Friends()->FindFriend("old"), nullptr);

    manager.ConfirmDeleteFriend("old2");
    EXPECT_EQ(manager.AnswerNotice(""), 1);
    EXPECT_EQ(NoticeTexts(Notices()),
              std::vector<std::string>{"=친구삭제실패=\n현재 다른 유저를 삭제 중입니다.\n잠시 후 시도해주시길 바랍니다."});
    EXPECT_TRUE(peer.Frames(50).empty());
}

TEST_F(FriendManagerTest, GroupAndLocateRequestsNeedAKnownGroup) {
    manager.RequestCreateGroup("grp");
    manager.RequestDeleteGroup("grp");
    // Five calls give four frames, as this one sends nothing. Deleting an unknown group is still
    // sent, with -1 as its id, so both id bytes are 0xFF.
    manager.RequestMoveFriend("amy", "grp");  // no group of that name: nothing
    manager.RequestLocateFriend("amy");
    manager.SendStateReport(1);
    const auto frames = peer.Frames();
    std::vector<u16> ops;
    for (const auto& f : frames) ops.push_back(f.opcode);
    EXPECT_EQ(ops, (std::vector<u16>{202, 206, 315, 410}));
    // The unknown group's id -1 on the wire.
    EXPECT_EQ(frames[1].payload[0], 0xFF);
    EXPECT_EQ(frames[1].payload[1], 0xFF);
}

TEST_F(FriendManagerTest, PlainNoticesTellTheOutcome) {
    // An empty list of names only posts the failure notice; "a,b" posts a notice and sends the
    // single frame counted below.
    manager.InviteToChat("");
    manager.InviteToChat("a,b");
    manager.GuildNotReady();
    EXPECT_EQ(NoticeTexts(Notices()),
              (std::vector<std::string>{"=채팅실패=\n대화상대를 선택해주세요.\n(체크박스에 체크하면, 대화상대가 선택됩니다.)",
                                        "'a,b'님을 채팅에 초대 하였습니다.", "추후 서비스 예정입니다."}));
    Notice n;
    // NoticeTexts leaves the notices queued, so this still sees the first of the three.
    Notices().Peek(n);
    EXPECT_EQ(n.kind, 2);
    EXPECT_EQ(n.button, 0);
    EXPECT_EQ(n.action, 0);
    EXPECT_EQ(n.info, 1);
    const auto frames = peer.Frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].opcode, 403);
}

TEST_F(FriendManagerTest, InvitationsAreSpacedByMoreThanThreeSeconds) {
    const std::string refused = "=초대실패=\n초대는 3초에 한번만 가능합니다.";
    const std::string none = "=채팅실패=\n대화상대를 선택해주세요.\n(체크박스에 체크하면, 대화상대가 선택됩니다.)";
    struct Step {
        u32 now;
        bool allowed;
    } steps[] = {{10000, true}, {12999, false}, {13000, false}, {13001, true}, {16001, false}, {16002, true}};
    // An invitation that passes the throttle ends in the "none" text, since nobody is checked,
    // which tells it from a refusal. At 13000 exactly 3000 ms have passed and it is refused; 13001
    // is allowed, so the refusal a millisecond earlier did not restart the wait.
    for (const Step& s : steps) {
        Notices().Reset();
        manager.InviteChecked(s.now);
        EXPECT_EQ(NoticeTexts(Notices()), std::vector<std::string>{s.allowed ? none : refused}) << s.now;
    }
}

TEST(FriendList, TheClientsStartUpMakesTheFriendManager) {
    CClientManager client;
    // The factory gives only the interface; the cast proves which class is behind it. At this
    // point it has no windows, and both messenger sockets are still closed.
    std::unique_ptr<IFriendManager> made = FriendListFactory()(client);
    auto* manager = dynamic_cast<CFriendManager*>(made.get());
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->Windows(), nullptr);
    EXPECT_FALSE(manager->Messenger()->Socket(0)->IsOpen());
    EXPECT_FALSE(manager->Messenger()->Socket(1)->IsOpen());
    made->Shutdown();
}

TEST(InviteThrottle, TheClockMayWrapBetweenTwoInvitations) {
    CInviteThrottle t;
    // This time lies 4096 ms before the 32-bit clock wraps, so 0x100 is 4096 + 256 = 4352 ms
    // later. The elapsed time has to be taken as an unsigned difference; comparing the values
    // directly would put the second invitation before the first.
    EXPECT_TRUE(t.Allow(0xFFFFF000u));
    EXPECT_FALSE(t.Allow(0xFFFFF000u + 3000u));
    EXPECT_TRUE(t.Allow(0x00000100u));  // 4352 ms later, past the wrap
    t.Reset();
    EXPECT_EQ(t.LastInvite(), 0u);
}

TEST(NoticeQueue, ThirtyFivePendingAtMostTheOldestDropped) {
    CNoticeQueue q;
    EXPECT_EQ(q.State(), 0);
    // An accepted post returns 36 however full the queue is, so the result is no count of notices.
    // The 36th post pushes out "0", leaving "1" as the oldest.
    for (int i = 0; i < 36; ++i) EXPECT_EQ(q.Post(2, std::to_string(i).c_str(), 0, 0, 0, 1, "", 0), 36);
    EXPECT_EQ(q.Pending(), 35);
    EXPECT_TRUE(q.Dropped());
    EXPECT_EQ(q.State(), 2);
    Notice n;
    EXPECT_EQ(q.Peek(n), 35);
    EXPECT_STREQ(n.text, "1");
    for (int i = 0; i < 40; ++i) q.Post(2, "more", 0, 0, 0, 1, "", 0);
    EXPECT_EQ(q.Pending(), 35);
    q.Reset();
    EXPECT_EQ(q.Pending(), 0);
    EXPECT_EQ(q.State(), 0);
    EXPECT_EQ(q.Peek(n), 0);
}

TEST(NoticeQueue, RefusedPostsAndLongTextsCutAtACharacter) {
    CNoticeQueue q;
    // A null text, or -1 as third or fourth argument, is refused with 0 and leaves the queue
    // untouched.
    EXPECT_EQ(q.Post(2, nullptr, 0, 0, 0, 1, "", 0), 0);
    EXPECT_EQ(q.Post(2, "t", -1, 0, 0, 1, "", 0), 0);
    EXPECT_EQ(q.Post(2, "t", 0, -1, 0, 1, "", 0), 0);
    EXPECT_EQ(q.Pending(), 0);
    // 129 Hangul characters (258 bytes) and one more byte: the 260-byte
    // field keeps the characters whole.
    std::string text;
    for (int i = 0; i < 130; ++i) text += plat::KR("가");
    const std::string subject(400, 's');
    q.Post(2, text.c_str(), 0, 0, 0, 1, subject.c_str(), 0);
    Notice n;
    q.Peek(n);
    // The 130 characters make 260 bytes but only 258 remain: the last character is dropped whole
    // instead of being split. The subject, in single-byte characters, keeps 260 of its 400.
    EXPECT_EQ(std::string(n.text).size(), 258u);
    EXPECT_EQ(std::string(n.subject), subject.substr(0, 260));
}

TEST_F(FriendManagerTest, TheClientsCallsAndTheShutdown) {
    EXPECT_EQ(manager.ProcessCommand(CFriendManager::kCommandMessage, 32773, 0), 0);
    EXPECT_EQ(manager.ProcessCommand(CFriendManager::kCommandMessage, 1015, 0), 0);
    EXPECT_EQ(manager.ProcessCommand(0x0200, 0, 0), 0);
    manager.SetInGame(true);
    EXPECT_TRUE(manager.InGame());
    manager.SetInGame(false);
    EXPECT_FALSE(manager.InGame());
    // False does not mean that nothing happened: the prompt is queued all the same, with the given
    // name as its subject.
    EXPECT_FALSE(manager.PromptAddFriend("nick"));
    Notice n;
    ASSERT_EQ(Notices().Peek(n), 1);
    EXPECT_EQ(n.kind, 2);
    EXPECT_STREQ(n.subject, "nick");

    // Shutdown releases the table, the queue and the tree, and their accessors then return null.
    // The calls below must therefore cope with a manager that has none of them.
    manager.Shutdown();
    EXPECT_EQ(manager.Friends(), nullptr);
    EXPECT_EQ(manager.Notices(), nullptr);
    EXPECT_EQ(manager.Tree(), nullptr);
    EXPECT_EQ(manager.Flag(), 0);
    // Nothing is left to act on, and nothing breaks.
    EXPECT_EQ(manager.ProcessCommand(CFriendManager::kCommandMessage, 32784, 0), 0);
    manager.RequestAddFriend("late", 0);
    EXPECT_EQ(manager.AnswerNotice(""), 0);
    EXPECT_FALSE(manager.PromptAddFriend("x"));
}

}  // namespace
