// The web-shop popup (closes only by its button; reloads the goods of its
// kind; opens the shop's page) and the report popup (its refusals, the
// evidence from the newest chat, the confirmation and the exact request,
// the limit of three reports), driven by clicks and keys.
#include "ShopTestEnv.h"

#include "lobbyui/CReportPopup.h"
#include "lobbyui/LobbyPopupViews.h"
#include "lobbyui/CWebShopPopup.h"
#include "platform/Cp949.h"
#include "platform/ui/RichEdit.h"

#include <cstring>

using namespace lobbytest;
using plat::ui::Key;

namespace {

// A chat output of a page as the title manager's views hold it.
struct ChatPane : plat::ui::RichEdit, IChatView {};

// Fixture for both popups. It adds the message strings the report popup shows, a chat pane
// standing in for the lobby chat, and helpers that drive the popup as a player would. Tests
// compare notices and boxes with these exact strings, so changing a text here means changing the
// expectations too.
class PopupTest : public ShopTest {
protected:
    void SetUp() override {
        // The base set-up runs first, then the strings are filled in, and LoadTexts comes last so
        // that it finds them all.
        ShopTest::SetUp();
        strings["PANEL_ERR_NOTE_LENGTH"] = "The reason is too short.";
        strings["PANEL_112_WRONG_TYPE"] = "Give an id and have some chat.";
        strings["PANEL_IS_REPORT112"] = "Report this player?";
        strings["PANEL_112_NOT_NOTIFY"] = "You cannot report any more.";
        strings["PD_CLOSE"] = "Close";
        LoadTexts();
    }

    // The frame, a lobby chat with some lines, the lobby page shown.
    void WithLobbyChat(const std::string& text) {
        // The frame has to exist before the pane, which is created as its child. The view pointer
        // is set last and refers to the fixture's own member, so it stays valid for the whole test
        // body.
        MakeFrame();
        pane.Create(frame.get(), plat::Rect::FromSize(17, 313, 395, 115), 1005);
        pane.SetWindowText(text);
        frame->SetPage(Page::Lobby);
        title->Views().lobbyChat = &pane;
    }
    // The cast is unchecked and needs a frame, so call this only after MakeFrame or WithLobbyChat.
    CReportPopup& Report() { return *static_cast<CReportPopup*>(frame->GetPopup(Popup::Report)); }
    // The popup opened from a report button, filled and sent with OK.
    void FillAndSend(const char* id, const char* reason, bool check) {
        // A null name leaves the id to be filled in here. The id is set directly, but the reason
        // is typed as keys, so its field is clicked first to take the focus. A caller that expects
        // the confirmation box must queue its answer with AnswerNextBox before calling this.
        OpenReportPopup(*context, nullptr);
        Pump();
        Report().IdEdit().SetWindowText(id);
        ClickOn(Report().ReasonEdit());
        Type(reason);
        if (check) ClickOn(Report().CheckBox(), {4, 4});
        ClickOn(*Report().GetDlgItem(plat::ui::IDOK), {20, 20});
    }

