#pragma once
// The local player's keyboard as race actions: the own car's four driving
// bits (written into the current frame at once, InputChange on a change),
// item use with its cool-down and homing target, the soccer shot, emoticons,
// TAB (emoticon panel) and SPACE (rear view), and spectating keys. Polled
// once per fixed step before the state's update, in every client state.
// A key is down when its state is not 0 (a key released at this poll still
// counts), pressed when its state is 1. Without a device every key is up.
//
// The poll comes before the step's network poll and history advance, so a
// key acts on what the steps before it applied. The soccer shot needs the
// hold on the ball at the read that sees C pressed: a tap that comes while
// the take's relay is on its way, or with it, meets a free ball, and one
// after the ball shows on the car shoots, the shot a player sees. A press
// is not kept for a state that comes later: one read, one action.
#include "client/services/RaceServices.h"
#include "platform/Types.h"

class KDirectInput;
class KCar;
class CGameScene;
class CClientManager;

class CInputDevice final : public IInputController {
public:
    enum Key : u8 {
        kUp = 0xC8, kZ = 0x2C, kDown = 0xD0, kX = 0x2D, kRight = 0xCD, kLeft = 0xCB,
        kA = 0x1E, kS = 0x1F, kD = 0x20, kF = 0x21, kC = 0x2E, k1 = 0x02, k0 = 0x0B,
        kTab = 0x0F, kSpace = 0x39, kLeftControl = 0x1D,
    };

    CInputDevice(CClientManager& manager, CGameScene* scene) : manager_(manager), scene_(scene) {}

    bool Init(KDirectInput* device) override {
        device_ = device;
        return true;
    }
    void Poll(u32 stepMs) override;
    void Reset() override {}
    u8 GetKeyState(u8 key) const;
    void UseItem(u8 bits, u8 a, u8 s, u8 d, u8 f);

    void SetOwnCar(KCar* car) { ownCar_ = car; }
    KCar* OwnCar() const { return ownCar_; }
    u8 LastBits() const { return lastBits_; }
    float ItemClock() const { return itemClock_; }
    // A test's keyboard: the four states of each key (the device's when null).
    void SetKeySource(const u8* states) { keys_ = states; }

private:
    void Observe();
    void PostRefusal(const char* key);

    CClientManager& manager_;
    CGameScene* scene_;
    s32 watchIndex_ = 0;
    float itemClock_ = 2.0f;
    float emoticonClock_ = 3.0f;
    float shootClock_ = 2.0f;
    u8 lastBits_ = 0;
    KCar* ownCar_ = nullptr;
    KDirectInput* device_ = nullptr;
    const u8* keys_ = nullptr;
};
