#include "platform/backend/desktop/x11_errors.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <dlfcn.h>

namespace hh::backend {
namespace {

using ErrorHandler = int (*)(Display*, XErrorEvent*);
ErrorHandler previousHandler = nullptr;

int DropLateWakeUps(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
    return previousHandler != nullptr ? previousHandler(display, error) : 0;
}

}  // namespace

void IgnoreLateWakeUpErrors() {
    static bool installed = false;
    if (installed) return;
    // The library SDL loaded, if any; the module itself links no X11.
    void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (x11 == nullptr) return;
    using SetHandler = ErrorHandler (*)(ErrorHandler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(x11, "XSetErrorHandler"))) {
        previousHandler = set(&DropLateWakeUps);
        installed = true;
    }
    dlclose(x11);  // drops only the reference taken here
}

}  // namespace hh::backend
