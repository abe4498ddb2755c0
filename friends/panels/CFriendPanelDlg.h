#pragma once
// The friend panel (dialog 229): the friend tree with its check boxes, the
// buttons that chat with, whisper to and invite the checked friends, add a
// friend or open the information panel, and the whisper target shown under
// the input line. This client never builds it.
#include "friends/panels/CFriendDialog.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Menu.h"
#include "platform/ui/RichEdit.h"

#include <string>

class CFriendManagerBase;

// The tree's context menu (resource 233): the group, friend and
// request-refused sub-menus.
void LoadFriendMenu(plat::ui::Menu& menu);

class CFriendPanelDlg final : public CFriendDialog {
public:
    static constexpr unsigned kIdd = 229;
    static constexpr int kWidth = 330;
    static constexpr int kHeight = 390;
    static constexpr std::size_t kWhisperField = 64;
    // Controls.
    enum : int { kChat = 1121, kWhisper = 3, kFriends = 1122, kGuild = 1123, kInfo = 4, kInvite = 1124,
                 kAddFriend = 1125, kTree = 1126, kOutput = 1127, kInput = 1006 };
    // The whisper target's place and colours.
    static constexpr plat::Rect kWhisperRect{60, 363, 315, 378};
    static constexpr u32 kWhisperText = 0x318E9C;  // RGB(49, 142, 156)

    CFriendPanelDlg(CFriendPanels& panels, CFriendManagerBase& manager);

    // Mode 0 shows the first of its two child windows, mode 1 the second
    // (while the chat panel is open); only while shown.
    void SetMode(int mode);
    void SetPopupMode(u8 mode) override { SetMode(mode); }
    int Mode() const { return mode_; }
    void SetWhisperTarget(const char* name, int flag);
    void ResetWhisperTarget();
    const std::string& WhisperTarget() const { return whisperName_; }
    const char* WhisperField() const { return whisperField_; }
    void Close(int code) override;

    plat::ui::Edit& Input() { return input_; }

    void DoDataExchange(plat::ui::DataExchange& dx) override;
    bool OnInitDialog() override;
    bool OnCommand(int id, plat::ui::Cmd code) override;
    void OnPaint(plat::ui::PaintDC& dc) override;
    void OnShowWindow(bool show) override;
    void OnDestroy() override;

private:
    CFriendManagerBase& manager_;
    plat::ui::RichEdit output_;
    plat::ui::Edit input_;
    plat::ui::Window modeWindows_[2];
    int mode_ = 0;
    char whisperField_[kWhisperField + 1];
    std::string whisperName_;
};
