#pragma once
// The plain command button of the lobby screens: a strip of three equally
// wide frames (0 normal, 1 pressed, 2 hovered). Clicks reach the owning
// dialog as Clicked commands of the button's control id.
//
// Use: a member of the dialog bound to its control row in DoDataExchange,
// placed in OnInitDialog with
//   CBitmapDialog::SetupHoverButton(&m_btnRefresh, &rect, TitlePath("btn_refresh.bmp").c_str(),
//                                   Text("PD_REFRESH_LIST").c_str());
// which moves it to the rectangle's corner and sizes it to one frame.
#include "lobbyui/controls/CStripButton.h"

class CHoverButton : public CStripButton {
public:
    static constexpr int kFrames = 3;

    CHoverButton() : CStripButton(kFrames, true) {}

    // Loads the strip (the previous one is released) and sizes the button to
    // one frame without moving it; true even when the file did not load.
    bool LoadBitmaps(const char* path) { return LoadStrip(path); }

    // The strip frame DrawItem shows for an item state: 1 while held down,
    // else 2 while hovered, else 0.
    int FrameFor(unsigned itemState) const;

    void DrawItem(plat::ui::DrawItemInfo& info) override;
};
