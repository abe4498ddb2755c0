/*
 * Chooses the launcher's view: the null one when the environment is headless, otherwise the
 * on-screen window.
 */
#include "launcher/CLauncherApp.h"
#include "launcher/CNullLauncherView.h"
#include "launcher/CScreenLauncherView.h"
#include "platform/Env.h"

std::unique_ptr<ILauncherView> CreateLauncherView() {
    if (plat::env::Headless()) return std::make_unique<CNullLauncherView>();
    return std::make_unique<CScreenLauncherView>();
}
