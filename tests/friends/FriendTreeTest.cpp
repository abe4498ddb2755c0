// The friend tree in the friend panel: labels and icons, sorting, check
// slots, the context menu's commands, group creation, deletion and rename,
// drag and drop, all driven as a player would where the mouse does it.
#include "FriendPanelFixture.h"

#include "friends/CFriendTable.h"
#include "friends/FriendTexts.h"

using friendtest::PanelTest;
using plat::KR;
using plat::ui::Key;

namespace {

TEST(FriendLabels, EveryRelationAndPresence) {
    // The relation is decided before the presence: presence counts for relation 0 alone, where the
    // icon is presence + 4, so -1 gives 3 and 1 gives 5. Relations 1 and 30 have one label and
    // icon whatever the presence, and an unknown relation such as 7 yields an empty label and icon
    // 0.
    struct Case {
        s16 presence;
        int relation;
        const char* label;
        int icon;
    } cases[] = {
        {-1, 0, "kim (오프라인)", 3},   {0, 0, "kim (꾸루)", 4},        {1, 0, "kim (카레)", 5},
        {2, 0, "kim (Unknowned)", 6},   {4, 0, "kim (Unknowned)", 8},  {-1, 1, "kim (삭제요청옴)", 1},
        {3, 1, "kim (삭제요청옴)", 1},  {-1, 30, "kim (친구요청함)", 2}, {-1, 7, "", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plat::Cp949ToUtf8(friendtext::FriendLabel("kim", c.presence, c.relation)), c.label)
            << c.presence << "/" << c.relation;
        EXPECT_EQ(friendtext::IconFor(c.presence, c.relation), c.icon) << c.presence << "/" << c.relation;
    }
    // The sixteen-character name is cut to 13 before the counts are added, so a name recovered
    // from a long group's label is not the full one.
    EXPECT_EQ(friendtext::GroupLabel("0123456789abcdef", 2, 3), "0123456789abc (2/3)");
    EXPECT_EQ(friendtext::NameFromLabel(friendtext::FriendLabel("kim", 0, 0)), "kim");
    // The group name itself contains a space, so the name has to end at the count suffix and not
    // at the first space.
    EXPECT_EQ(plat::Cp949ToUtf8(friendtext::GroupNameFromLabel(friendtext::GroupLabel(KR("새 그룹"), 0, 0))), "새 그룹");
}

TEST(FriendTreeWithoutWindow, EveryOperationReturnsAtOnce) {
    // This manager has no panels, so its tree control was never created. Calls made in that state
    // must come back with -1, an empty name or 0 and leave neither items nor notices behind.
    CFriendManager manager;
    CFriendTreeView& tree = *manager.Tree();
    EXPECT_EQ(tree.AddGroup("g"), -1);
    EXPECT_EQ(tree.AddFriend("g", "f", 0, 0), -1);
    EXPECT_EQ(tree.CheckedName(0), "");
    tree.RemoveFriend(1);
    tree.ExpandGroupOf(1, 1);
    tree.Rebuild();
    EXPECT_EQ(tree.OnCommand(CFriendManager::kCommandMessage, CFriendTreeCtrl::kCreateGroup, 0), 0);
    EXPECT_EQ(tree.Ctrl().Model().GetCount(), 0u);
    EXPECT_EQ(manager.Notices()->Pending(), 0);
}

TEST_F(PanelTest, GroupsSortByLabelAndFriendsByStateOnlineFirst) {
    Group("zeta");
    const Item g = Group("alpha");
    Group("친구");
    EXPECT_EQ(Labels(0), (std::vector<std::string>{"alpha (0/0)", "zeta (0/0)", "친구 (0/0)"}));
    Friend("alpha", "bob", -1, 0);
    Friend("alpha", "amy", 1, 0);
    Friend("alpha", "cid", -1, 30);
    // Presence 3 would count as online, but the pending delete request outweighs it: dan sorts
    // last and is left out of the 3 in (3/6), which are amy, abe and eve.
    Friend("alpha", "dan", 3, 1);
    Friend("alpha", "eve", 0, 0);
    Friend("alpha", "abe", 0, 0);
    // The order follows the icon number downwards: 5 for amy, 4 for abe and eve, then 3, 2 and 1.
    // Equal icons are settled by label, which puts abe before eve although eve was added first.
    EXPECT_EQ(Labels(g), (std::vector<std::string>{"amy (카레)", "abe (꾸루)", "eve (꾸루)", "bob (오프라인)",
                                                    "cid (친구요청함)", "dan (삭제요청옴)"}));
    EXPECT_EQ(Label(g), "alpha (3/6)");
    // The item data of a friend holds its icon number; amy has presence 1, so 1 + 4 = 5.
    EXPECT_EQ(Model().GetItemData(Model().GetChild(g)), 5);
}

TEST_F(PanelTest, AGroupOfThreeWithTwoOnlineCountsTwoOfThree) {
    const Item g = Group("grp");
    Friend("grp", "a", 0, 0);
    const Item b = Friend("grp", "b", 1, 0);
    Friend("grp", "c", -1, 0);
    EXPECT_EQ(Label(g), "grp (2/3)");
    // Removing an online friend lowers both numbers of the group's label, from 2/3 to 1/2.
    Tree().RemoveFriend(static_cast<int>(b));
    EXPECT_EQ(Label(g), "grp (1/2)");
    // Refusals: a name already in the tree, an unknown group, a sixth group.
    Group("g2");
    // Friend names are unique across the whole tree, not within a group: "a" already sits in grp.
    EXPECT_EQ(Friend("g2", "a", 0, 0), 0u);
    EXPECT_EQ(Friend("nowhere", "z", 0, 0), 0u);
    EXPECT_EQ(Group("grp"), 0u);
    Group("g3");
    Group("g4");
    Group("g5");
    // The refused second "grp" took no place: grp and g2 to g5 make five, which is the limit.
    EXPECT_EQ(Tree().GroupCount(), 5);
    EXPECT_EQ(Group("g6"), 0u);
}

TEST_F(PanelTest, TheSixthOnlineFriendCannotBeChecked) {
    ShowFriendPanel();
    const Item g = Group("grp");
    std::vector<Item> online;
    for (int i = 0; i < 6; ++i) online.push_back(Friend("grp", ("p" + std::to_string(i)).c_str(), 0, 0));
    const Item offline = Friend("grp", "off", -1, 0);
    // RowPoint finds visible rows only, so the group must be open before its friends can be
    // clicked.
    Model().Expand(g, true);
    for (int i = 0; i < 5; ++i) Click(RowPoint(online[static_cast<std::size_t>(i)], true));
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(Model().GetCheck(online[static_cast<std::size_t>(i)])) << i;
    Click(RowPoint(online[5], true));
    EXPECT_FALSE(Model().GetCheck(online[5]));
    EXPECT_EQ(Notices(), std::vector<std::string>{"체크 박스에 동시에 체크가능한 인원은 최대 5명입니다."});
    // Groups and offline friends stay unchecked; unchecking frees a slot.
    Click(RowPoint(g, true));
    Click(RowPoint(offline, true));
    EXPECT_FALSE(Model().GetCheck(g));
    EXPECT_FALSE(Model().GetCheck(offline));
    // Frees slot 0, the one p0 took with the first click. The next friend checked goes into the
    // first free slot and not to the end, so p5 becomes CheckedName(0).
    Click(RowPoint(online[0], true));
    EXPECT_FALSE(Model().GetCheck(online[0]));
    Click(RowPoint(online[5], true));
    EXPECT_TRUE(Model().GetCheck(online[5]));
    EXPECT_EQ(Tree().CheckedName(0), "p5");

    // The chat button invites the checked friends, joined by commas.
    ClearNotices();
    panels->Friend().SendCommand(CFriendPanelDlg::kChat);
    const auto frames = peer.Frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].opcode, 403);
    // The first payload byte is the number of names, and the names follow from offset 2. They go
    // out in slot order, so p5 comes before p1, here and in the notice below.
    EXPECT_EQ(frames[0].payload[0], 5);
    EXPECT_EQ(frames[0].Name(2, 24), "p5");
    EXPECT_EQ(Notices(), std::vector<std::string>{"'p5,p1,p2,p3,p4'님을 채팅에 초대 하였습니다."});
}

