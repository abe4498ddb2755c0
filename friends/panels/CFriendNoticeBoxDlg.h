#pragma once
// The notice box (dialog 234): a notice's text, an input line and OK, which
// answers the oldest notice of the friend manager; under them the count of
// notices still waiting. This client never builds it, and nothing here says
// what fills its text and kind.
#include "friends/panels/CFriendDialog.h"
#include "platform/ui/Edit.h"

#include <string>

class CFriendManagerBase;

class CFriendNoticeBoxDlg final : public CFriendDialog {
public:
    static constexpr unsigned kIdd = 234;
    static constexpr int kWidth = 340;
    static constexpr int kHeight = 150;
    static constexpr std::size_t kAnswerBytes = 260;
    enum : int { kOk = 1129, kAnswer = 1007 };
    static constexpr plat::Rect kTextRect{26, 33, 330, 90};
    static constexpr plat::Rect kCountRect{10, 130, 219, 145};
    // A notice of this kind shows no text.
    static constexpr int kSilentKind = 2;

    CFriendNoticeBoxDlg(CFriendPanels& panels, CFriendManagerBase& manager);

    void SetNotice(const char* text, int kind);
    int Pending() const { return pending_; }
    plat::ui::Edit& Answer() { return answer_; }

    void DoDataExchange(plat::ui::DataExchange& dx) override;
    bool OnCommand(int id, plat::ui::Cmd code) override;
    void OnPaint(plat::ui::PaintDC& dc) override;

private:
    CFriendManagerBase& manager_;
    plat::ui::Edit answer_;
    std::string text_;
    int kind_ = 0;
    int pending_ = 0;
};
