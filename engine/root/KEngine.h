#pragma once
// The root of the engine's devices: it creates, owns and hands out the
// renderer, the sound device, the keyboard and mouse device and the lobby and
// game connections. The client manager calls the initialisers in a fixed
// order at start-up (renderer, input, sound, network); each replaces any
// device of its kind and returns whether the new one came up.
#include "platform/Types.h"

#include <memory>

class KRenderer;
class KSoundDevice;
class KDirectInput;
class KConnection;

class KEngine {
public:
    KEngine();
    virtual ~KEngine();
    KEngine(const KEngine&) = delete;
    KEngine& operator=(const KEngine&) = delete;

    bool Init() { return true; }
    bool InitRenderer(void* window, u8 windowed, int width, int height, const char* fontFace);
    bool InitInput(void* instance, void* window);
    bool InitSound(void* window);
    // The lobby connection (receive buffer 1024), then the game connection (0);
    // a lobby failure ends here without a game connection.
    bool InitNetwork();

    KRenderer* GetRenderer() const { return renderer_.get(); }
    KSoundDevice* GetSoundDevice() const { return sound_.get(); }
    KDirectInput* GetInputDevice() const { return input_.get(); }
    KConnection* GetLobbyConnection() const { return lobby_.get(); }
    KConnection* GetGameConnection() const { return game_.get(); }

private:
    std::unique_ptr<KRenderer> renderer_;
    std::unique_ptr<KSoundDevice> sound_;
    std::unique_ptr<KDirectInput> input_;
    void* fourth_ = nullptr;  // a device slot the engine never fills
    std::unique_ptr<KConnection> lobby_;
    std::unique_ptr<KConnection> game_;
};
