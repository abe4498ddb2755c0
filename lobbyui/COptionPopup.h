#pragma once
// The options popup: music, sound effects, whisper and invitation refusal,
// and window or full screen, one pair of radio buttons each (a sixth pair,
// the extra sound switch, is hidden). Each showing reads the client's
// values; a radio click only changes the pending choice; OK stores all of
// them, applies them to the display and the sound manager, sets the lobby's
// two refusal boxes and sends SetInviteRefusal, then SetWhisperRefusal,
// whether or not they changed. Cancel changes nothing. A page switch does
// not hide it. drome.ini is written at shutdown, not here.
#include "lobbyui/CBitmapDialog.h"
#include "lobbyui/controls/CHoverButton.h"
#include "platform/ui/Button.h"

class COptionPopup : public CBitmapDialog {
public:
    static constexpr unsigned kIdd = 165;
    // The background, control table, buttons and painted areas (DialogLayout.h).
    static const DialogLayout& Layout();
    static constexpr int kWidth = 226;
    static constexpr int kHeight = 294;
    static constexpr u32 kControlBack = 0x1892A5;  // RGB(24, 146, 165)

    // The six pairs, in the order of pending().
    enum Pair : int { kMusic, kEffects, kWhisper, kInvitation, kDisplay, kExtra, kPairs };
    struct PairRow {
        int first, second;    // control ids
        u8 firstValue, secondValue;
    };
    static const PairRow kPairRows[kPairs];

    explicit COptionPopup(const LobbyContext& context);

    bool Create(unsigned idd, plat::ui::Window* parent, int cx, int cy, int nCmdShow) override;
    void OnTick() override {}

    u8 Pending(Pair pair) const { return pending_[pair]; }
    plat::ui::Button& Radio(int id);

    void DoDataExchange(plat::ui::DataExchange& dx) override;
    bool OnInitDialog() override;
    bool OnCommand(int id, plat::ui::Cmd code) override;
    void OnShowWindow(bool show) override;
    void OnOK() override;
    void OnCancel() override;
    bool OnCtlColor(plat::ui::PaintDC& dc, plat::ui::Window& control, plat::ui::CtlType type,
                    plat::ui::CtlColors& colors) override;

private:
    // The client's value of a pair.
    u8 Stored(Pair pair) const;
    void Choose(Pair pair, u8 value);
    void FillFromClient();

    plat::ui::Button radios_[2 * kPairs];
    CHoverButton m_btnOk, m_btnCancel;
    u8 pending_[kPairs] = {};
};
