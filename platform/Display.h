#pragma once
// The display: one window showing composed frames (640 x 480 unless the
// window is opened for another frame size).
//
// Contract:
//  - The SDL form opens a window of the frame size (WindowOptions; 640 x 480
//    by default) times the options' scale, or by default the largest whole
//    factor that fits the desktop's usable area (at least 1), centred on the
//    desktop, with a caption unless borderless; full screen
//    uses the desktop mode and shows the frame scaled to fit, letterboxed
//    (at a fit that is not whole, filtered; only the rows a change reaches
//    are drawn again, as at a whole factor). Both follow the screen as it
//    changes (its size, its monitors, the window manager's work area), as
//    the window system has it rather than as SDL read it at its start: full
//    screen covers the new screen, and a window takes its factor for it
//    (the options' scale, else the largest that fits) and stays where it
//    was if it still lies wholly on it, else is centred on it; mouse
//    positions map through the new layout.
//    The window is not resizable. Open also installs the display's native
//    events on the main loop (Input.h), so it is made on the main thread.
//  - The null form (PDROME_HEADLESS=1, or no display to open) shows nothing;
//    it keeps a copy of the last presented frame and, when PDROME_SHOTS names
//    a directory, SaveShot writes that frame there. It records the options,
//    the topmost switch and the window's place as the SDL form would have
//    them on its 1280 x 1024 desktop.
//  - SetFrameSize keeps the window's left and top and gives it the new frame
//    size times its scale (a window cut down to part of its picture).
//  - SetTopmost(true) places the window above all others and raises it;
//    SetTopmost(false) places it back among the normal windows, at their top.
//    Set before Open, it applies when the window opens.
//  - Present(frame) shows a composed frame (any size; normally 640 x 480, in
//    the display's format) and returns whether it was shown. The SDL form
//    draws only the rows that differ from the frame shown before (nothing for
//    an equal frame), and all of it when the window was uncovered, resized
//    or shown again. A window that is not shown (unmapped, minimised) is
//    given nothing: Present keeps the frame and returns true, and the window
//    shows the last frame whole once it is shown again. A window smaller than
//    the frame (whatever made it so) shows the part of the frame that
//    FrameLayout puts in it, its centre; nothing is written outside the
//    window's picture. After every map, expose and size change the picture
//    fits the size the window system gives the window, whatever a window
//    manager told SDL. A frame of another format than the window's (a 32-bit
//    frame on a screen of 15, 16 or 30 bits) is converted as it is shown.
//  - Mode() is what the desktop reports: bits per pixel as stored and the
//    channel masks. X11's depth 24 is four bytes a pixel and reports 32 bits;
//    its depth 15 (5-5-5) reports 16 bits with the masks 0x7C00, 0x3E0 and
//    0x1F; its depth 30 reports 32 bits with ten-bit masks (FormatForMode
//    then draws at 32 bits, and the display widens each channel).
//    ForceMode makes every later Mode() answer the given mode (tests force
//    16-bit 5-6-5 or 5-5-5, or refused depths); FormatForMode gives the
//    surface format of a mode, nullopt for the depths without one (24, <= 8,
//    and the others).
//  - ShowCursor keeps the window system's counter: +1 or -1 per call, the
//    pointer shown while the counter is >= 0; returns the new counter. The
//    SDL form's pointer over the window is the arrow, window manager or not.
//  - Frame coordinates: mouse positions are mapped from the window to the
//    frame's space (FrameLayout below; the presented frame's size, else the
//    options' frame size) before they reach Input.h.
#include "platform/Geometry.h"
#include "platform/Surface.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

struct DisplayMode {
    int bits = 32;
    u32 redMask = 0xFF0000;
    u32 greenMask = 0x00FF00;
    u32 blueMask = 0x0000FF;
    friend bool operator==(const DisplayMode&, const DisplayMode&) = default;
};

DisplayMode ModeOf(PixelFormat f);
// 32 (any masks) -> XRGB8888; 16 with masks F800/7E0/1F -> 5-6-5; other
// 16-bit masks -> 5-5-5; anything else -> nullopt.
std::optional<PixelFormat> FormatForMode(const DisplayMode& mode);

// How the window is opened.
struct WindowOptions {
    Size frame{640, 480};  // the size of the frames it shows
    int scale = 0;         // windowed: a whole factor; 0 = the largest that fits
    bool borderless = false;
    friend bool operator==(const WindowOptions&, const WindowOptions&) = default;
};

class Display {
public:
    virtual ~Display() = default;

