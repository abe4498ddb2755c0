#pragma once
// One player's profile over the current screen: nickname, level icon,
// experience, the current car's name and a turning preview of that car with
// its parts and colour. Three layouts of the bottom row:
//   the own profile      OK alone in the middle, the own car as held;
//   the viewer is master expulsion left, whisper middle, OK right, report;
//   anyone else          whisper left, OK right, report.
// Another player's car archive is loaded for the preview and freed when the
// popup closes. While shown the popup takes the interface tick (the frame's
// overlay). Whisper and expulsion hand the player to their popups unless
// those are in use; report opens the report popup while fewer than 3 reports
// were sent. Add friend (always hidden) hands the nickname to the friend
// manager's add-friend prompt.
#include "client/title/LobbyViews.h"
#include "client/title/TitleRecords.h"
#include "lobbyui/CPopupDialog.h"
#include "lobbyui/controls/CHoverButton.h"
#include "lobbyui/controls/CSpritePreview.h"
#include "lobbyui/controls/IControlHost.h"

#include <memory>

class KSprite;

class CProfilePopup : public CPopupDialog, public IProfileView, public IProfilePopupView {
public:
    static constexpr unsigned kIdd = 162;
    // The background, control table, buttons and painted areas (DialogLayout.h).
    static const DialogLayout& Layout();
    enum ControlId : int { kOk = 1, kAddFriend = 2, kExpel = 3, kReport = 1111, kWhisper = 1112 };
    static const plat::Rect kLeft, kMiddle, kRight;

    explicit CProfilePopup(const LobbyContext& context);
    ~CProfilePopup() override;

    void SetRequested(const PlayerInfo& player) override;
    // The server's answer: every field but the room-member number, which the
    // requested record keeps.
    void SetProfile(const PlayerInfo& player, bool own, bool canExpel);
    void SetLocalProfile(const PlayerInfo& player, bool own, bool canExpel);

    // IProfileView (the profile answer) and IProfilePopupView (the slots and the lobby).
    void Show(const PlayerInfo& player, bool own, bool canExpel) override;
    bool IsProfileShown() const override { return m_bShown != 0; }
    bool HoldsProfile() const override { return m_player.nickname[0] != '\0'; }
    void ShowLocalProfile(const PlayerInfo& own) override;

    const PlayerInfo& Player() const { return m_player; }
    CHoverButton& Button(int id);
    KSprite* PreviewSprite() const { return m_preview.Pack(); }

    void OnTick() override;
    void DoDataExchange(plat::ui::DataExchange& dx) override;
    bool OnInitDialog() override;
    void OnPaint(plat::ui::PaintDC& dc) override;
    void OnShowWindow(bool show) override;
    bool OnCommand(int id, plat::ui::Cmd code) override;
    void OnDestroy() override;

private:
    void Fill(const PlayerInfo& player, bool own, bool canExpel);
    void Report();
    void Forget();

    PlayerInfo m_player;
    PlayerInfo m_requested;
    u8 m_own = 0;
    u8 m_canExpel = 0;
    CHoverButton m_btnOk, m_btnWhisper, m_btnExpel, m_btnReport, m_btnAddFriend;
    CSpritePreview m_preview;
    std::unique_ptr<KSprite> m_pCarSprite;
};
