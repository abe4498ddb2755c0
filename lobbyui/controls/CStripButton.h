#pragma once
// The common part of the lobby's bitmap-strip buttons: an owner-drawn push
// button whose look is a horizontal strip of equally wide frames in one
// bitmap of the title directory, with hover tracking (the hovered frame shows
// about 1 ms after the pointer enters and goes when it leaves), a tooltip of
// its own, and the helpers the item buttons draw with. CHoverButton,
// CRadioButton (and CEmoticonButton), CCarButton and CPlayerSlot build on it.
//
// A strip that does not load leaves a button of zero size that draws
// nothing; nothing is reported.
#include "lobbyui/controls/IControlHost.h"
#include "platform/Canvas.h"
#include "platform/Surface.h"
#include "platform/ui/Button.h"
#include "platform/ui/ToolTip.h"

#include <string>

class KSprite;

class CStripButton : public plat::ui::Button {
public:
    // frames: the strip's frame count; tracksHover: whether the pointer's
    // entering and leaving change the look.
    CStripButton(int frames, bool tracksHover);

    // Releases the strip held, loads the file, frame width = bitmap width /
    // frame count (integer division), and sizes the button to one frame
    // without moving it. True even when the file did not load.
    bool LoadStrip(const char* path);
    // Nothing when text is null; otherwise the button's client area becomes
    // the tooltip's one tool with that text ("" never shows).
    void SetTooltipText(const std::string* text, bool activate);
    // Creates the tooltip (inactive) when it does not exist yet.
    void ActivateTooltip();

    int FrameWidth() const { return m_nFrameWidth; }
    int FrameHeight() const { return m_nFrameHeight; }
    bool IsHovered() const { return m_bHover != 0; }
    bool HasStrip() const { return m_bStripLoaded; }
    const plat::ui::ToolTip& Tooltip() const { return m_tooltip; }

    // The host this button uses: the one given, else its dialog's.
    void SetControlHost(IControlHost* host) { host_ = host; }
    IControlHost* Host() const { return host_ ? host_ : ControlHostOf(this); }

    bool PreTranslateMessage(plat::ui::Message& msg) override;
    void OnMouseMove(unsigned mods, plat::Point pt) override;
    void OnMouseHover(unsigned mods, plat::Point pt) override;
    void OnMouseLeave() override;

protected:
    void SetFrameCount(int frames) { frames_ = frames > 0 ? frames : 1; }
    // Frame n of the strip at (0, 0).
    void BlitFrame(plat::Canvas& dc, int n) const;
    // Loads a strip of frames into out; the frame size, zero when it did not load.
    static bool LoadStripSurface(const char* path, int frames, plat::Surface& out, int& frameWidth,
                                 int& frameHeight);
    // Item drawing shared by the item buttons: the "new_item" mark at (45, 21);
    // a text in the frame's normal font, black one pixel right and down and
    // then white (enabled) or RGB(200, 200, 200) (disabled), with a
    // transparent background.
    void DrawNewMark(plat::Canvas& dc) const;
    // The shadow goes shadowDy pixels down (counts have it beside the text).
    void DrawShadowedText(plat::Canvas& dc, int x, int y, const std::string& text, int shadowDy = 1) const;
    // A name field: cut to size - 1 bytes on a character boundary; null empties it.
    template <std::size_t N>
    static void CopyName(char (&to)[N], const char* from) { CopyName(to, N, from); }
    static void CopyName(char* to, std::size_t size, const char* from);
    // Plays the sound named by the tail block of the animation's first frame
    // ("\\emot\\" + that name in the sound directory); nothing without one.
    void PlayItemSound(KSprite* pack, const char* animation) const;

    int m_bHover = 0;
    int m_nFrameWidth = 0;
    int m_nFrameHeight = 0;
    plat::Surface m_strip;
    bool m_bStripLoaded = false;
    int m_bTracking = 0;
    plat::ui::ToolTip m_tooltip;

private:
    int frames_;
    bool tracksHover_;
    IControlHost* host_ = nullptr;
};
