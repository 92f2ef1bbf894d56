// The executable's path, the private temporary directory, and files opened
// by UTF-16 paths.
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>

#include "platform/runtime.h"
#include "platform/sys/text.h"
#include "platform/sys/whole_file.h"
#include "platform/system.h"

namespace hh {
namespace {

using sys::Utf8Of;
using sys::WideOfUtf8;

// Copies text with its terminating zero when it fits. Returns the length
// without the zero, or the size needed with the zero when it does not fit.
DWORD CopyOut(const std::u16string& text, WCHAR* buffer, DWORD capacity) {
    if (!buffer || capacity <= text.size()) return static_cast<DWORD>(text.size() + 1);
    text.copy(buffer, text.size());
    buffer[text.size()] = 0;
    return static_cast<DWORD>(text.size());
}

// The private temporary directory: made on first use, removed with its
// content when the process that made it exits (a forked child leaves it).
struct TempDirectory {
    std::once_flag once;
    std::string path;  // with its final "/"; empty when it could not be made
    pid_t owner = 0;
};

TempDirectory& Temp() {
    static TempDirectory* temp = new TempDirectory;  // lives to the very end
    return *temp;
}

int RemoveOne(const char* path, const struct stat*, int, struct FTW*) {
    std::remove(path);
    return 0;
}

void RemoveTempDirectory() {
    TempDirectory& temp = Temp();
    if (temp.path.empty() || temp.owner != getpid()) return;
    nftw(temp.path.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
}

}  // namespace

bool ReleaseAtEnd() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

void EndProcess(int status) {
    if (ReleaseAtEnd()) std::exit(status);
    std::fflush(nullptr);
    RemoveTempDirectory();
    _exit(status);
}

namespace {

constexpr char kTempPrefix[] = "vireskalen-";
constexpr char kLockName[] = ".lock";
// A folder without a lock file is being made right now, or was left by a
// program that took no lock; such a folder is removed only once it is old.
constexpr std::time_t kUnlockedGraceSeconds = 24 * 3600;

// Holds an exclusive lock on "DIR/.lock" for the life of the process, so
// that other runs can tell a live run's folder from a dead one's. The lock
// file appears under its name only once it is locked.
void LockTempDirectory(const std::string& dir) {
    const std::string fresh = dir + kLockName + ".new";
    const int fd = open(fresh.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 ||
        rename(fresh.c_str(), (dir + kLockName).c_str()) != 0) {
        close(fd);
        unlink(fresh.c_str());
        return;
    }
    // Never closed: the lock ends with the process.
}

// Whether the folder (with its final "/") belongs to no live run: its lock
// file can be locked, or it has none and is older than the grace period.
bool Abandoned(const std::string& dir, const struct stat& st) {
    const int fd = open((dir + kLockName).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return errno == ENOENT && std::time(nullptr) - st.st_mtime > kUnlockedGraceSeconds;
    const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return free;
}

// Removes this user's private folders in base that no live run holds.
void RemoveAbandonedDirectories(const std::string& base, const std::string& own) {
    DIR* listing = opendir(base.c_str());
    if (!listing) return;
    const uid_t user = getuid();
    while (const struct dirent* item = readdir(listing)) {
        const std::string name = item->d_name;
        if (name.compare(0, sizeof kTempPrefix - 1, kTempPrefix) != 0) continue;
        const std::string dir = base + name + "/";
        if (dir == own) continue;
        struct stat st {};
        if (lstat((base + name).c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != user ||
            (st.st_mode & 077) != 0) {
            continue;
        }
        if (Abandoned(dir, st)) nftw(dir.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
    }
    closedir(listing);
}

void MakeTempDirectory() {
    TempDirectory& temp = Temp();
    std::string base;
    if (const char* env = std::getenv("TMPDIR"); env && *env) base = env;
    else base = "/tmp";
    if (base.back() != '/') base.push_back('/');
    std::string pattern = base + kTempPrefix + "XXXXXX";
    if (!mkdtemp(pattern.data())) {
        if (base == "/tmp/") return;
        base = "/tmp/";
        pattern = base + kTempPrefix + "XXXXXX";
        if (!mkdtemp(pattern.data())) return;
    }
    chmod(pattern.c_str(), 0700);
    temp.path = pattern + "/";
    temp.owner = getpid();
    LockTempDirectory(temp.path);
    std::atexit(RemoveTempDirectory);
    RemoveAbandonedDirectories(base, temp.path);
}

}  // namespace

namespace {

// The executable's path, read once: the folder the program started from
// stays its folder for the whole run (start-up asks for it several times).
// Empty when it cannot be read.
const std::u16string& ExecutablePath() {
    static const std::u16string path = [] {
        char buffer[PATH_MAX + 1];
        const ssize_t n = readlink("/proc/self/exe", buffer, PATH_MAX);
        if (n <= 0) return std::u16string();
        buffer[n] = '\0';
        return WideOfUtf8(buffer);
    }();
    return path;
}

}  // namespace

DWORD GetModuleFileNameW(HMODULE, WCHAR* buffer, DWORD capacity) {
    // The program is one executable; every module handle it holds names it.
    if (!buffer || capacity == 0) return 0;
    const std::u16string& wide = ExecutablePath();
    if (wide.empty()) {
        buffer[0] = 0;
        return 0;
    }
    if (wide.size() + 1 > capacity) {
        // Truncated, still terminated, as a fixed buffer of the caller allows.
        wide.copy(buffer, capacity - 1);
        buffer[capacity - 1] = 0;
        return capacity;
    }
    wide.copy(buffer, wide.size());
    buffer[wide.size()] = 0;
    return static_cast<DWORD>(wide.size());
}

DWORD GetTempPathW(DWORD capacity, WCHAR* buffer) {
    TempDirectory& temp = Temp();
    std::call_once(temp.once, MakeTempDirectory);
    if (temp.path.empty()) return 0;
    return CopyOut(WideOfUtf8(temp.path), buffer, capacity);
}

BOOL DeleteFileW(const WCHAR* path) {
    if (!path) return 0;
    return unlink(Utf8Of(path).c_str()) == 0 ? 1 : 0;
}

std::FILE* OpenFileW(const WCHAR* path, const char* mode) {
    if (!path || !mode) return nullptr;
    const std::string utf8 = Utf8Of(path);
    if (utf8.empty()) return nullptr;
    return std::fopen(utf8.c_str(), mode);
}

namespace {

// Opens a regular file without blocking on a FIFO's other end, then makes
// the descriptor an ordinary blocking one.
int OpenRegular(const std::string& utf8, int flags) {
    // A file it makes gets what the umask allows of 0666, as fopen's would.
    const int fd = open(utf8.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    // F_SETFL changes only the status flags (here O_APPEND, which stays as
    // opened, and O_NONBLOCK): no need to read them first.
    fcntl(fd, F_SETFL, flags & O_APPEND);
    return fd;
}

}  // namespace

std::FILE* OpenRegularFileW(const WCHAR* path, const char* mode) {
    if (!path || !mode) return nullptr;
    const std::string utf8 = Utf8Of(path);
    if (utf8.empty()) return nullptr;
    const bool plus = std::string(mode).find('+') != std::string::npos;
    int flags = 0;
    switch (mode[0]) {
        case 'r':
            flags = plus ? O_RDWR : O_RDONLY;
            break;
        case 'w':
            flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
            break;
        case 'a':
            flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
            break;
        default:
            errno = EINVAL;
            return nullptr;
    }
    const int fd = OpenRegular(utf8, flags);
    if (fd < 0) return nullptr;
    std::FILE* stream = fdopen(fd, mode);
    if (!stream) close(fd);
    return stream;
}

int OpenFileInPlaceW(const WCHAR* path) {
    if (!path) return -1;
    const std::string utf8 = Utf8Of(path);
    if (utf8.empty()) return -1;
    return OpenRegular(utf8, O_RDWR);
}

long long ReadFileAt(int file, void* data, std::size_t size, long long offset) {
    auto* bytes = static_cast<char*>(data);
    long long total = 0;
    while (size > 0) {
        const ssize_t n = pread(file, bytes, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        bytes += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
        total += n;
    }
    return total;
}

int LockFile(int file) {
    while (flock(file, LOCK_EX) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

void UnlockFile(int file) {
    if (file >= 0) flock(file, LOCK_UN);
}

int OpenFolderW(const WCHAR* path) {
    if (!path) return -1;
    const std::string utf8 = Utf8Of(path);
    if (utf8.empty()) return -1;
    return open(utf8.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

BOOL IsFileAtPathW(int file, const WCHAR* path) {
    if (file < 0 || !path) return 0;
    struct stat held {}, named {};
    if (fstat(file, &held) != 0 || held.st_nlink == 0) return 0;
    if (stat(Utf8Of(path).c_str(), &named) != 0) return 0;
    return held.st_dev == named.st_dev && held.st_ino == named.st_ino ? 1 : 0;
}

long long OpenFileSize(int file) {
    struct stat st {};
    return fstat(file, &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

namespace {
BOOL IdentityOf(const struct stat& st, FileIdentity* out) {
    out->device = static_cast<unsigned long long>(st.st_dev);
    out->inode = static_cast<unsigned long long>(st.st_ino);
    out->size = static_cast<long long>(st.st_size);
    return 1;
}
}  // namespace

BOOL OpenFileIdentity(int file, FileIdentity* out) {
    struct stat st {};
    if (file < 0 || !out || fstat(file, &st) != 0) return 0;
    return IdentityOf(st, out);
}

BOOL FileIdentityW(const WCHAR* path, FileIdentity* out) {
    struct stat st {};
    if (!path || !out || stat(Utf8Of(path).c_str(), &st) != 0) return 0;
    return IdentityOf(st, out);
}

BOOL WriteNewFileW(const WCHAR* path, const void* data, std::size_t size) {
    if (!path) {
        errno = EINVAL;
        return 0;
    }
    const std::string target = Utf8Of(path);
    if (target.empty()) {
        errno = EINVAL;
        return 0;
    }
    const int error = sys::WriteWholeFile(target, data, size, true);
    if (error != 0) {
        errno = error;
        return 0;
    }
    return 1;
}

namespace sys {

int WriteWholeFile(const std::string& path, const void* data, std::size_t size, bool toDisk) {
    std::string fresh = path + ".XXXXXX";
    const int fd = mkostemp(fresh.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    // As a file made by fopen would be: what the umask allows of 0666.
    const mode_t mask = umask(0);
    umask(mask);
    int error = fchmod(fd, 0666 & ~mask) == 0 ? 0 : errno;
    if (error == 0) error = WriteFileAt(fd, data, size, 0);
    if (error == 0 && toDisk && fdatasync(fd) != 0) error = errno;
    if (close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && rename(fresh.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) unlink(fresh.c_str());
    return error;
}

}  // namespace sys

int WriteFileAt(int file, const void* data, std::size_t size, long long offset) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = pwrite(file, bytes, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        bytes += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
    return 0;
}

int FlushFileData(int file) { return fdatasync(file) == 0 ? 0 : errno; }

void CloseFile(int file) {
    if (file >= 0) close(file);
}

long long FileSizeW(const WCHAR* path) {
    if (!path) return -1;
    struct stat st {};
    if (stat(Utf8Of(path).c_str(), &st) != 0) return -1;
    return static_cast<long long>(st.st_size);
}

BOOL TruncateStream(std::FILE* stream, long long length) {
    if (!stream || std::fflush(stream) != 0) return 0;
    return ftruncate(fileno(stream), static_cast<off_t>(length)) == 0 ? 1 : 0;
}

BOOL ReplaceFileW(const WCHAR* from, const WCHAR* to) {
    if (!from || !to) return 0;
    return std::rename(Utf8Of(from).c_str(), Utf8Of(to).c_str()) == 0 ? 1 : 0;
}

WCHAR* ReadLineW(WCHAR* buffer, int capacity, std::FILE* stream) {
    if (!buffer || capacity <= 0 || !stream) return nullptr;
    int used = 0;
    // The stream is locked once for the line rather than once a character.
    flockfile(stream);
    while (used < capacity - 1) {
        const int c = getc_unlocked(stream);
        if (c == EOF) break;
        buffer[used++] = static_cast<WCHAR>(static_cast<unsigned char>(c));
        if (c == '\n') break;
    }
    funlockfile(stream);
    buffer[used] = 0;
    if (used == 0 && capacity > 1) return nullptr;
    return buffer;
}

}  // namespace hh