TEST_F(PanelTest, TheWhisperButtonTakesOneCheckedFriendOnly) {
    ShowFriendPanel();
    const Item g = Group("grp");
    const Item a = Friend("grp", "a", 0, 0);
    const Item b = Friend("grp", "b", 1, 0);
    Model().Expand(g, true);
    // Calls the control's handler directly, as this test is about the button and not about hitting
    // the box with the mouse.
    Ctrl().OnCheckBoxClick(a);
    panels->Friend().SendCommand(CFriendPanelDlg::kWhisper);
    EXPECT_EQ(panels->Friend().WhisperTarget(), "a");
    EXPECT_EQ(std::string(panels->Friend().WhisperField()), "a" + std::string(63, ' '));
    Ctrl().OnCheckBoxClick(b);
    panels->Friend().SendCommand(CFriendPanelDlg::kWhisper);
    // With two friends checked the button does more than refuse: it clears both checks, empties
    // the slots and drops the target "a" set by the earlier press.
    EXPECT_EQ(Notices(), std::vector<std::string>{"=귓말전송실패=\n쪽지는 1명한테만 보낼 수 있습니다. \n체크박스에 한명만 체크해주세요. "});
    EXPECT_FALSE(Model().GetCheck(a));
    EXPECT_FALSE(Model().GetCheck(b));
    EXPECT_EQ(Ctrl().CheckSlot(0), 0u);
    EXPECT_EQ(panels->Friend().WhisperTarget(), "");
}

