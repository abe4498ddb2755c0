#pragma once
// What the launcher window's logic asks of its on-screen form. Every call
// comes on the window thread; the download thread reaches it only through
// posts (CLauncherDlg marshals them).
#include "platform/Geometry.h"

#include <string>

class CLauncherDlg;

// Where the window's painting draws: the background and the progress block,
// both bitmaps of the launcher's own art.
class ILauncherCanvas {
public:
    virtual ~ILauncherCanvas() = default;
    // Copies the rectangle r of the background to the same place.
    virtual void BlitBackground(const plat::Rect& r) = 0;
    // Copies the whole progress block to (x, y).
    virtual void BlitBlock(int x, int y) = 0;
};

class ILauncherView {
public:
    virtual ~ILauncherView() = default;
    // Opens the window (borderless, centred) of the given client size; the
    // dialog paints it through OnPaint.
    virtual bool Open(CLauncherDlg& dlg, int width, int height) = 0;
    // Marks a rectangle for repainting without erasing it.
    virtual void Invalidate(const plat::Rect& r) = 0;
    // Same left, top and width, new height.
    virtual void SetHeight(int height) = 0;
    // Shows the window above all others (true) or back at the top of the
    // normal windows (false).
    virtual void PlaceTopmost(bool topmost) = 0;
    // Shows the news page at the news rectangle.
    virtual void Navigate(const std::string& url) = 0;
    // Takes the window off the screen.
    virtual void Destroy() = 0;
    // Runs the native events (input, paints) pending now.
    virtual void Pump() {}
};
