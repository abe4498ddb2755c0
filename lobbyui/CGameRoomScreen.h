#pragma once
// Page 4: the room the player has joined, before and between races. Eight
// player slots (slot i shows the room record whose player number is i, and
// the race set-up reads them as its participants), the room header, the
// game-mode and game-type icons, the chosen map's pictures and name, the own
// panel and a turning preview of the own car, the room chat with its target
// list (everyone, the own team, or one player). The master gets the start
// button, the map arrows, the map list and the room-settings button; the
// others the ready button.
//
// The title manager drives it through IGameRoomView and writes the room chat
// through the chat pane (IChatView). Every typed line goes to its
// ProcessChatInput: "/t team text" for the team target, "/w name text" for a
// player. The start button checks, in order: the 5 s after the master
// changed the item set, then that everyone is ready (the master always is),
// then the player count.
#include "client/title/LobbyViews.h"
#include "lobbyui/CBitmapDialog.h"
#include "lobbyui/controls/CChatRichEdit.h"
#include "lobbyui/controls/CHoverButton.h"
#include "lobbyui/controls/CPlayerSlot.h"
#include "lobbyui/controls/CRadioButton.h"
#include "lobbyui/controls/CSpritePreview.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"

#include <memory>
#include <string>
#include <vector>

class KSprite;

class CGameRoomScreen : public CBitmapDialog, public IGameRoomView {
public:
    static constexpr unsigned kIdd = 140;
    // The background, control table, buttons and painted areas (DialogLayout.h).
    static const DialogLayout& Layout();
    enum ControlId : int {
        kChatInput = 1004,
        kChatOutput = 1005,
        kItemShop = 1010,
        kExit = 1011,
        kFriend = 1015,
        kReport = 1024,
        kReady = 1026,
        kStart = 1027,
        kRoomSettings = 1028,
        kInvite = 1030,
        kPrevMap = 1031,
        kRedTeam = 1032,
        kNextMap = 1033,
        kBlueTeam = 1034,
        kSlot0 = 1053,  // slots 1 to 7 are 1061 to 1067
        kPrevCar = 1075,
        kNextCar = 1076,
        kMapList = 1083,
        kCarList = 1084,
        kChatTarget = 1113,
    };
    static constexpr int kSlots = 8;
    static constexpr std::size_t kChatChars = 50;
    static constexpr std::size_t kChatLineChars = 127;
    static constexpr u32 kItemSetSettleMs = 5000;
    static constexpr u32 kControlBack = 0x00657A;  // RGB(0, 101, 122)

    explicit CGameRoomScreen(const LobbyContext& context);
    ~CGameRoomScreen() override;

    bool Create(unsigned idd, plat::ui::Window* parent, int cx, int cy, int nCmdShow) override;
    void EnterPage(Page previous) override { Enter(false, static_cast<int>(ToInt(previous))); }
    plat::ui::Window* ChatInput() override { return &m_editChat; }
    void OnTick() override;

    // IGameRoomView.
    void Enter(bool reloadSlots, int previousPage) override;
    void UpdateRoleButtons() override;
    void SetPlayer(const PlayerInfo& record, int updateOnly) override;
    void RemovePlayer(int playerNumber, int masterNumber) override;
    void RefreshMasterSlots(int oldMaster, int newMaster) override;
    void ApplyPlayerLimit() override;
    void SetSlotState(int playerNumber, int state) override;
    void RefreshOwnCar() override;
    void RefreshPlayer(int playerNumber) override;
    void RefreshSlotColours() override;
    void LoadMapPreview(int mapId) override;
    void RefreshCarPreview() override;

    // The record slot i shows (the race set-up's participants), null when empty.
    const PlayerInfo* SlotRecord(int slot) const;
    CPlayerSlot& Slot(int i) { return m_slots[i]; }
    CHoverButton& Button(int id);
    CRadioButton& RedTeam() { return m_btnRed; }
    CRadioButton& BlueTeam() { return m_btnBlue; }
    plat::ui::ComboBox& ChatTarget() { return m_comboTarget; }
    plat::ui::Edit& ChatEdit() { return m_editChat; }
    CChatRichEdit& ChatOutput() { return m_chatOutput; }
    KSprite* MapPicture() const { return m_pMapPicture.get(); }
    const std::vector<std::string>& DepartedNames() const { return m_departed; }

    void DoDataExchange(plat::ui::DataExchange& dx) override;
    bool OnInitDialog() override;
    void OnPaint(plat::ui::PaintDC& dc) override;
    bool OnCommand(int id, plat::ui::Cmd code) override;
    bool PreTranslateMessage(plat::ui::Message& msg) override;
    bool OnCtlColor(plat::ui::PaintDC& dc, plat::ui::Window& control, plat::ui::CtlType type,
                    plat::ui::CtlColors& colors) override;
    void OnDestroy() override;

private:
    bool IsOwnMaster() const;
    bool IsMaster(const PlayerInfo& player) const;
    PlayerInfo* OwnRecord() const;
    bool Occupied(int slot) const;
    void Start();
    void ToggleReady();
    void StepMap(bool next);
    void StepCar(bool next);
    void OpenReport();
    void SendChatLine();
    void PruneDepartedNames();
    void RemoveDepartedName(const char* name);
    int FindPlayerEntry(const char* name) const;

    plat::ui::ComboBox m_comboTarget;
    int m_nChatTarget = -1;
    CPlayerSlot m_slots[kSlots];
    CHoverButton m_btnPrevMap, m_btnNextMap, m_btnStart, m_btnReady, m_btnRoomSettings, m_btnItemShop, m_btnInvite,
        m_btnExit, m_btnReport, m_btnPrevCar, m_btnNextCar, m_btnMapList, m_btnCarList, m_btnFriend;
    CRadioButton m_btnRed, m_btnBlue;
    plat::ui::Edit m_editChat;
    CChatRichEdit m_chatOutput;
    std::unique_ptr<KSprite> m_pMapPicture;
    CSpritePreview m_preview;
    std::vector<std::string> m_departed;
};