TEST_F(PanelTest, TheContextMenuFitsTheItemAndSendsItsCommandThroughTheMainWindow) {
    ShowFriendPanel();
    const Item g = Group("grp");
    Group("other");
    Group("third");
    const Item on = Friend("grp", "on", 0, 0);
    const Item off = Friend("grp", "off", -1, 0);
    const Item waiting = Friend("grp", "wait", -1, 30);
    const Item refused = Friend("grp", "ref", -1, 1);
    Model().Expand(g, true);

    // A request still waiting opens nothing.
    RightClick(RowPoint(waiting, false));
    EXPECT_TRUE(menus.empty());
    EXPECT_EQ(Model().GetSelectedItem(), waiting);

    // An online friend: the friend menu, every entry enabled, the other
    // groups to move to appended, and gone again after the menu closed.
    menuChoice = CFriendTreeCtrl::kLocate;
    RightClick(RowPoint(on, false));
    ASSERT_EQ(menus.size(), 1u);
    const plat::ui::Menu* m = menus[0];
    EXPECT_EQ(m, Ctrl().ContextMenu().GetSubMenu(CFriendTreeCtrl::kFriendMenu));
    for (int id : {32771, 32772, 32773, 32774}) EXPECT_FALSE(m->IsGrayed(id)) << id;
    const plat::ui::Menu* move = m->GetSubMenu(4);
    ASSERT_NE(move, nullptr);
    // Read after the menu closed, so just the two fixed entries are left. The groups appended for
    // this click are gone, and code that wants them has to look while the tracker runs.
    EXPECT_EQ(move->GetItemCount(), 2);
    EXPECT_EQ(main.commands, std::vector<int>{CFriendTreeCtrl::kLocate});
    auto frames = peer.Frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].opcode, 315);
    EXPECT_EQ(frames[0].Name(0, 24), "on");
    // The move targets outlast the menu. They leave out the friend's own group grp, and their
    // place in the list matches the entry's place after the fixed ones.
    EXPECT_EQ(plat::Cp949ToUtf8(Model().GetItemText(Ctrl().MoveTarget(0))), "other (0/0)");
    EXPECT_EQ(plat::Cp949ToUtf8(Model().GetItemText(Ctrl().MoveTarget(1))), "third (0/0)");

    // What the tracker saw while the menu was open.
    std::vector<std::string> appended;
    // Replaces the fixture's tracker to inspect the menu while it is open. The loop starts at 2 to
    // skip the fixed entries of the move menu.
    plat::ui::SetMenuTracker([&](const plat::ui::Menu& shown, plat::Point) {
        const plat::ui::Menu* inner = shown.GetSubMenu(4);
        for (int i = 2; inner && i < inner->GetItemCount(); ++i)
            appended.push_back(std::to_string(inner->GetItem(i)->id) + " " + plat::Cp949ToUtf8(inner->GetItem(i)->text));
        for (int id : {32771, 32772, 32773}) appended.push_back(shown.IsGrayed(id) ? "grey" : "on");
        return CFriendTreeCtrl::kChat;
    });
    RightClick(RowPoint(off, false));
    // Target 0 has id 32796 and target 1 has 32797. The entries carry the bare group name, without
    // the counts shown in the tree.
    EXPECT_EQ(appended, (std::vector<std::string>{"32796 other", "32797 third", "grey", "grey", "grey"}));
    // A grey entry chosen sends nothing.
    EXPECT_EQ(main.commands.size(), 1u);

    // A friend who asked to delete the friendship: the third sub-menu; its
    // re-request goes out again.
    appended.clear();
    plat::ui::SetMenuTracker([&](const plat::ui::Menu& shown, plat::Point) {
        appended.push_back(shown.FindItem(CFriendTreeCtrl::kReRequest) ? "state1" : "other");
        return CFriendTreeCtrl::kReRequest;
    });
    RightClick(RowPoint(refused, false));
    EXPECT_EQ(appended, std::vector<std::string>{"state1"});
    frames = peer.Frames();
    // A repeated request uses the same opcode, 304, as a first one sent from the notice box.
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].opcode, 304);
    EXPECT_EQ(frames[0].Name(0, 24), "ref");
}

