#pragma once
// The client's 640 x 480 display and everything that draws into a frame
// before it is shown. Every drawing operation writes into one render target
// in the display's pixel format (32-bit, or 16-bit 5-6-5 / 5-5-5); Present
// hands it to the platform display. Sprite frames, backdrops and the minimap
// are surfaces made by CreateSurface in the same format, keyed on black.
//
// The 8-bit ground image (640 x 258, bottom row first) and the 2048 x 2048
// ground texture belong to the renderer; the track map fills the texture and
// the ground colour table, the ground fill renders into the image, and
// BlitGround copies it below the horizon (screen rows 222 to 479).
//
// Main thread only (but for the parts of the ground's transfer that the
// shared ground pass moves on its second thread).
#include "platform/Surface.h"
#include "platform/Text.h"
#include "platform/TextPicture.h"
#include "platform/WrappedLayers8.h"
#include "platform/Types.h"

#include <memory>
#include <string>
#include <vector>

class KRenderer {
public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;
    static constexpr int kHorizon = 222;
    static constexpr int kGroundWidth = 640;
    static constexpr int kGroundHeight = 258;
    static constexpr int kGroundTextureSize = 2048;
    // The GDI "invalid colour": a surface made with it has no colour key.
    static constexpr u32 kNoColorKey = 0xFFFFFFFFu;

    // Shift and loss of one colour channel (the ground fill packs colours with them).
    struct Channel {
        int shift;
        int loss;
    };

    // The four fonts, by the sizes the client's text drawing asks for.
    enum FontIndex { kFont11 = 0, kFont12 = 1, kFont14 = 2, kFont14Bold = 3 };

    KRenderer();
    virtual ~KRenderer();
    KRenderer(const KRenderer&) = delete;
    KRenderer& operator=(const KRenderer&) = delete;

    // window: the main window's handle (kept, not used by the platform display).
    // faceCp949: the font face, the text of "PD_FONT". A desktop depth
    // without one of the three formats (24 bits a pixel as stored, 8 or
    // fewer, any other), or a display that will not open, fails with its box
    // (ShowFailureBox: on standard error too), which ends the start-up.
    bool Init(void* window, u8 windowed, int width, int height, const char* faceCp949);
    // Whether the display's mode has a pixel format the frame can be drawn
    // in; if not, shows the refusal's box (on standard error too). Asked
    // before any window opens, and again by Init.
    static bool ModeServed();
    bool SetWindowed(u8 windowed);

    // An off-screen surface in the display's format, keyed on the colour
    // (0x00RRGGBB; kNoColorKey: no key). Null for a size of 0 or too large.
    std::unique_ptr<plat::Surface> CreateSurface(int width, int height, u8 systemMemory, u32 colourKey);
    // An 8-bit image (rows of width rounded up to 4 bytes, top row first)
    // drawn into the surface through a palette of 256 red, green, blue triples.
    bool UploadImage(plat::Surface* surface, const u8* pixels, const u8* palette768, int width, int height);

    // rect: left, top, right, bottom.
    bool Blt(const plat::Surface* surface, const int src[4], const int dst[4], u8 mirror);
    bool BltFast(const plat::Surface* surface, int width, int height, int x, int y, u8 colourKeyed);
    void FillRect(const int rect[4], u32 colour);
    // 8-bit layers over one another (plat::WrappedLayers8), drawn as keyed
    // blits of surfaces made from them by UploadImage would draw them; false
    // (nothing drawn) where it cannot, and the caller blits the surfaces.
    bool DrawLayers(int x, int y, int width, int height, const plat::WrappedLayer8* layers, int count,
                    const plat::Palette256& palette, u32 keyColour);
    void DrawLine(int x1, int y1, int x2, int y2, u32 colour);

    void BlitGround();
    // BlitGround in parts: the ground image's rows [rowBegin, rowEnd) (bottom
    // row first, as it is stored). After PrepareGroundTransfer, parts of
    // disjoint rows may be moved on two threads at once, until the ground
    // colours change.
    void PrepareGroundTransfer();
    void BlitGroundRows(int rowBegin, int rowEnd);
    void ClearGround();

    bool Present();
    // Writes the frame the display shows (the last one presented, by this
    // renderer or by the window layer) as a 24-bit BMP; false when it cannot
    // be written.
    bool SaveScreenshot(const char* path);

    // Text on the render target in the font of size 11, 12 or 14 (other sizes
    // keep the font of the last call, first the 12-pixel one), transparent.
    // style 0: in the colour at (x, y); 1: black at the eight positions around
    // it, then the colour; 2: black one pixel right and down, then the colour;
    // 3: black above, below, left and right of it, then the colour.
    // A text drawn again (same font, style, colour and bytes) is drawn from
    // the picture its first drawing recorded (plat::TextPicture), which
    // writes the same pixels as drawing it pass by pass; the last
    // kTextPictures texts keep theirs.
    void DrawText(int x, int y, const char* textCp949, u32 colour, int fontSize, int style);
    static constexpr int kTextPictures = 48;
    enum TextStyle : int { kTextPlain = 0, kTextOutline8 = 1, kTextShadow = 2, kTextOutline4 = 3 };
    // Off: every text drawn pass by pass, as the pictures' reference.
    void UseTextPictures(bool on);

    // ---- state other parts read ----
    plat::Surface& RenderTarget() { return renderTarget_; }
    const plat::Surface& RenderTarget() const { return renderTarget_; }
    plat::PixelFormat Format() const { return format_; }
    int DisplayDepth() const { return depth_; }
    u8 Is565() const { return is565_; }
    u8 IsWindowed() const { return windowed_; }
    u32 ColorKeyValue() const { return colorKeyValue_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    int Stride() const { return stride_; }
    void* Window() const { return window_; }
    const plat::FontPtr& Font(int index) const { return fonts_[index]; }
    // Red, green, blue.
    const Channel* ChannelTable() const { return channels_; }

    u8* GroundImage() { return ground_.data(); }
    // 256 entries of blue, green, red, reserved: the track palette.
    u8* GroundColorTable() { return groundColors_; }
    u8* GroundTexture() { return groundTexture_.data(); }

private:
    void Release();
    // The picture of a text in the current font, recorded when not kept.
    const plat::TextPicture* TextPictureOf(const char* text, u32 colour, int style);

    void* window_ = nullptr;
    int depth_ = 16;
    u8 is565_ = 1;
    u8 windowed_ = 1;
    u32 colorKeyValue_ = 0;
    int width_ = 0;
    int height_ = 0;
    int stride_ = 0;
    bool ready_ = false;
    plat::PixelFormat format_ = plat::PixelFormat::Xrgb8888;
    plat::Surface renderTarget_;
    Channel channels_[3];
    plat::FontPtr fonts_[4];
    plat::FontPtr textFont_;
    struct KeptText {
        const plat::Font* font = nullptr;
        int style = 0;
        u32 colour = 0;
        std::string text;
        u64 used = 0;
        plat::TextPicture picture;
    };
    std::vector<KeptText> texts_;
    u64 textClock_ = 0;
    bool textPictures_ = true;
    std::string title_;
    u8 groundColors_[1024];
    plat::Transfer8Cache groundTransfer_;
    plat::WrappedLayers8 layers_;
    std::vector<u8> ground_;
    std::vector<u8> groundTexture_;
};