    // Opens (or re-opens) the window in the mode given; false when it cannot.
    bool Open(std::string_view titleCp949, bool windowed) { return Open(titleCp949, windowed, WindowOptions{}); }
    virtual bool Open(std::string_view titleCp949, bool windowed, const WindowOptions& options) = 0;
    // The options of the last Open (frame updated by SetFrameSize).
    virtual WindowOptions Options() const = 0;
    // Windowed: resizes the window to the frame size times its scale, keeping
    // its left and top.
    virtual bool SetFrameSize(Size frame) = 0;
    // The window's client area on the desktop (empty while closed).
    virtual Rect WindowRect() const = 0;
    virtual bool SetTopmost(bool topmost) = 0;
    virtual bool IsTopmost() const = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // Switches between windowed and full screen; the window stays the same.
    virtual bool SetWindowed(bool windowed) = 0;
    virtual bool IsWindowed() const = 0;
    virtual void SetTitle(std::string_view titleCp949) = 0;
    virtual std::string Title() const = 0;  // CP949

    virtual bool Present(const Surface& frame) = 0;
    // What the display shows now, as pixels of its output (the SDL form reads
    // the window's picture back, scaled: from the X server when it shows the
    // window's own picture, from the renderer's back buffer drawn again
    // otherwise; the null form copies the last frame). For the picture
    // tests; false when there is nothing to read.
    virtual bool ReadBack(Surface& out) = 0;
    // The window's pixels as the window system stores them, row by row, and
    // their layout (bits as stored and masks: ten bits a channel at X's
    // depth 30, which ReadBack rounds to eight; a GL's window may be of
    // another depth than the screen's), whichever way frames reach the
    // window. For the picture tests' exact look; false where they cannot be
    // read (the null form).
    virtual bool ReadBackStored(std::vector<u32>& pixels, Size& size, DisplayMode& layout) = 0;
    // The last frame given to Present (the null display keeps it; the SDL one
    // keeps it too, for the shots), or null before the first.
    virtual const Surface* LastFrame() const = 0;

    virtual int ShowCursor(bool show) = 0;
    virtual int CursorCount() const = 0;

    virtual Size DesktopSize() const = 0;
    virtual DisplayMode Mode() const = 0;

    // True for the null form.
    virtual bool IsNull() const = 0;
};

// The display of the process: SDL unless headless or no display can be
// opened (then the null one). Created on first use.
Display& GetDisplay();
// Tests: replaces the display (nullptr returns to the default one).
void SetDisplay(Display* display);
// A fresh null display (tests install one with SetDisplay).
std::unique_ptr<Display> CreateNullDisplay();

// Forces the mode every display reports (nullopt: the real one).
void ForceMode(std::optional<DisplayMode> mode);
std::optional<DisplayMode> ForcedMode();

// With PDROME_SHOTS set: writes the last presented frame there as a 24-bit
// BMP named "<NNNN>_<tag>.bmp" (NNNN counts the shots of the process).
// Returns false when no directory is set, nothing was presented or the file
// cannot be written.
bool SaveShot(std::string_view tag);
// The same for a picture of its own (a system box), numbered with the frames.
bool SaveShotOf(const Surface& picture, std::string_view tag);

// Where the frame appears in an output of the given size: windowed, the
// largest whole multiple of 640 x 480 that fits; full screen, the largest
// aspect-kept scale (not necessarily whole), centred.
Rect FrameLayout(Size output, bool wholeFactor, Size frame = {640, 480});
// Copies rows [rowBegin, rowEnd) of a frame of the given width into an
// output of `output` pixels with the same pixel layout (bytesPerPixel 1 to
// 4), each pixel repeated factor times across and down: frame pixel (x, y)
// covers the factor x factor block at (at.x + x * factor, at.y + y * factor).
// The frame may reach past the output on any side (a window smaller than its
// frame shows the frame's centre, `at` then left of or above the output):
// only the output's own pixels are written. Returns the output rectangle
// written, empty when none of the rows falls inside.
Rect ScaleWhole(u8* out, int outPitch, Size output, Point at, const u8* frame, int framePitch, int bytesPerPixel,
                int width, int rowBegin, int rowEnd, int factor);
// The full-screen fit that is not whole: rows of a frame stretched into the
// rectangle `to` of an output of `output` pixels with the same pixel layout
// (bytesPerPixel 1 to 4). Filtered (bilinear, four bytes a pixel, each byte
// a channel; the weights and rounding of SDL's linear stretch, so that the
// picture is the one SDL's stretch of the whole frame gives) or, for other
// pixel sizes, unfiltered or a frame of one row or column, the nearest
// pixel. Writes only the output rows whose pixels read frame rows
// [rowBegin, rowEnd) (the filter reaches one frame row down from each
// output row), each across the whole of `to`, and returns that rectangle;
// empty when none, or when `to` does not lie inside the output.
Rect StretchRows(u8* out, int outPitch, Size output, const Rect& to, const u8* frame, int framePitch, Size frameSize,
                 int bytesPerPixel, int rowBegin, int rowEnd, bool filtered);
// A point of the output mapped into frame coordinates, clamped to the frame.
Point OutputToFrame(Point p, const Rect& layout, Size frame = {640, 480});
// The largest whole factor >= 1 with which the frame fits the area.
int WholeFactor(Size area, Size frame = {640, 480});

}  // namespace plat
