#pragma once
// Page 2: the channel list the player sees after logging in and whenever he
// leaves a channel. It lists the lobby server's channels with their users,
// turns the current car in a preview with its class badge, drive type, top
// speed, acceleration and handling bars, steps through the owned cars, and
// leads into a channel, the garage, the car, emoticon and car-list screens,
// the options, a user search, the screen mode and quitting.
//
// The title manager fills the list through IChannelView (ClearChannels,
// AddChannel in table order) and reads the find edit for the find answer.
// Each row keeps its channel's index into the channel table as item data, so
// a join names the right channel even after the player sorted the list.
// Nothing here is sent for a car change: the current car travels with the
// next JoinChannelRequest.
#include "client/title/LobbyViews.h"
#include "lobbyui/CBitmapDialog.h"
#include "lobbyui/controls/CChannelListCtrl.h"
#include "lobbyui/controls/CHoverButton.h"
#include "lobbyui/controls/CSpritePreview.h"
#include "platform/ui/Edit.h"

#include <string>

struct KCarInfo;

class CChannelScreen : public CBitmapDialog, public IChannelView {
public:
    static constexpr unsigned kIdd = 130;
    // The background, control table, buttons and painted areas (DialogLayout.h).
    static const DialogLayout& Layout();
    enum ControlId : int {
        kChannelList = 1001,
        kRefresh = 1007,
        kJoin = 1008,
        kOptions = 1009,
        kScreenMode = 1010,
        kQuit = 1011,
        kGarage = 1012,
        kCarShop = 1013,
        kEmoticonShop = 1014,
        kFriend = 1015,
        kFindEdit = 1020,
        kFind = 1032,
        kPreviousCar = 1033,
        kNextCar = 1034,
        kCarList = 1084,
    };
    static constexpr std::size_t kFindChars = 20;
    static constexpr u32 kEditBack = 0x00657A;  // RGB(0, 101, 122)

    explicit CChannelScreen(const LobbyContext& context);

    bool Create(unsigned idd, plat::ui::Window* parent, int cx, int cy, int nCmdShow) override;
    void EnterPage(Page) override { Enter(); }
    void Enter();
    void OnTick() override;

    // IChannelView.
    void ClearChannels() override;
    void AddChannel(const ChannelInfo& channel) override;
    void RefreshCarPreview() override;
    const char* FindText() override;

    // Makes car the current car (the previous and next buttons, the car-list
    // popup's OK).
    void SelectCar(const KCarInfo* car);
    void UpdateStatBars();

    int SelectedRow() const { return m_nSelectedRow; }
    // The right ends of the speed, acceleration and handling bars.
    int StatBarRight(int bar) const { return m_rcStatBar[bar].right; }
    CChannelListCtrl& ChannelList() { return m_listChannel; }
    plat::ui::Edit& FindEdit() { return m_editFind; }
    const CSpritePreview& Preview() const { return m_preview; }

    void DoDataExchange(plat::ui::DataExchange& dx) override;
    bool OnInitDialog() override;
    void OnPaint(plat::ui::PaintDC& dc) override;
    bool OnCommand(int id, plat::ui::Cmd code) override;
    intptr_t OnNotify(plat::ui::NotifyInfo& info) override;
    bool PreTranslateMessage(plat::ui::Message& msg) override;
    bool OnCtlColor(plat::ui::PaintDC& dc, plat::ui::Window& control, plat::ui::CtlType type,
                    plat::ui::CtlColors& colors) override;

private:
    void SetupChannelColumns();
    void JoinSelected();
    void StepCar(int step);
    void SetSelectedRow(int row);

    CChannelListCtrl m_listChannel;
    CHoverButton m_btnRefresh, m_btnJoin, m_btnGarage, m_btnCarShop, m_btnEmoticonShop, m_btnOptions,
        m_btnScreenMode, m_btnQuit, m_btnCarList, m_btnPreviousCar, m_btnNextCar, m_btnFind, m_btnFriend;
    CSpritePreview m_preview;
    plat::ui::Edit m_editFind;
    plat::Rect m_rcStatFrame[3];
    plat::Rect m_rcStatBar[3];
    plat::Rect m_rcClassBadge;
    int m_nSelectedRow = -1;
    std::string findText_;
};
