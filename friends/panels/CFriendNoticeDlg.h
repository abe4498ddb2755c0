#pragma once
// The information panel (dialog 236): a panel with its close button only.
// This client never builds it.
#include "friends/panels/CFriendDialog.h"

class CFriendNoticeDlg final : public CFriendDialog {
public:
    static constexpr unsigned kIdd = 236;
    static constexpr int kWidth = 340;
    static constexpr int kHeight = 150;

    explicit CFriendNoticeDlg(CFriendPanels& panels);
};
