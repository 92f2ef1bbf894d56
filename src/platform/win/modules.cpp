// Components loaded by name and the desktop's default handler.
//
// LoadLibraryW("NAME.dll") opens the shared module NAME.so in the directory
// of the executable, or in $VK_MODULE_DIR when that is set. Only a plain file
// name is accepted (no directory part), so a name cannot reach outside that
// directory. Opening a module twice gives the same handle with a count.
//
// ShellExecuteEx starts "xdg-open FILE" with an argument vector (no shell,
// so nothing in the address can become a command), detached from us: a child
// starts the opener and ends at once, so no zombie remains and nothing waits
// for the opener.

#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <set>

#include "platform/system.h"
#include "platform/win/internal.h"

extern char** environ;

namespace hh::win {
namespace {

std::set<Module*>& Loaded() {
    static auto* loaded = new std::set<Module*>();
    return *loaded;
}

}  // namespace

std::string ModuleDirectory() {
    if (const char* dir = std::getenv("VK_MODULE_DIR"); dir && *dir) return dir;
    // The executable's folder, read once: it stays the program's folder for
    // the whole run.
    static const std::string own = [] {
        WCHAR buf[PATH_MAX];
        const DWORD n = GetModuleFileNameW(nullptr, buf, PATH_MAX);
        if (n == 0 || n >= PATH_MAX) return std::string(".");
        const std::string path = sys::Utf8Of(buf);
        const auto slash = path.rfind('/');
        return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    }();
    return own;
}

}  // namespace hh::win

namespace hh {

HMODULE LoadLibraryW(const WCHAR* name) {
    if (!name) return nullptr;
    std::string file = sys::Utf8Of(name);
    if (file.size() <= 4) return nullptr;
    std::string ext = file.substr(file.size() - 4);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string base = file.substr(0, file.size() - 4);
    if (ext != ".dll" || base.empty() || base.find('/') != std::string::npos || base == "." ||
        base == "..")
        return nullptr;
    std::string path = win::ModuleDirectory() + "/" + base + ".so";
    for (Module* m : win::Loaded()) {
        if (m->path == path) {
            ++m->refs;
            return m;
        }
    }
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) return nullptr;
    auto* m = new Module();
    m->library = lib;
    m->path = path;
    m->refs = 1;
    win::Loaded().insert(m);
    return m;
}

void* GetProcAddressW(HMODULE module, const char* name) {
    if (!module || !name || !win::Loaded().count(module)) return nullptr;
    return dlsym(module->library, name);
}

BOOL FreeLibrary(HMODULE module) {
    if (!module || !win::Loaded().count(module)) return 0;
    if (--module->refs > 0) return 1;
    win::Loaded().erase(module);
    dlclose(module->library);
    delete module;
    return 1;
}

BOOL ShellExecuteEx(ShellExecuteInfo* info) {
    if (!info || !info->file || !info->file[0]) return 0;
    std::string file = sys::Utf8Of(info->file);
    char opener[] = "xdg-open";
    char* argv[] = {opener, file.data(), nullptr};
    pid_t child = fork();
    if (child < 0) return 0;
    if (child == 0) {
        setsid();
        pid_t grandchild = 0;
        int rc = posix_spawnp(&grandchild, opener, nullptr, nullptr, argv, environ);
        _exit(rc == 0 ? 0 : 127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    info->result = nullptr;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 1 : 0;
}

}  // namespace hh
