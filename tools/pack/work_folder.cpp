#include "work_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr char LOCK_NAME[] = ".lock";
// A folder without its lock file is being made right now or was left by a
// run that died before taking it; it is removed only once it is this old.
constexpr std::time_t UNLOCKED_GRACE_SECONDS = 24 * 3600;

sigset_t InterruptingSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

// Removes the folder; files that another thread creates meanwhile are
// taken on the next round (nothing in the folder recreates the folder).
void RemoveFolder(const fs::path& path) {
    for (int round = 0; round < 100; ++round) {
        std::error_code ec;
        fs::remove_all(path, ec);
        if (!fs::exists(fs::symlink_status(path, ec))) return;
    }
}

// Takes an exclusive lock on DIR/.lock for as long as the descriptor is
// open. The lock file gets its name only once it is locked, so that a
// folder with a free lock is always a dead run's.
int LockFolder(const fs::path& dir) {
    const std::string fresh = (dir / LOCK_NAME).string() + ".new";
    const int fd = open(fresh.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 ||
        rename(fresh.c_str(), (dir / LOCK_NAME).c_str()) != 0) {
        close(fd);
        unlink(fresh.c_str());
        return -1;
    }
    return fd;
}

// Whether a work folder belongs to no live run: its lock can be taken, or
// it has none and is old.
bool Abandoned(const fs::path& dir, const struct stat& st) {
    const int fd = open((dir / LOCK_NAME).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return errno == ENOENT && std::time(nullptr) - st.st_mtime > UNLOCKED_GRACE_SECONDS;
    const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return free;
}

// Removes this user's private work folders in base that no live run holds.
void RemoveAbandoned(const fs::path& base) {
    DIR* listing = opendir(base.c_str());
    if (!listing) return;
    const uid_t user = getuid();
    while (const dirent* item = readdir(listing)) {
        const std::string name = item->d_name;
        if (name.compare(0, sizeof WORK_FOLDER_PREFIX - 1, WORK_FOLDER_PREFIX) != 0) continue;
        const fs::path dir = base / name;
        struct stat st {};
        if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != user ||
            (st.st_mode & 077) != 0)
            continue;
        if (Abandoned(dir, st)) RemoveFolder(dir);
    }
    closedir(listing);
}

}  // namespace

bool WorkFolder::Make(std::string* error) {
    const char* env = std::getenv("TMPDIR");
    const fs::path base = env && *env ? env : "/tmp";
    // Every thread started from here on (the download's, the importer's)
    // inherits the blocked signals, so they reach only the watcher.
    const sigset_t set = InterruptingSignals();
    masked_ = pthread_sigmask(SIG_BLOCK, &set, nullptr) == 0;
    RemoveAbandoned(base);
    std::string pattern = (base / WORK_FOLDER_PREFIX).string() + "XXXXXX";
    if (!mkdtemp(pattern.data())) {
        *error = "cannot make a working folder in " + base.string();
        return false;
    }
    path_ = pattern;
    lock_ = LockFolder(path_);
    if (masked_) {
        signals_ = signalfd(-1, &set, SFD_CLOEXEC);
        stop_ = eventfd(0, EFD_CLOEXEC);
        if (signals_ >= 0 && stop_ >= 0) watcher_ = std::thread([this] { Watch(); });
    }
    return true;
}

void WorkFolder::Watch() {
    pollfd fds[2] = {{signals_, POLLIN, 0}, {stop_, POLLIN, 0}};
    for (;;) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents) return;
        signalfd_siginfo info{};
        if (fds[0].revents && read(signals_, &info, sizeof info) == sizeof info) {
            RemoveFolder(path_);
            // Ends the process by the same signal, as the shell expects of
            // an interrupted command.
            const int number = int(info.ssi_signo);
            signal(number, SIG_DFL);
            sigset_t one;
            sigemptyset(&one);
            sigaddset(&one, number);
            raise(number);
            pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
            _exit(128 + number);
        }
    }
}

WorkFolder::~WorkFolder() {
    if (watcher_.joinable()) {
        const std::uint64_t one = 1;
        if (write(stop_, &one, sizeof one) == sizeof one) watcher_.join();
        else watcher_.detach();
    }
    if (!path_.empty()) RemoveFolder(path_);
    if (lock_ >= 0) close(lock_);
    if (signals_ >= 0) close(signals_);
    if (stop_ >= 0) close(stop_);
    if (masked_) {
        // A signal that came after the watcher ended now takes its usual
        // course.
        const sigset_t set = InterruptingSignals();
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    }
}
