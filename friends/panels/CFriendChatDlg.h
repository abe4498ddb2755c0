#pragma once
// The chat panel (dialog 237): the chat's members, its text and input, and
// a button that brings the friend panel up to invite more. This client
// never builds it.
#include "friends/panels/CFriendDialog.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ListView.h"
#include "platform/ui/RichEdit.h"

class CFriendManagerBase;

class CFriendChatDlg final : public CFriendDialog {
public:
    static constexpr unsigned kIdd = 237;
    static constexpr int kWidth = 330;
    static constexpr int kHeight = 390;
    enum : int { kInvite = 1133, kMembers = 1131, kOutput = 1127, kInput = 1006 };

    CFriendChatDlg(CFriendPanels& panels, CFriendManagerBase& manager);

    void Close(int code) override;
    plat::ui::ListView& Members() { return members_; }
    plat::ui::Edit& Input() { return input_; }

    void DoDataExchange(plat::ui::DataExchange& dx) override;
    bool OnCommand(int id, plat::ui::Cmd code) override;
    void OnShowWindow(bool show) override;
    void OnDestroy() override;

private:
    CFriendManagerBase& manager_;
    plat::ui::ListView members_;
    plat::ui::RichEdit output_;
    plat::ui::Edit input_;
};
