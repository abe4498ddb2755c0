/*
 * Extends a reported item hit for soccer: when the car hit carries the ball, a knock stamped with
 * the current frame number follows.
 */
#include "race/items/KItem_Soccer.h"

#include "client/manager/CClientManager.h"
#include "race/car/KCar_Soccer.h"
#include "race/scene/CGameScene.h"

#include <new>

K_IMPLEMENT_CLASS(KItem_Soccer, KItem, &KItem_Soccer::CreateObject);

KObject* KItem_Soccer::CreateObject() { return new (std::nothrow) KItem_Soccer(); }

void KItem_Soccer::OnHitReported(u8 id) {
    KCar* car = FindCar(id);
    if (!KCar_Soccer::Carries(car)) return;
    scene_->SendBallKnock(car, car->radius + 36.0f, scene_->Manager().frameNumber);
}
