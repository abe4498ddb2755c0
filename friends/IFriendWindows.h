#pragma once
// What the friend manager asks of the friend panels and of the main window
// that opens them. The panels implement it when they exist; this client
// never builds them, so the manager holds none and these calls are skipped.
class IFriendWindows {
public:
    virtual ~IFriendWindows() = default;
    virtual bool IsChatPanelShown() const = 0;
    // Each closes its panel if it is shown.
    virtual void CloseFriendPanel() = 0;
    virtual void CloseInfoPanel() = 0;
    virtual void CloseNoticeBox() = 0;
    virtual void SetWhisperTarget(const char* name) = 0;
    // Asks the main window to open the information panel (its popup 9)
    // unless it is shown.
    virtual void ShowInfoPanel() = 0;
};
