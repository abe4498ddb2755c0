#include "launcher/CLauncherApp.h"
#include "launcher/CNullLauncherView.h"
#include "platform/Env.h"

std::unique_ptr<ILauncherView> CreateLauncherView() {
    return std::make_unique<CNullLauncherView>();
}
