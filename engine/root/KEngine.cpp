/*
 * Creates the devices and destroys them in a set order. A device whose Init fails stays owned, so
 * its getter returns it even after the initialiser returned false.
 */
#include "engine/root/KEngine.h"

#include "engine/network/KConnection.h"
#include "engine/root/KDirectInput.h"
#include "engine/graphics/KRenderer.h"
#include "engine/sound/KSoundDevice.h"

KEngine::KEngine() = default;

KEngine::~KEngine() {
    // The fixed order: input, sound, renderer, game connection, lobby connection.
    input_.reset();
    sound_.reset();
    renderer_.reset();
    game_.reset();
    lobby_.reset();
    (void)fourth_;
}

bool KEngine::InitRenderer(void* window, u8 windowed, int width, int height, const char* fontFace) {
    // The old renderer is destroyed before the new one is built. Assignment alone would build the
    // new one first, and both would exist for a moment.
    renderer_.reset();
    renderer_ = std::make_unique<KRenderer>();
    return renderer_->Init(window, windowed, width, height, fontFace);
}

bool KEngine::InitInput(void* instance, void* window) {
    input_.reset();
    input_ = std::make_unique<KDirectInput>();
    return input_->Init(instance, window);
}

bool KEngine::InitSound(void*) {
    sound_.reset();
    sound_ = std::make_unique<KSoundDevice>();
    return sound_->Init();
}

bool KEngine::InitNetwork() {
    game_.reset();
    lobby_.reset();
    lobby_ = std::make_unique<KConnection>();
    if (!lobby_->Init(1024)) return false;
    game_ = std::make_unique<KConnection>();
    return game_->Init(0);
}
