// Path helpers.
#include "core/paths.h"

#include <algorithm>

#include "platform/system.h"

namespace {

// Room for the platform's directories; a longer path is unusable, never cut
// short (that would name another directory).
constexpr hh::DWORD PATH_CAPACITY = 1024;

}  // namespace

std::unique_ptr<hh::WCHAR[]> DuplicateString(const hh::WCHAR* text) {
    if (!text) return nullptr;
    const std::size_t n = hh::WideLength(text);
    auto copy = std::make_unique<hh::WCHAR[]>(n + 1);
    std::copy(text, text + n + 1, copy.get());
    return copy;
}

std::unique_ptr<hh::WCHAR[]> DirectoryOf(const hh::WCHAR* path) {
    if (!path) return nullptr;
    const std::size_t n = hh::WideLength(path);
    // Up to and including the last separator; a path without one has no
    // directory part and gives an empty text.
    std::size_t keep = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (path[i] == hh::PATH_SEPARATOR) keep = i + 1;
    }
    auto directory = std::make_unique<hh::WCHAR[]>(keep + 1);
    std::copy(path, path + keep, directory.get());
    directory[keep] = 0;
    return directory;
}

std::u16string TempFilePath(const hh::WCHAR* name) {
    // The call fills the buffer only when the path fits; otherwise it gives
    // the size it would need.
    hh::WCHAR temp[PATH_CAPACITY];
    const hh::DWORD length = hh::GetTempPathW(PATH_CAPACITY, temp);
    if (length == 0 || length >= PATH_CAPACITY) return {};
    return std::u16string(DirectoryOf(temp).get()) + name;
}

std::u16string ProgramFilePath(const hh::WCHAR* name) {
    // A path that fills the buffer may have been cut short.
    hh::WCHAR module[PATH_CAPACITY];
    const hh::DWORD length = hh::GetModuleFileNameW(nullptr, module, PATH_CAPACITY);
    if (length == 0 || length >= PATH_CAPACITY - 1) return {};
    return std::u16string(DirectoryOf(module).get()) + name;
}

bool ProgramFolderIsInstalled() {
    const std::u16string marker = ProgramFilePath(INSTALLED_MARKER);
    if (marker.empty()) return false;
    if (hh::FileExistsW(marker.c_str())) return true;
    return !hh::IsDirectoryWritableW(DirectoryOf(marker.c_str()).get());
}

std::u16string LearnerDataFolder(bool create) {
    hh::WCHAR folder[PATH_CAPACITY];
    if (hh::GetUserDataPathW(DATA_FOLDER_NAME, create, PATH_CAPACITY, folder) == 0) return {};
    return folder;
}

std::u16string LearnerFilePath(const hh::WCHAR* name) {
    // A statistics file beside the program that can be written keeps the
    // learner's files there, even in a folder that cannot be written.
    const std::u16string beside = ProgramFilePath(u"vireskal.cfg");
    if (!beside.empty() && hh::IsFileWritableW(beside.c_str())) return ProgramFilePath(name);
    if (!ProgramFolderIsInstalled()) return ProgramFilePath(name);
    std::u16string folder = LearnerDataFolder(true);
    // A folder that cannot be made is still named: the save that fails
    // there says which folder it was.
    if (folder.empty()) folder = LearnerDataFolder(false);
    return folder.empty() ? std::u16string() : folder + name;
}

std::u16string ContainerFilePath() {
    const std::u16string beside = ProgramFilePath(u"container.bin");
    if (beside.empty() || !ProgramFolderIsInstalled()) return beside;
    const std::u16string folder = LearnerDataFolder(false);
    if (!folder.empty()) {
        const std::u16string own = folder + u"container.bin";
        if (hh::FileExistsW(own.c_str())) return own;
    }
    return beside;
}
