// Opening the desktop backend module. It stays loaded until the process
// ends: its backend may be destroyed late, and SDL keeps process-wide state.

#include <dlfcn.h>

#include <cstdio>

#include "platform/backend/backend.h"

namespace hh::backend {

std::unique_ptr<Backend> LoadDesktop(const std::string& directory, InputSink* sink, int width,
                                     int height, int scale) {
    std::string path = directory + "/desktop.so";
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr,
                     "cannot load the desktop window module: %s (use --headless without it)\n",
                     dlerror());
        return nullptr;
    }
    auto entry = reinterpret_cast<DesktopEntryFn>(dlsym(lib, DESKTOP_ENTRY));
    if (!entry) {
        std::fprintf(stderr, "%s has no entry point %s\n", path.c_str(), DESKTOP_ENTRY);
        return nullptr;
    }
    return std::unique_ptr<Backend>(entry(BACKEND_ABI, sink, width, height, scale));
}

}  // namespace hh::backend