TEST_F(PanelTest, TheDefaultGroupCanBeNeitherDeletedNorRenamed) {
    const Item def = Group("친구");
    const Item full = Group("full");
    const Item empty = Group("empty");
    Friend("full", "x", 0, 0);
    auto command = [&](Item select, int id) {
        Model().SelectItem(select);
        // The answer is 0 for refused and accepted commands alike, so the outcome has to be read
        // from the notices and frames. The command acts on the selected item, hence the selection
        // just before it.
        EXPECT_EQ(manager.ProcessCommand(CFriendManager::kCommandMessage, static_cast<u32>(id), 0), 0);
    };
    command(def, CFriendTreeCtrl::kDeleteGroup);
    command(def, CFriendTreeCtrl::kRenameGroup);
    command(full, CFriendTreeCtrl::kDeleteGroup);
    EXPECT_EQ(Notices(), (std::vector<std::string>{
                             "=그룹삭제실패=\n기본그룹 [친구] 는 삭제할수 없습니다.",
                             "=그룹이름변경실패=\n기본그룹 [친구] 는 폴더 명을 바꿀수 없습니다.",
                             "그룹삭제실패=\n친구가 있는 그룹은 삭제할수 없습니다.\n그룹안의 친구를 다른 그룹으로 이동후 삭제해 "
                             "주십시요."}));
    // The rename was turned down before an edit opened, and the three refusals sent nothing to the
    // messenger.
    EXPECT_FALSE(Ctrl().Editing());
    EXPECT_TRUE(peer.Frames(50).empty());
    command(empty, CFriendTreeCtrl::kDeleteGroup);
    const auto frames = peer.Frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].opcode, 206);
    // In a delete frame the group name starts at offset 2, while the create frame in the next test
    // has it at offset 0. Both fields are 16 bytes wide.
    EXPECT_EQ(frames[0].Name(2, 16), "empty");
}

TEST_F(PanelTest, ANewGroupTakesTheFirstFreeName) {
    Group("새 그룹");
    Group("새 그룹1");
    // Clears the selection: creating a group needs no selected item. The plain name and the one
    // ending in 1 are taken, so the number counts up to 2.
    Model().SelectItem(0);
    manager.ProcessCommand(CFriendManager::kCommandMessage, CFriendTreeCtrl::kCreateGroup, 0);
    const auto frames = peer.Frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].opcode, 202);
    EXPECT_EQ(plat::Cp949ToUtf8(frames[0].Name(0, 16)), "새 그룹2");
}

TEST_F(PanelTest, RenamingShowsTheNameSelectedAndKeepsTheLabel) {
    ShowFriendPanel();
    const Item g = Group("mates");
    Model().SelectItem(g);
    manager.ProcessCommand(CFriendManager::kCommandMessage, CFriendTreeCtrl::kRenameGroup, 0);
    ASSERT_TRUE(Ctrl().Editing());
    plat::ui::Edit* edit = Ctrl().LabelEdit();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetWindowText(), "mates");
    // Both start at 9, outside the expected range, so GetSel must really write them. The range 0
    // to 5 covers all of "mates", so the first typed character replaces the old name.
    std::size_t from = 9, to = 9;
    edit->GetSel(from, to);
    EXPECT_EQ(from, 0u);
    EXPECT_EQ(to, 5u);
    EXPECT_EQ(edit->GetLimitText(), 13u);
    // A second rename while one runs does nothing.
    EXPECT_FALSE(Ctrl().StartRename(g, 13));
    for (char c : std::string("pals")) plat::ui::TheDesktop().Char(static_cast<unsigned char>(c));
    plat::ui::TheDesktop().PressKey(Key::Return);
    Pump();
    EXPECT_FALSE(Ctrl().Editing());
    // Return stores the new name in the control and goes no further: the label keeps "mates" and
    // no frame is sent.
    EXPECT_STREQ(Ctrl().EditedName(), "pals");
    EXPECT_FALSE(Ctrl().EditTooLong());
    EXPECT_EQ(Label(g), "mates (0/0)");
    EXPECT_TRUE(peer.Frames(50).empty());

    // Esc drops what was typed; a text past the limit is marked.
    manager.ProcessCommand(CFriendManager::kCommandMessage, CFriendTreeCtrl::kRenameGroup, 0);
    // The text is 14 bytes against a limit of 13. Setting it directly gets past the limit, which
    // is how an overlong name reaches the check made on Return.
    Ctrl().LabelEdit()->SetWindowText("fourteen bytes");
    plat::ui::TheDesktop().PressKey(Key::Escape);
    Pump();
    // The name left from the last accepted edit is still there, so EditedName alone does not tell
    // whether the latest edit was cancelled.
    EXPECT_STREQ(Ctrl().EditedName(), "pals");
    EXPECT_TRUE(panels->Friend().m_bShown);  // the edit took Esc, not the panel
    manager.ProcessCommand(CFriendManager::kCommandMessage, CFriendTreeCtrl::kRenameGroup, 0);
    Ctrl().LabelEdit()->SetWindowText("fourteen bytes");
    plat::ui::TheDesktop().PressKey(Key::Return);
    Pump();
    // Return keeps the whole overlong text instead of cutting it, so EditTooLong has to be asked
    // before the name is used.
    EXPECT_STREQ(Ctrl().EditedName(), "fourteen bytes");
    EXPECT_TRUE(Ctrl().EditTooLong());
}

