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
// maps (LoadMap) and the viewport (CreateViewport) belong to this class; they
// are added together with KSprite, KMap and KViewport and use the renderer
// and window stored by Init.
class KRenderer;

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
