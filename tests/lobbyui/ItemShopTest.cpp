// The item shop as a player uses it, on the generated data tree: the rows
// of items, the checks before buying, the exact buy and sell requests and
// their answers, the chat carried over from the page before, the state sent
// on leaving, and the experience bar kept inside its ends.
#include "ShopTestEnv.h"

#include "client/manager/CLobbyRequests.h"
#include "lobbyui/CItemShopScreen.h"
#include "lobbyui/CReportPopup.h"
#include "tests/fixtures/EngineData.h"
#include "platform/ui/RichEdit.h"

using namespace lobbytest;
using plat::ui::Key;

namespace {

struct ChatPane : plat::ui::RichEdit, IChatView {};

class ItemShopTest : public ShopTest {
protected:
    void SetUp() override {
        ShopTest::SetUp();
        strings["PANEL_FULL_ITEMSLOT"] = "Your item slots are full.";
        strings["PANEL_HAVE_NOT_MONEY"] = "Not enough PD.";
        strings["PANEL_ERR_NOTE_LENGTH"] = "The reason is too short.";
        strings["PANEL_112_WRONG_TYPE"] = "Give an id and have some chat.";
        strings["PANEL_IS_REPORT112"] = "Report this player?";
        strings["ITEM_BOMB"] = "Bomb";
        strings["ITEM_BOMB_DESC"] = "It goes off.";
        LoadTexts();
        LoadGameData();
        MakeFrame();
        TitleServices s = title->Services();
        s.info = manager.info.get();
        s.roomRequests = &roomRequests;
        s.settings = &manager.settings;
        title->SetServices(s);
        pane.Create(frame.get(), plat::Rect::FromSize(17, 313, 395, 115), 1005);
        pane.ShowWindow(false);
    }
    // The shop entered from a page, that page's chat as given.
    CItemShopScreen& EnterFrom(Page previous, const std::string& chat = "") {
        frame->SetPage(previous);
        LobbyViews& views = title->Views();
        (previous == Page::Lobby ? views.lobbyChat : views.gameRoomChat) = &pane;
        pane.SetWindowText("");
        if (!chat.empty()) {
            pane.SetSel(0, 0);
            pane.ReplaceSel(chat);
            pane.SetSel(0, 5);
            pane.SetSelectionColor(0xFFFF00);
        }
        frame->SetPage(Page::ItemShop);
        Pump();
        return Shop();
    }
    CItemShopScreen& Shop() { return *static_cast<CItemShopScreen*>(frame->GetPage(Page::ItemShop)); }
    void Click(int id) { ClickOn(*Shop().GetDlgItem(id), {10, 10}); }
    std::vector<int> Row(int row) {
        std::vector<int> ids;
        for (int i = 0; i < CItemShopScreen::kSlots; ++i) ids.push_back(Shop().ItemOf(row, i));
        return ids;
    }
    void Answer(LobbyMessage type, std::vector<u8> payload) {
        title->OnPacket(ToByte(type), payload.data(), static_cast<u32>(payload.size()));
        Pump();
    }
    void Items(std::initializer_list<int> ids) {
        int i = 0;
        for (int id : ids) title->ownInfo->items[i++] = static_cast<u8>(id);
    }

    // A fifth attack item, which the shop's row of four does not offer.
    void ChangeDataTree(const std::string& dataRoot) override {
        std::vector<fixtures::ItemRecord> items = fixtures::DataTreeItems();
        items.insert(items.begin() + 4, fixtures::ItemRecord{6, 100, "ITEM_BOMB", "ITEM_BOMB_DESC"});
        ASSERT_TRUE(fixtures::WriteFile(dataRoot + "/info/ItemInfo.cri", fixtures::ItemInfoFile(items)));
    }

