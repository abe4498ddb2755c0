#pragma once
// Where the client's data lives: the data root (the executable's directory,
// "\data\local\austr") and its sub-directories. Paths are built with
// backslashes, as the data names were written; the platform's resolver maps
// them to real, case-insensitively matched paths when a file is opened.
//
// Every getter builds its path in one shared buffer and returns it: the text
// is good until the next getter or loader call, so callers copy or format it
// at once.
//
// The factories for sprite archives (LoadSprite, LoadEmoticonSprite), track
// maps (LoadMap) and the viewport (CreateViewport) belong to this class. They
// use the renderer and window stored by Init; what they create belongs to the
// caller.
#include "platform/Types.h"

class KMap;
class KRenderer;
class KSprite;
class KViewport;

class KResourceManager {
public:
    static constexpr int kPathBytes = 1024;

    KResourceManager();
    virtual ~KResourceManager() = default;

    // window: the main window's handle, handed on to every viewport.
    bool Init(void* window, KRenderer* renderer);
    // root = dir + "\local\austr"; a directory too long for the root is cut.
    void SetBaseDir(const char* dir);

    const char* GetSpriteDir();
    const char* GetMapDir();
    const char* GetSoundDir();
    const char* GetBgmDir();
    const char* GetTitleDir();
    const char* GetInfoDir();

    // A sprite archive from the sprite directory (LoadEmoticonSprite: its
    // "emot" sub-directory), or null when it cannot be loaded (the archive
    // reader has said why; quietly: in the debugger output instead of a box;
    // boxShown, when given, is set when the reader showed a box).
    // dropPixels 1 keeps only the frames' surfaces.
    KSprite* LoadSprite(const char* name, u8 dropPixels);
    KSprite* LoadEmoticonSprite(const char* name, u8 dropPixels, bool quiet, bool* boxShown = nullptr);
    // A track map: map directory + "\" + name when inMapDir is non-zero,
    // else name as a complete path; null when it cannot be loaded (the map
    // reader has said why).
    KMap* LoadMap(const char* name, u8 inMapDir);
    // The race view, set up with the renderer, this manager, the window and
    // a field of view of pi / 2. The caller owns it.
    KViewport* CreateViewport();

    const char* Root() const { return root_; }
    void* Window() const { return window_; }
    KRenderer* Renderer() const { return renderer_; }

    // Formats into the shared path buffer (cut to fit) and returns it; the
    // loaders of the resource families use it for their file paths.
    const char* FormatPath(const char* format, const char* a, const char* b = nullptr);

private:
    void* window_ = nullptr;
    KRenderer* renderer_ = nullptr;
    char root_[kPathBytes];
    char path_[kPathBytes];
};
