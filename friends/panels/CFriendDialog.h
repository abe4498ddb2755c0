#pragma once
// What the four friend panels share: the lobby skin's dialog base, the panel
// set they belong to, a body that drags the dialog like a caption, one edit
// coloured in the panels' blue on white, and the close that ends a shown
// panel.
#include "lobbyui/CBitmapDialog.h"

#include <vector>

class CFriendPanels;

class CFriendDialog : public CBitmapDialog {
public:
    // The edit's text colour, RGB(0, 101, 122), on white.
    static constexpr u32 kEditText = 0x00657A;
    static constexpr u32 kEditBack = 0xFFFFFF;

    CFriendDialog(CFriendPanels& panels, const plat::ui::DialogTemplate* tmpl, unsigned idd, int editId);

    void OnTick() override {}
    // If shown: not shown any more, and the dialog ends with 1.
    virtual void Close(int code);

    void OnLButtonDown(unsigned mods, plat::Point pt) override;
    bool OnCtlColor(plat::ui::PaintDC& dc, plat::ui::Window& control, plat::ui::CtlType type,
                    plat::ui::CtlColors& colors) override;

protected:
    CFriendPanels& panels_;

private:
    int editId_;
};

// A popup template of pixel rectangles whose control captions are CP949
// texts converted at first use; kept where it is built, since the template
// points into its rows.
struct FriendDialogTemplate {
    FriendDialogTemplate(plat::Size size, std::vector<plat::ui::ControlRow> controls)
        : rows(std::move(controls)), tmpl{false, size, 0, rows, plat::ui::kUnitsSansSerif8, true, false} {}
    FriendDialogTemplate(const FriendDialogTemplate&) = delete;
    FriendDialogTemplate& operator=(const FriendDialogTemplate&) = delete;
    std::vector<plat::ui::ControlRow> rows;
    plat::ui::DialogTemplate tmpl;
};