    CLobbyRequests roomRequests{manager};
    ChatPane pane;
};

TEST_F(ItemShopTest, TheRowsShowTheFirstFourAttackAndThreeSpecialItemsAndTheOwnSlots) {
    Items({4, 255, 128});
    CItemShopScreen& shop = EnterFrom(Page::Lobby);
    // The tree has five attack items here: the fifth is not offered.
    EXPECT_EQ(Row(1), (std::vector<int>{1, 2, 4, 5}));
    EXPECT_EQ(Row(2), (std::vector<int>{128, 131, 132, 255}));
    EXPECT_FALSE(shop.SpecialSlot(3).IsWindowVisible());
    EXPECT_EQ(Row(0), (std::vector<int>{4, 255, 128, 255}));
    EXPECT_TRUE(shop.OwnSlot(0).IsWindowVisible());
    EXPECT_FALSE(shop.OwnSlot(1).IsWindowVisible());
    EXPECT_EQ(shop.FilledSlots(), 2);
    // A shop button shows its price, an own one none.
    EXPECT_EQ(shop.AttackSlot(0).Count(), 100);
    EXPECT_STREQ(shop.AttackSlot(0).Label(), "Bomb");
    EXPECT_EQ(shop.OwnSlot(0).Count(), 0);
    EXPECT_EQ(shop.OwnSlot(0).Kind(), CRadioButton::kSell);
    EXPECT_EQ(shop.AttackSlot(0).Kind(), CRadioButton::kBuy);
}

TEST_F(ItemShopTest, BuyingIsCheckedBeforeItIsSentAndTheSlotsAreCountedAnewAfterEachAnswer) {
    struct Case {
        const char* what;
        std::initializer_list<int> items;
        u32 money;
        const char* notice;  // "" when the request goes out
    };
    // The bomb costs 100 PD.
    const Case cases[] = {
        {"four items, money enough", {1, 2, 4, 5}, 100000, "Your item slots are full."},
        {"three items, too little money", {1, 2, 4, 255}, 99, "Not enough PD."},
        {"the price equals the money", {255, 255, 255, 255}, 100, ""},
    };
    Wire wire(*manager.network);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Items(c.items);
        title->ownInfo->money = c.money;
        CItemShopScreen& shop = EnterFrom(Page::GameRoom);
        ClickOn(shop.AttackSlot(0), {30, 30});
        Click(CItemShopScreen::kBuy);
        EXPECT_EQ(Notice(), c.notice);
        DismissNotice();
    }
    EXPECT_EQ(wire.Next(), Bytes({47, 1}));
    EXPECT_TRUE(wire.Quiet());
    // Buying with nothing chosen, or an own item chosen, sends nothing.
    Items({2, 255, 255, 255});
    title->ownInfo->money = 100000;
    CItemShopScreen& shop = EnterFrom(Page::GameRoom);
    Click(CItemShopScreen::kBuy);
    ClickOn(shop.OwnSlot(0), {20, 20});
    Click(CItemShopScreen::kBuy);
    EXPECT_TRUE(wire.Quiet());
    EXPECT_EQ(Notice(), "");

    // Three answers to purchases fill slots 1 to 3; the selection stays, and
    // each answer counts the slots again: the fourth purchase still goes out
    // while the third answer is awaited, and after it the slots are full.
    ClickOn(shop.AttackSlot(0), {30, 30});
    for (u8 slot = 1; slot <= 2; ++slot) {
        Answer(LobbyMessage::BuyItemResult, Bytes({0, 0x10, 0x27, 0, 0, slot, 1}));
        EXPECT_EQ(shop.FilledSlots(), 1 + slot);
        EXPECT_TRUE(shop.AttackSlot(0).IsSelected());
    }
    Click(CItemShopScreen::kBuy);
    EXPECT_EQ(wire.Next(), Bytes({47, 1}));
    Answer(LobbyMessage::BuyItemResult, Bytes({0, 0x10, 0x27, 0, 0, 3, 1}));
    EXPECT_EQ(Row(0), (std::vector<int>{2, 1, 1, 1}));
    EXPECT_EQ(title->ownInfo->money, 10000u);
    Click(CItemShopScreen::kBuy);
    EXPECT_EQ(Notice(), "Your item slots are full.");
    EXPECT_TRUE(wire.Quiet());
}

TEST_F(ItemShopTest, SellingSendsTheChosenSlotAndTheAnswerClearsTheChoice) {
    Items({1, 2, 255, 255});
    Wire wire(*manager.network);
    CItemShopScreen& shop = EnterFrom(Page::GameRoom);
    events.clear();
    Click(CItemShopScreen::kSell);
    EXPECT_EQ(Count("effect:lobby_cancle:lobby_cancle.wav"), 1u);
    EXPECT_TRUE(wire.Quiet());
    ClickOn(shop.OwnSlot(1), {20, 20});
    Click(CItemShopScreen::kSell);
    EXPECT_EQ(wire.Next(), Bytes({48, 1}));
    // A double click on an own item sells it too.
    clock.Advance(1000);
    Desk().DoubleClick(shop.OwnSlot(0).ClientToScreen({20, 20}));
    Pump();
    EXPECT_EQ(wire.Next(), Bytes({48, 0}));
    Answer(LobbyMessage::SellItemResult, Bytes({0, 0x20, 0, 0, 0, 0}));
    EXPECT_EQ(Row(0), (std::vector<int>{255, 2, 255, 255}));
    EXPECT_FALSE(shop.OwnSlot(0).IsWindowVisible());
    EXPECT_FALSE(shop.OwnSlot(1).IsSelected());
    EXPECT_EQ(shop.FilledSlots(), 1);
    Click(CItemShopScreen::kSell);
    EXPECT_TRUE(wire.Quiet());
}

