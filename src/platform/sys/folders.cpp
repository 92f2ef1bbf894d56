// The learner's data folder and the questions a program asks about a folder
// before it writes there.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/sys/text.h"
#include "platform/system.h"

namespace hh {
namespace {

// Makes every missing directory of path (which ends in "/"), each with mode
// 0700 as the base directory rules ask for folders a program creates.
bool MakeDirectories(const std::string& path) {
    for (std::size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
        const std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

DWORD GetUserDataPathW(const WCHAR* folderName, BOOL create, DWORD capacity, WCHAR* buffer) {
    if (!folderName || *folderName == 0 || !buffer || capacity == 0) return 0;
    buffer[0] = 0;
    const std::string name = sys::Utf8Of(folderName);
    if (name.find('/') != std::string::npos || name == "." || name == "..") return 0;
    // $XDG_DATA_HOME counts only as an absolute path; otherwise the default
    // below the home folder.
    std::string base;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/') {
        base = data;
    } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
        base = std::string(home) + "/.local/share";
    } else {
        return 0;
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    const std::string path = base + "/" + name + "/";
    const std::u16string wide = sys::WideOfUtf8(path);
    if (wide.size() + 1 > capacity) return 0;
    if (create && !MakeDirectories(path)) return 0;
    wide.copy(buffer, wide.size());
    buffer[wide.size()] = 0;
    return static_cast<DWORD>(wide.size());
}

BOOL IsDirectoryWritableW(const WCHAR* path) {
    if (!path || *path == 0) return 0;
    const std::string utf8 = sys::Utf8Of(path);
    struct stat st {};
    if (stat(utf8.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 0;
    return access(utf8.c_str(), W_OK | X_OK) == 0 ? 1 : 0;
}

BOOL FileExistsW(const WCHAR* path) {
    if (!path || *path == 0) return 0;
    struct stat st {};
    return stat(sys::Utf8Of(path).c_str(), &st) == 0 && S_ISREG(st.st_mode) ? 1 : 0;
}

BOOL IsFileWritableW(const WCHAR* path) {
    if (!path || *path == 0) return 0;
    const std::string utf8 = sys::Utf8Of(path);
    struct stat st {};
    if (stat(utf8.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    return access(utf8.c_str(), W_OK) == 0 ? 1 : 0;
}

}  // namespace hh
