// The emoticon shop as a player uses it, on the generated data tree: the
// sets by tab and page, the owned and worn emoticons, buying (money, the
// 501st, the web shop), attaching and detaching with their exact requests
// and the answers that enable the page again.
#include "ShopTestEnv.h"

#include <algorithm>
#include <iterator>

#include "lobbyui/CEmoticonShopScreen.h"
#include "lobbyui/CWebShopPopup.h"

using namespace lobbytest;

namespace {

class EmoticonShopTest : public ShopTest {
protected:
    void SetUp() override {
        ShopTest::SetUp();
        strings["PANEL_EMOT_FULL"] = "You cannot own more emoticons.";
        strings["PANEL_HAVE_NOT_MONEY"] = "Not enough PD.";
        strings["PD_EMOT_NAME"] = "Emoticon";
        strings["PD_PRICE"] = "Price";
        strings["PD_USER_MONEY"] = "Money";
        strings["PD_SELECT_EMOT_BUY"] = "Buy it?";
        strings["EMOT_NAME_0004"] = "Wink";
        strings["EMOT_DESC_0004"] = "A wink of the eye.";
        LoadTexts();
        LoadGameData();
    }
    // The page entered from the channel list with what the player owns.
    CEmoticonShopScreen& Enter() {
        if (!frame) {
            MakeFrame();
            TitleServices s = title->Services();
            s.info = manager.info.get();
            title->SetServices(s);
        }
        frame->SetPage(Page::ChannelList);
        frame->SetPage(Page::EmoticonShop);
        Pump();
        return Shop();
    }
    CEmoticonShopScreen& Shop() { return *static_cast<CEmoticonShopScreen*>(frame->GetPage(Page::EmoticonShop)); }
    void Click(int id) { ClickOn(*Shop().GetDlgItem(id), {10, 10}); }
    // The ids the visible shop slots, own slots or attach slots show.
    std::vector<int> ShopIds() {
        std::vector<int> ids;
        for (int i = 0; i < CEmoticonShopScreen::kShopSlots; ++i)
            if (Shop().ShopSlot(i).IsWindowVisible()) ids.push_back(Shop().ShopSlotEmoticon(i));
        return ids;
    }
    std::vector<int> OwnIds() {
        std::vector<int> ids;
        for (int i = 0; i < CEmoticonShopScreen::kOwnSlots; ++i)
            if (Shop().OwnSlot(i).IsWindowVisible()) ids.push_back(Shop().OwnSlotEmoticon(i));
        return ids;
    }
    std::vector<int> AttachedIds() {
        std::vector<int> ids;
        for (int i = 0; i < CEmoticonShopScreen::kAttachSlots; ++i)
            ids.push_back(Shop().AttachSlot(i).IsWindowVisible() ? Shop().AttachedEmoticon(i) : -1);
        return ids;
    }
    // The shop slot showing an id, chosen by a click.
    void ChooseShopItem(u16 id) {
        for (int i = 0; i < CEmoticonShopScreen::kShopSlots; ++i)
            if (Shop().ShopSlot(i).IsWindowVisible() && Shop().ShopSlotEmoticon(i) == id) {
                ClickOn(Shop().ShopSlot(i), {20, 30});
                return;
            }
        ADD_FAILURE() << "no shop slot shows " << id;
    }
    void ChooseOwnItem(u16 id) {
        for (int i = 0; i < CEmoticonShopScreen::kOwnSlots; ++i)
            if (Shop().OwnSlotEmoticon(i) == id) {
                ClickOn(Shop().OwnSlot(i), {20, 30});
                return;
            }
        ADD_FAILURE() << "no own slot shows " << id;
    }
    // A lobby answer as the server sends it.
    void Answer(LobbyMessage type, std::vector<u8> payload) {
        title->OnPacket(ToByte(type), payload.data(), static_cast<u32>(payload.size()));
        Pump();
    }
    std::size_t Effects(const char* name) { return Count(std::string("effect:") + name + ":" + name + ".wav"); }
};

TEST_F(EmoticonShopTest, TheSetsNotOwnedArePagedByTabAndTheOwnedAndWornOnesShow) {
    Own(1, 0);
    Own(2);
    // The server's worn slot 12 names no key: the emoticon is owned, not worn.
    Own(13, 12);
    CEmoticonShopScreen& shop = Enter();
    EXPECT_TRUE(shop.Tab(0).IsWindowVisible() && shop.Tab(0).IsSelected());
    EXPECT_TRUE(shop.Tab(1).IsWindowVisible() && !shop.Tab(1).IsSelected());
    EXPECT_FALSE(shop.Tab(2).IsWindowVisible());
    EXPECT_EQ(ShopIds(), (std::vector<int>{3, 4, 5, 6, 7, 8, 9, 10, 14}));
    EXPECT_EQ(OwnIds(), (std::vector<int>{1, 2, 13}));
    EXPECT_EQ(AttachedIds(), (std::vector<int>{1, -1, -1, -1, -1, -1, -1, -1, -1, -1}));
    // An own slot worn on a key shows its fifth frame and the key.
    EXPECT_EQ(shop.OwnSlot(0).KeySlot(), 0);
    EXPECT_EQ(shop.OwnSlot(0).StripFrame(), 4);
    EXPECT_EQ(shop.OwnSlot(2).KeySlot(), -1);

    events.clear();
    Click(CEmoticonShopScreen::kShopForward);
    EXPECT_EQ(ShopIds(), (std::vector<int>{15, 16}));
    Click(CEmoticonShopScreen::kShopForward);  // past the last page: it stays
    EXPECT_EQ(shop.ShopPage(), 1);
    Click(CEmoticonShopScreen::kShopBack);
    Click(CEmoticonShopScreen::kShopBack);
    EXPECT_EQ(shop.ShopPage(), 0);
    EXPECT_EQ(Effects("lobby_cursor"), 2u);
    EXPECT_EQ(Effects("lobby_cancle"), 2u);

    // The second set: its own pages, from the first.
    ClickOn(shop.Tab(1));
    EXPECT_TRUE(shop.Tab(1).IsSelected() && !shop.Tab(0).IsSelected());
    EXPECT_EQ(ShopIds(), (std::vector<int>{11, 12}));
    EXPECT_EQ(shop.ShopPageCount(), 1);
    Click(CEmoticonShopScreen::kShopForward);
    EXPECT_EQ(shop.ShopPage(), 0);
    EXPECT_EQ(ShopIds(), (std::vector<int>{11, 12}));
    // The own slots: one page of six.
    Click(CEmoticonShopScreen::kOwnForward);
    EXPECT_EQ(shop.OwnPage(), 0);
    EXPECT_EQ(Effects("lobby_cancle"), 4u);
}

TEST_F(EmoticonShopTest, BuyingChecksTheLimitAndTheMoneyThenSendsAfterTheConfirmation) {
    struct Case {
        const char* what;
        int owned;  // extra owned records beyond the real ones
        u32 money;
        const char* notice;  // "" when the confirmation comes
    };
    // Emoticon 4 costs 300 PD.
    const Case cases[] = {
        {"exactly the price", 0, 300, ""},
        {"one PD less", 0, 299, "Not enough PD."},
        {"499 owned: the 500th may be bought", 499, 300, ""},
        {"500 owned: a 501st is refused", 500, 100000, "You cannot own more emoticons."},
    };
    Wire wire(*manager.network);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        title->ClearOwnedEmoticons();
        // Records the shop does not sell, to fill the table.
        for (int i = 0; i < c.owned; ++i) {
            title->ownedEmoticons[i].emoticonId = static_cast<u16>(1000 + i);
            ++title->ownedEmoticonCount;
        }
        title->ownInfo->money = c.money;
        CEmoticonShopScreen& shop = Enter();
        ChooseShopItem(4);
        boxTexts.clear();
        if (!*c.notice) AnswerNextBox(plat::ui::IDCANCEL);
        Click(CEmoticonShopScreen::kBuy);
        EXPECT_EQ(Notice(), c.notice);
        EXPECT_EQ(boxTexts.size(), *c.notice ? 0u : 1u);
        DismissNotice();
        EXPECT_TRUE(shop.IsWindowEnabled());
    }
    EXPECT_TRUE(wire.Quiet());
    // The confirmation, left-aligned, names the emoticon, its price and the
    // money; OK sends the request and disables the page until the answer.
    title->ClearOwnedEmoticons();
    title->ownInfo->money = 300;
    CEmoticonShopScreen& shop = Enter();
    ChooseShopItem(4);
    AnswerNextBox(plat::ui::IDOK);
    Click(CEmoticonShopScreen::kBuy);
    ASSERT_EQ(boxTexts.size(), 1u);
    EXPECT_EQ(boxTexts[0], "Emoticon : Wink\nPrice :        300 PD\nMoney :        300 PD\n\nBuy it?");
    EXPECT_EQ(wire.Next(), Bytes({63, 4, 0}));
    EXPECT_FALSE(shop.IsWindowEnabled());
    // The answer: money 0, emoticon 4, not worn. It leaves the shop slots
    // and is among the own ones; the page is enabled again.
    Answer(LobbyMessage::BuyEmoticonResult, Bytes({0, 0, 0, 0, 0, 4, 0, 255}));
    EXPECT_TRUE(shop.IsWindowEnabled());
    EXPECT_EQ(ShopIds(), (std::vector<int>{1, 2, 3, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(OwnIds(), std::vector<int>{4});
    EXPECT_TRUE(title->HasEmoticon(4, false));
    // The choice went with it: emoticon 5, now in the chosen slot, is neither
    // named nor bought by a second press.
    EXPECT_EQ(shop.SelectedShopItem(), -1);
    boxTexts.clear();
    Click(CEmoticonShopScreen::kBuy);
    EXPECT_TRUE(boxTexts.empty());
    EXPECT_TRUE(wire.Quiet());
}

TEST_F(EmoticonShopTest, AnEmoticonSoldOnTheWebOpensTheWebShopAndSendsNoPurchase) {
    Own(1);
    title->ownInfo->money = 100000;
    Wire wire(*manager.network);
    CEmoticonShopScreen& shop = Enter();
    ClickOn(shop.Tab(1));
    ChooseShopItem(12);
    WhenModal<CWebShopPopup>([this](CWebShopPopup& popup) {
        EXPECT_EQ(popup.GetKind(), CWebShopPopup::kEmoticon);
        SavePicture("emoticon_shop_webshop.bmp");
        ClickOn(popup.CloseButton(), {30, 20});
    });
    Click(CEmoticonShopScreen::kBuy);
    // Closing the web shop asks for the owned emoticons again, from the first.
    EXPECT_EQ(wire.Next(), Bytes({65, 0, 0}));
    EXPECT_TRUE(wire.Quiet());
    EXPECT_EQ(title->ownedEmoticonCount, 0);
    EXPECT_TRUE(shop.IsWindowEnabled());
}

TEST_F(EmoticonShopTest, AttachingTakesTheFirstFreeKeyAndDetachingFreesItWithTheExactRequests) {
    Own(1, 0);
    Own(2);
    Own(3, 2);
    Wire wire(*manager.network);
    CEmoticonShopScreen& shop = Enter();
    // An emoticon already worn: the cancel effect, nothing sent.
    events.clear();
    ChooseOwnItem(1);
    Click(CEmoticonShopScreen::kAttach);
    EXPECT_EQ(Effects("lobby_cancle"), 1u);
    EXPECT_TRUE(wire.Quiet());
    // The first free key is 1.
    ChooseOwnItem(2);
    Click(CEmoticonShopScreen::kAttach);
    EXPECT_EQ(wire.Next(), Bytes({66, 1, 2, 0}));
    EXPECT_FALSE(shop.IsWindowEnabled());
    Answer(LobbyMessage::AttachEmoticonResult, Bytes({0, 1, 2, 0}));
    EXPECT_TRUE(shop.IsWindowEnabled());
    EXPECT_EQ(AttachedIds(), (std::vector<int>{1, 2, 3, -1, -1, -1, -1, -1, -1, -1}));
    EXPECT_EQ(shop.OwnSlot(1).KeySlot(), 1);
    EXPECT_EQ(title->ownInfo->emoticons[1], 2);

    // Key 2 chosen and detached.
    ClickOn(shop.AttachSlot(2), {20, 20});
    EXPECT_EQ(shop.SelectedAttachSlot(), 2);
    EXPECT_EQ(shop.SelectedOwnItem(), -1);
    Click(CEmoticonShopScreen::kDetach);
    EXPECT_EQ(wire.Next(), Bytes({67, 2}));
    EXPECT_FALSE(shop.IsWindowEnabled());
    Answer(LobbyMessage::DetachEmoticonResult, Bytes({0, 2, 3, 0}));
    EXPECT_TRUE(shop.IsWindowEnabled());
    EXPECT_EQ(AttachedIds(), (std::vector<int>{1, 2, -1, -1, -1, -1, -1, -1, -1, -1}));
    EXPECT_EQ(title->ownInfo->emoticons[2], -1);

    // A double click on an own slot attaches it (to key 2 now).
    for (int i = 0; i < CEmoticonShopScreen::kOwnSlots; ++i)
        if (shop.OwnSlotEmoticon(i) == 3) {
            clock.Advance(1000);
            Desk().DoubleClick(shop.OwnSlot(i).ClientToScreen({20, 30}));
            Pump();
        }
    EXPECT_EQ(wire.Next(), Bytes({66, 2, 3, 0}));
}

TEST_F(EmoticonShopTest, AnAttachAnswerNamingNoKeyWearsNothing) {
    Own(1, 0);
    Own(2);
    Wire wire(*manager.network);
    CEmoticonShopScreen& shop = Enter();
    s16 worn[PlayerInfo::kEmoticonSlots];
    std::copy(std::begin(title->ownInfo->emoticons), std::end(title->ownInfo->emoticons), worn);
    for (u8 key : {10, 11, 255}) {
        SCOPED_TRACE(key);
        ChooseOwnItem(2);
        Click(CEmoticonShopScreen::kAttach);
        EXPECT_EQ(wire.Next(), Bytes({66, 1, 2, 0}));
        Answer(LobbyMessage::AttachEmoticonResult, Bytes({0, key, 2, 0}));
        EXPECT_TRUE(shop.IsWindowEnabled());
        EXPECT_EQ(AttachedIds(), (std::vector<int>{1, -1, -1, -1, -1, -1, -1, -1, -1, -1}));
        EXPECT_TRUE(std::equal(std::begin(worn), std::end(worn), std::begin(title->ownInfo->emoticons)));
        EXPECT_EQ(title->ownedEmoticons[1].wornSlot, 255);
    }
}

TEST_F(EmoticonShopTest, WithEveryKeyWornAttachingSendsNothing) {
    for (u16 id = 1; id <= 10; ++id) Own(id, static_cast<u8>(id - 1));
    Own(14);
    Wire wire(*manager.network);
    CEmoticonShopScreen& shop = Enter();
    Click(CEmoticonShopScreen::kOwnForward);
    ChooseOwnItem(14);
    events.clear();
    Click(CEmoticonShopScreen::kAttach);
    EXPECT_TRUE(wire.Quiet());
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(shop.IsWindowEnabled());
}

TEST_F(EmoticonShopTest, ThePictureOfThePageAndLeavingIt) {
    Own(1, 0);
    Own(2);
    CEmoticonShopScreen& shop = Enter();
    ChooseShopItem(4);
    ChooseOwnItem(1);
    // The previews turn on the interface tick.
    for (int i = 0; i < 3; ++i) {
        clock.Advance(CMainFrame::kUITimerMs);
        frame->OnUITick();
    }
    SavePicture("emoticon_shop.bmp");
    ASSERT_GT(cache->Count(), 0u);
    Click(CEmoticonShopScreen::kExit);
    EXPECT_EQ(frame->CurrentPage(), Page::ChannelList);
    // Only the worn pictures (kept) stay in the cache.
    ASSERT_NE(cache->Find(1), nullptr);
    EXPECT_EQ(cache->Find(4), nullptr);
    EXPECT_EQ(cache->Find(2), nullptr);
    (void)shop;
}

}  // namespace