TEST_F(ItemShopTest, TheChatOfTheLobbyOrTheRoomGoesOnHereAndTypedLinesGoToTheChatInput) {
    CItemShopScreen& shop = EnterFrom(Page::Lobby, "user1 : hello\nuser2 : bye");
    EXPECT_EQ(shop.ChatOutput().GetWindowText(), "user1 : hello\r\nuser2 : bye");
    EXPECT_EQ(shop.ChatOutput().Colors().front(), 0xFFFF00u);  // the colours come too
    EXPECT_TRUE(shop.ChatEdit().HasFocus());
    // From a page without chat it starts empty.
    frame->SetPage(Page::ChannelList);
    frame->SetPage(Page::ItemShop);
    EXPECT_EQ(shop.ChatOutput().GetWindowText(), "");
    // A key typed anywhere lands in the input; Enter sends the line.
    EnterFrom(Page::GameRoom, "host : welcome");
    Wire wire(*manager.network);
    ClickOn(shop.AttackSlot(0), {30, 30});
    Press(Key::A);
    Type("gg all");
    Press(Key::Return);
    const std::vector<u8> sent = wire.Next();
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(sent[0], 27);
    EXPECT_EQ(std::string(sent.end() - 6, sent.end()), "gg all");
    EXPECT_EQ(shop.ChatEdit().GetWindowText(), "");
    // The report sends the shop's own chat as evidence.
    AnswerNextBox(plat::ui::IDOK);
    Click(CItemShopScreen::kReport);
    auto& report = *static_cast<CReportPopup*>(frame->GetPopup(Popup::Report));
    ASSERT_TRUE(report.m_bShown);
    report.IdEdit().SetWindowText("abuser");
    report.ReasonEdit().SetWindowText("1234567");
    report.SendCommand(plat::ui::IDOK);
    Pump();
    const std::vector<u8> reported = wire.Next();
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported[0], 43);
    EXPECT_NE(std::string(reported.begin(), reported.end()).find("host : welcome"), std::string::npos);
}

TEST_F(ItemShopTest, LeavingSendsReadyOrWaitingByTheRulesOrGoesBackToTheLobby) {
    struct Case {
        const char* what;
        bool master;
        u8 state;
        bool autoReady;
        u8 sent;
    };
    const Case cases[] = {
        {"a player with auto-ready", false, 2, true, 3},
        {"a player without auto-ready", false, 2, false, 1},
        {"a player already ready", false, 3, true, 1},
        {"the master with auto-ready", true, 2, true, 1},
    };
    Wire wire(*manager.network);
    title->ownInfo->number = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        title->currentRoom.master = c.master ? 2 : 5;
        title->ownInfo->state = c.state;
        manager.settings.autoReady = c.autoReady;
        EnterFrom(Page::GameRoom);
        Click(CItemShopScreen::kExit);
        EXPECT_EQ(wire.Next(), Bytes({18, c.sent}));
        // The page changes when the server answers.
        EXPECT_EQ(frame->CurrentPage(), Page::ItemShop);
    }
    EnterFrom(Page::Lobby);
    Click(CItemShopScreen::kExit);
    EXPECT_EQ(frame->CurrentPage(), Page::Lobby);
    EXPECT_TRUE(wire.Quiet());
}

TEST_F(ItemShopTest, TheExperienceBarStaysInsideItsEndsAndThePageIsPictured) {
    // Level 3 spans 180 to 304 experience points.
    struct Case {
        const char* what;
        u8 level;
        u32 experience;
        int right;  // the last yellow column, 0 for no bar
    };
    const Case cases[] = {
        {"inside the level", 3, 242, 492},
        {"past the level's end", 3, 99999, 548},
        {"below the level's start", 3, 10, 0},
        {"the last level has no bar", 21, 300000, 0},
    };
    Items({1, 128, 255, 255});
    title->ownInfo->money = 4321;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        title->ownInfo->level = c.level;
        title->ownInfo->experience = c.experience;
        CItemShopScreen& shop = EnterFrom(Page::Lobby);
        ClickOn(shop.AttackSlot(0), {30, 30});
        shop.Invalidate(true);
        Pump();
        const plat::Surface& image = plat::ui::TheCompositor().Compose();
        int right = 0;
        for (int x = 437; x < 600; ++x)
            if (image.GetPixel(x, 435) == 0xFFFF00u) right = x;
        EXPECT_EQ(right, c.right);
    }
    title->ownInfo->level = 3;
    title->ownInfo->experience = 250;
    EnterFrom(Page::Lobby, "user1 : which item is best?\nuser2 : the bomb");
    ClickOn(Shop().AttackSlot(0), {30, 30});
    SavePicture("item_shop.bmp");
}

}  // namespace
