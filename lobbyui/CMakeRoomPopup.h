#pragma once
// The make-room popup: a new room from the lobby (create mode) or the
// settings of the current room from the game room (change mode, the
// master). The player picks the name (a random default name is offered),
// public or private, race, soccer or battle, individual or team play, one of
// four item sets and the maximum number of players; OK sends
// CreateRoomRequest or ChangeRoomRequest with the track: a random race
// track, the first track of the soccer or battle mode, or the room's own.
//
// Names are sent with every run of '&' doubled (the server's texts take '&'
// as a prefix mark), a run at the end dropped; an empty, blank or filtered
// name becomes a default name; a room without a password is public whatever
// the radios say. The random race track is drawn among the race maps that
// qualify, each as likely; with none, nothing is sent and the popup stays.
#include "lobbyui/CBitmapDialog.h"
#include "lobbyui/RoomItemSet.h"
#include "lobbyui/controls/CHoverButton.h"
#include "platform/ui/Button.h"
#include "platform/ui/Edit.h"

#include <initializer_list>
#include <string>

class CMakeRoomPopup : public CBitmapDialog {
public:
    static constexpr unsigned kIdd = 161;
    // The background, control table, buttons and painted areas (DialogLayout.h).
    static const DialogLayout& Layout();
    static constexpr int kWidth = 324;
    static constexpr int kHeight = 299;
    enum ControlId : int {
        kOk = 1006,
        kName = 1007,
        kPassword = 1008,
        kPublic = 1009,
        kPrivate = 1010,
        kItemRace = 1011,
        kNoItemRace = 1012,
        kBombBattle = 1013,
        kFewer = 1014,
        kMore = 1015,
        kMissileBattle = 1016,
        kRaceMode = 1017,
        kSoccerMode = 1018,
        kBattleMode = 1019,
        kSolo = 1080,
        kTeam = 1081,
    };
    static constexpr std::size_t kNameChars = 39;
    static constexpr std::size_t kPasswordChars = 8;
    static constexpr int kMaxPlayers = 8;

    explicit CMakeRoomPopup(const LobbyContext& context);

    bool Create(unsigned idd, plat::ui::Window* parent, int cx, int cy, int nCmdShow) override;
    void OnTick() override {}
    void SetPopupMode(u8 mode) override { m_bCreateMode = mode; }

    // The name as it is sent: runs of '&' doubled, a run at the end dropped,
    // cut to 39 bytes.
    static std::string DoubleAmpersands(const std::string& name);

    void SetDefaults();
    void FillFromRoom();
    void SetItemEnabled(u8 itemId, u8 enabled);
    std::string GetDefaultRoomName() const;

    void OnPublic();
    void OnPrivate();
    void OnItemRace();
    void OnNoItemRace();
    void OnBombBattle();
    void OnMissileBattle();
    void OnSoloPlay();
    void OnTeamPlay();
    void OnRaceMode();
    void OnSoccerMode();
    void OnBattleMode();
    void OnFewerPlayers();
    void OnMorePlayers();
    void OnConfirm();

    int MaxPlayers() const { return m_nMaxPlayers; }
    int TeamMode() const { return m_nTeamMode; }
    int ItemKind() const { return m_nItemKind; }
    int GameModeValue() const { return m_nGameMode; }
    u8 Public() const { return m_bPublic; }
    const u8 (&ItemSet() const)[kItemSetPairs][2] { return m_itemSet; }
    plat::ui::Button& Radio(int id);
    plat::ui::Edit& NameEdit() { return m_editName; }
    plat::ui::Edit& PasswordEdit() { return m_editPassword; }

    void DoDataExchange(plat::ui::DataExchange& dx) override;
    bool OnInitDialog() override;
    void OnShowWindow(bool show) override;
    bool OnCommand(int id, plat::ui::Cmd code) override;
    void OnCancel() override;
    void OnPaint(plat::ui::PaintDC& dc) override;
    bool PreTranslateMessage(plat::ui::Message& msg) override;
    bool OnCtlColor(plat::ui::PaintDC& dc, plat::ui::Window& control, plat::ui::CtlType type,
                    plat::ui::CtlColors& colors) override;

private:
    // Checks one radio of a row and clears the others.
    void CheckOnly(std::initializer_list<int> row, int checked);
    void ShowRaceRadios(bool show);
    void SetAllItems(u8 enabled);
    void SetPlayers(int count);
    // The track OnConfirm sends; false when there is none to send.
    bool ChooseTrack(int& track) const;

    plat::ui::Edit m_editPassword, m_editName;
    plat::ui::Button m_radios[11];
    CHoverButton m_btnOk, m_btnCancel, m_btnFewer, m_btnMore;
    int m_nMaxPlayers = kMaxPlayers;
    u8 m_bPublic = 1;
    u8 m_bCreateMode = 1;
    int m_nTeamMode = 0;
    int m_nItemKind = 0;
    int m_nGameMode = 0;
    u8 m_itemSet[kItemSetPairs][2] = {{1, 1}, {1, 2}, {1, 5}, {1, 128}, {1, 131}, {1, 132}, {1, 4}};
};
