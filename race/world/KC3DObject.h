#pragma once
// The base of every positioned world object (cars, items, boxes, effects,
// emoticons, the camera, the ball): a position (y stays 0 in the race), three
// angles of which the y angle is the heading (forward is (sin h, cos h) in
// x-z), and a collision radius, read from "*pos", "*rot" and "*radius" before
// "*name" and "*id". Abstract: Update, Render and OnEvent are the classes'.
//
// Each object is linked to the scene it lives in (SetScene, by whoever makes
// it) and reaches the rest of the race only through that scene.
#include "engine/objects/KObject.h"

class CGameScene;

class KC3DObject : public KObject {
    K_DECLARE_CLASS(KC3DObject)

public:
    KC3DObject() = default;
    bool Create(const char* params) override;
    void Reset() override;

    void SetScene(CGameScene* scene) { scene_ = scene; }
    CGameScene* Scene() const { return scene_; }

    float position[3] = {0.0f, 0.0f, 0.0f};
    float rotation[3] = {0.0f, 0.0f, 0.0f};
    float radius = 0.0f;

protected:
    CGameScene* scene_ = nullptr;
};