TEST_F(PanelTest, AFriendDroppedOnAnotherGroupWaitsThere) {
    ShowFriendPanel();
    const Item a = Group("a");
    const Item b = Group("b");
    const Item mover = Friend("a", "mover", 0, 0);
    const Item stay = Friend("a", "stay", 0, 0);
    const Item there = Friend("b", "there", 0, 0);
    Model().Expand(a, true);
    Model().Expand(b, true);

    // A group cannot be dragged; a drop on the own group's friend is none.
    Drag(RowPoint(a, false), RowPoint(b, false));
    EXPECT_FALSE(Ctrl().DragDone());
    Drag(RowPoint(mover, false), RowPoint(stay, false));
    EXPECT_FALSE(Ctrl().DragDone());
    // A drag that ends without a valid drop still leaves its source selected.
    EXPECT_EQ(Model().GetSelectedItem(), mover);

    // While dragging, the item under the pointer is highlighted.
    auto& d = plat::ui::TheDesktop();
    // The drag is played step by step here because the Drag helper releases the button before a
    // test could look at the highlight.
    d.MouseMove(RowPoint(mover, false));
    d.MouseButton(true, true, RowPoint(mover, false));
    d.MouseMove(RowPoint(b, false));
    EXPECT_TRUE(Ctrl().Dragging());
    EXPECT_EQ(Ctrl().DropHighlight(), b);
    // A friend of another group stands for its group.
    d.MouseMove(RowPoint(there, false));
    EXPECT_EQ(Ctrl().DropHighlight(), there);
    d.MouseButton(true, false, RowPoint(there, false));
    Pump();
    EXPECT_TRUE(Ctrl().DragDone());
    EXPECT_EQ(Ctrl().DragSource(), mover);
    // The highlight stayed on the friend under the pointer, but the recorded target is that
    // friend's parent group.
    EXPECT_EQ(Ctrl().DragTarget(), b);
    EXPECT_TRUE(Model().IsExpanded(b));
    EXPECT_FALSE(Ctrl().Dragging());
    // The drop is only recorded as source, target and DragDone; mover stays in its old group.
    // While that record stands, a further drag is refused with a notice.
    EXPECT_EQ(Model().GetParent(mover), a);  // nothing carries the move out

    // The next drag waits for that one.
    Drag(RowPoint(stay, false), RowPoint(b, false));
    EXPECT_EQ(Notices(), std::vector<std::string>{"=그룹이동실패=\n현재 Drag를 처리 중입니다.\n오랫동안 이 메세지가 뜰 경우 "
                                                   "친구창을 닫고 다시 열어주세요."});
}

TEST_F(PanelTest, ADoubleClickNeverOpensOrClosesAGroup) {
    ShowFriendPanel();
    const Item g = Group("g");
    Friend("g", "f", 0, 0);
    plat::ui::TheDesktop().DoubleClick(RowPoint(g, false));
    Pump();
    EXPECT_FALSE(Model().IsExpanded(g));
    // The second half starts from an open group, so a double click that closes is caught as well
    // as one that opens.
    Model().Expand(g, true);
    plat::ui::TheDesktop().DoubleClick(RowPoint(g, false));
    Pump();
    EXPECT_TRUE(Model().IsExpanded(g));
}

}  // namespace