    ChatPane pane;
};

// Evidence keeps at most the newest 896 bytes. A CR LF pair becomes two spaces and an apostrophe
// one, so these replacements do not change the length.
TEST_F(PopupTest, TheEvidenceIsTheNewestChatWithoutLineBreaksOrApostrophes) {
    struct Case {
        const char* what;
        std::string chat, evidence;
    };
    const std::string tail(896, 'n');
    // In the Korean case the chat has 10 + 2 + 895 = 907 bytes. Keeping 896 would start at the
    // second byte of the character, so that half is dropped as well and 895 bytes remain.
    const Case cases[] = {
        {"short chat whole", "tester : hi\r\nuser1 : it's me", "tester : hi  user1 : it s me"},
        {"896 bytes whole", tail, tail},
        {"897 bytes: the oldest byte goes", "o" + tail, tail},
        {"a cut inside a Korean character takes the next whole one",
         std::string(10, 'o') + plat::KR("가") + std::string(895, 'n'), std::string(895, 'n')},
        {"a lone CR or LF stays", "a\rb\nc", "a\rb\nc"},
        {"no chat", "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(CReportPopup::Evidence(c.chat), c.evidence) << c.what;
}

TEST_F(PopupTest, AReportIsRefusedWithItsNoticeAndStaysOpen) {
    struct Case {
        const char* what;
        const char* id;
        const char* reason;
        bool chat;
        Page page;
        const char* notice;
    };
    // Each case breaks one condition and keeps the others valid, so the notice can be traced to
    // that condition. The 6 byte reason is the longest one refused: the next test sends one of 7
    // bytes.
    const Case cases[] = {
        {"a reason of 6 bytes", "abuser", "123456", true, Page::Lobby, "The reason is too short."},
        {"an id of 3 characters even with chat", "abc", "1234567", true, Page::Lobby, "Give an id and have some chat."},
        {"a page without chat", "abuser", "1234567", true, Page::ChannelList, "Give an id and have some chat."},
        {"an empty chat", "abuser", "1234567", false, Page::Lobby, "Give an id and have some chat."},
    };
    WithLobbyChat("");
    Wire wire(*manager.network);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pane.SetWindowText(c.chat ? "user1 : spam spam spam" : "");
        frame->SetPage(c.page);
        // The view is set again after the page change, so in the ChannelList case a filled lobby
        // chat is still there. The refusal therefore depends on the page shown, not on a missing
        // pane.
        title->Views().lobbyChat = &pane;
        FillAndSend(c.id, c.reason, false);
        EXPECT_EQ(Notice(), c.notice);
        EXPECT_TRUE(Report().m_bShown);
        DismissNotice();
        // The refused popup is still open, so it is cancelled to let the next case start from a
        // closed one.
        Report().SendCommand(plat::ui::IDCANCEL);
        Pump();
        EXPECT_FALSE(Report().m_bShown);
    }
    // Checked once after the loop, this covers all the cases: no refusal sent anything or used up
    // one of the three reports.
    EXPECT_TRUE(wire.Quiet());
    EXPECT_EQ(Report().ReportCount(), 0);
}

TEST_F(PopupTest, AConfirmedReportSendsTheExactRequestAndCountsTowardsTheLimitOfThree) {
    // The text is given with a bare LF, yet two spaces are expected in the request. Evidence
    // leaves a lone LF as it is, so the pane must hand its line breaks back as CR LF.
    WithLobbyChat("user1 : it's spam\nuser1 : again");
    Wire wire(*manager.network);
    // Cancelling the confirmation closes the popup without sending or counting.
    AnswerNextBox(plat::ui::IDCANCEL);
    FillAndSend("abuser", "flooding", false);
    EXPECT_EQ(boxTexts, std::vector<std::string>{"Report this player?"});
    EXPECT_FALSE(Report().m_bShown);
    EXPECT_EQ(Report().ReportCount(), 0);
    EXPECT_TRUE(wire.Quiet());
    // Empty again when it opens once more.
    EXPECT_EQ(Report().IdEdit().GetWindowText(), "");

    // A reason of exactly 7 bytes passes; the box checked is the kind 1.
    AnswerNextBox(plat::ui::IDOK);
    FillAndSend("abuser", "1234567", true);
    // The layout is the byte 43, the id with a one byte length, the reason with a one byte length,
    // the evidence with a two byte length, low byte first, and the kind. Here the evidence has 32
    // bytes, so its length is 32, 0 and the whole request has 51 bytes.
    std::vector<u8> expected = Bytes({43, 6, 'a', 'b', 'u', 's', 'e', 'r', 7, '1', '2', '3', '4', '5', '6', '7'});
    const std::string evidence = "user1 : it s spam  user1 : again";
    expected.push_back(static_cast<u8>(evidence.size()));
    expected.push_back(0);
    expected.insert(expected.end(), evidence.begin(), evidence.end());
    expected.push_back(1);
    EXPECT_EQ(wire.Next(), expected);
    EXPECT_EQ(Report().ReportCount(), 1);
    EXPECT_FALSE(Report().m_bShown);

    // A screen that names the player fills the id: the focus goes to the
    // reason, which is empty, with the box unchecked.
    OpenReportPopup(*context, "target");
    Pump();
    EXPECT_EQ(Report().IdEdit().GetWindowText(), "target");
    EXPECT_TRUE(Report().ReasonEdit().HasFocus());
    EXPECT_EQ(Report().ReasonEdit().GetWindowText(), "");
    EXPECT_EQ(Report().CheckBox().GetCheck(), 0);
    Type("flooding the chat");
    SavePicture("report_popup.bmp");
    // Leaving with Escape does not count as a report: the one sent before and the two sent below
    // make exactly three.
    Press(Key::Escape);
    EXPECT_FALSE(Report().m_bShown);

    for (int i = 0; i < 2; ++i) {
        AnswerNextBox(plat::ui::IDOK);
        FillAndSend("abuser", "1234567", false);
        EXPECT_FALSE(wire.Next().empty());
    }
    EXPECT_EQ(Report().ReportCount(), 3);
    // Earlier sounds are dropped so that the count below covers only the refused opening.
    events.clear();
    OpenReportPopup(*context, "target");
    Pump();
    EXPECT_FALSE(Report().m_bShown);
    EXPECT_EQ(Notice(), "You cannot report any more.");
    EXPECT_EQ(Count("effect:lobby_ok:lobby_ok.wav"), 1u);
    // With the box already shown: nothing more.
    OpenReportPopup(*context, "target");
    EXPECT_EQ(Count("effect:lobby_ok:lobby_ok.wav"), 1u);
}

TEST_F(PopupTest, AChatLongerThanItsOldBufferSendsItsNewestLines) {
    // 80 lines of 35 bytes, Korean among them: over 2600 bytes.
    std::string chat;
    // In CP949 each Korean character takes two bytes, so a line has 9 + 17 + 8 = 34 bytes plus its
    // line feed. The 80 lines make 2799 bytes, far more than the 896 that are sent.
    for (int i = 0; i < 80; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "user%02d : %s line %02d", i, plat::KR("안녕하세요 여러분").c_str(), i);
        chat += (i ? "\n" : "") + std::string(line);
    }
    ASSERT_GT(chat.size(), 2600u);
    WithLobbyChat(chat);
    Wire wire(*manager.network);
    AnswerNextBox(plat::ui::IDOK);
    FillAndSend("abuser", "1234567", false);
    const std::vector<u8> sent = wire.Next();
    ASSERT_GT(sent.size(), 19u);
    // With a 6 byte id and a 7 byte reason, the evidence length is at offsets 16 and 17 and the
    // text starts at 18. For example, the bytes 128 and 3 give 128 + 3 * 256 = 896. Another id or
    // reason in the call above would move these offsets.
    const std::size_t length = sent[16] | (sent[17] << 8);
    const std::string evidence(sent.begin() + 18, sent.begin() + 18 + static_cast<long>(length));
    EXPECT_LE(length, 896u);
    // One byte less than the limit is allowed, because a character cut in half at the start is
    // dropped whole.
    EXPECT_GE(length, 895u);
    const std::string newest = "user79 : " + plat::KR("안녕하세요 여러분") + " line 79";
    EXPECT_EQ(evidence.substr(evidence.size() - newest.size()), newest);
    EXPECT_EQ(evidence.find("user50"), std::string::npos);
    EXPECT_EQ(evidence.find('\r'), std::string::npos);
    // It starts on a character boundary: converting it loses nothing.
    EXPECT_EQ(plat::Utf8ToCp949(plat::Cp949ToUtf8(evidence)), evidence);
}

TEST_F(PopupTest, TheWebShopClosesOnlyByItsButtonAndAsksForTheGoodsOfItsKindAgain) {
    struct Case {
        const char* what;
        int kind;
        std::vector<u8> request;
    };
    const Case cases[] = {
        {"parts", CWebShopPopup::kParts, Bytes({53, 0, 0})},
        {"a car", CWebShopPopup::kCar, Bytes({52})},
        {"an emoticon", CWebShopPopup::kEmoticon, Bytes({65, 0, 0})},
    };
    StartTrace();
    MakeFrame();
    Wire wire(*manager.network);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One item of each kind is put back before every case, since the previous showing emptied
        // one list. The checks below can then tell that only the list of the shown kind is
        // cleared.
        title->ownedEmoticons[0].emoticonId = 7;
        title->ownedEmoticonCount = 1;
        title->ownedCars[0].carId = 3;
        title->ownedCarCount = 1;
        title->ownedCars[0].parts[0].partId = 9;
        title->ownedPartCount = 1;
        CWebShopPopup shop(*context);
        shop.SetBackgroundPath(shop.TitlePath("bg_webshop.bmp"));
        shop.SetParams(c.kind, 12, -1, 1000);
        std::vector<bool> shownAfterKeys;
        // DoModal does not return until the popup closes, so the input is posted beforehand and
        // runs inside its loop. The captured references stay valid because shop and shownAfterKeys
        // outlive that call.
        plat::MainLoop().Post([&] {
            Press(Key::Return);
            Press(Key::Escape);
            shownAfterKeys.push_back(shop.IsWindowVisible());
            if (c.kind == CWebShopPopup::kEmoticon) SavePicture("webshop_popup.bmp");
            ClickOn(shop.CloseButton(), {30, 20});
        });
        EXPECT_EQ(shop.DoModal(), plat::ui::IDOK);
        // Comparing the whole vector also proves that the posted input ran exactly once; had it
        // not run, the vector would be empty.
        EXPECT_EQ(shownAfterKeys, std::vector<bool>{true});
        EXPECT_EQ(wire.Next(), c.request);
        // No answer is fed to the wire here, so the list is emptied by the popup itself and not by
        // a reply. An emptied emoticon slot holds 65535.
        EXPECT_EQ(title->ownedEmoticonCount, c.kind == CWebShopPopup::kEmoticon ? 0 : 1);
        EXPECT_EQ(title->ownedEmoticons[0].emoticonId, c.kind == CWebShopPopup::kEmoticon ? 65535 : 7);
        EXPECT_EQ(title->ownedCarCount, c.kind == CWebShopPopup::kCar ? 0 : 1);
        EXPECT_EQ(title->ownedPartCount, c.kind == CWebShopPopup::kParts ? 0 : 1);
    }
    // Each showing opened the shop's page; an address that is not a web page
    // is never opened.
    webShop = "file:///etc/passwd";
    CWebShopPopup shop(*context);
    shop.SetParams(CWebShopPopup::kCar, 1, 0, 1000);
    plat::MainLoop().Post([&] { ClickOn(shop.CloseButton(), {30, 20}); });
    shop.DoModal();
    const std::string traced = Traced();
    auto count = [&](const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = traced.find(what); at != std::string::npos; at = traced.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("open\thttps://webshop.example/goods\n"), 3u);
    // The fourth showing had the file address. Three opens of any kind, all three with the shop's
    // page, show that it opened nothing.
    EXPECT_EQ(count("open\t"), 3u);
    EXPECT_EQ(traced.find("passwd"), std::string::npos);
}

}  // namespace
