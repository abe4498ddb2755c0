#include "race/display/KUI_Soccer.h"

#include "race/car/KCar.h"

#include <cstring>
#include <new>

K_IMPLEMENT_CLASS(KUI_Soccer, KUI, &KUI_Soccer::CreateObject);

KObject* KUI_Soccer::CreateObject() { return new (std::nothrow) KUI_Soccer(); }

void KUI_Soccer::Reset() {
    KUI::Reset();
    goalBannerFrame = 0;
    goalBannerClock = 0.0f;
    goalBannerActive = 0;
    kickOffPending = 1;
    arrowName[0] = 0;
    arrowFrame = 0;
    arrowAngle = 0.0f;
    goalPostClock = 0.0f;
    goalPostFrame = 0;
    // The goal post chosen by SetMyCar stays.
}

void KUI_Soccer::SetMyCar(KCar* car) {
    KUI::SetMyCar(car);
    if (car)
        std::strcpy(goalPostName, car->Player().team == 0 ? "minimap_goalpost_left" : "minimap_goalpost_right");
}
