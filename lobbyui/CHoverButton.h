#pragma once
// The plain command button of the lobby screens: an owner-drawn push button
// whose look is a strip of three equally wide frames in one bitmap (0 normal,
// 1 pressed, 2 hovered). Clicks reach the owning dialog as Clicked commands
// of the button's control id.
#include "platform/Surface.h"
#include "platform/ui/Button.h"
#include "platform/ui/ToolTip.h"

#include <string>

class CHoverButton : public plat::ui::Button {
public:
    CHoverButton() : plat::ui::Button(plat::ui::ButtonType::OwnerDraw) {}

    // Loads the strip (the previous one is released) and sizes the button to
    // one frame without moving it. A file that does not load leaves a button
    // of zero size that draws nothing; the answer is true either way.
    bool LoadBitmaps(const char* path);
    // Nothing when text is null; otherwise the button's client area becomes
    // the tooltip's one tool with that text.
    void SetTooltipText(const std::string* text, bool activate);
    void ActivateTooltip();

    int FrameWidth() const { return m_nFrameWidth; }
    int FrameHeight() const { return m_nFrameHeight; }
    bool IsHovered() const { return m_bHover != 0; }
    const plat::ui::ToolTip& Tooltip() const { return m_tooltip; }
    // The strip frame DrawItem shows for an item state.
    int FrameFor(unsigned itemState) const;

    bool PreTranslateMessage(plat::ui::Message& msg) override;
    void OnMouseMove(unsigned mods, plat::Point pt) override;
    void OnMouseHover(unsigned mods, plat::Point pt) override;
    void OnMouseLeave() override;
    void DrawItem(plat::ui::DrawItemInfo& info) override;

private:
    int m_bHover = 0;
    int m_nFrameWidth = 0;
    int m_nFrameHeight = 0;
    plat::Surface m_strip;
    bool m_bStripLoaded = false;
    int m_bTracking = 0;
    plat::ui::ToolTip m_tooltip;
};
