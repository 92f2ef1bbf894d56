#include "core/app_core.h"
#include "exercise/engine.h"
#include "platform/window.h"
#include "ui/screen_host.h"

hh::HWND MainWindowOf(const AppCore& app) {
    if (!app.screenHost || !app.screenHost->windowRef) return nullptr;
    return app.screenHost->windowRef->window;
}

void InvalidateMainWindow(const AppCore& app) {
    hh::InvalidateRect(MainWindowOf(app), nullptr, true);
}
