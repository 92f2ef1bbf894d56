// Single instance across processes of the same user.
//
// Every program window with a class and a title is announced by a Unix
// socket in the user's runtime directory ($XDG_RUNTIME_DIR, or a 0700 folder
// /tmp/hh-UID), named by a hash of the class and the title. FindWindowW with
// both finds such a socket of another process and stands for it with a
// "remote" handle; SetForegroundWindow on that handle connects and asks the
// owner to raise its window (and, with the lowest bit, what it owns). A
// socket nobody listens on any more is stale and is removed.
//
// Both ends check that the peer runs as the same user (SO_PEERCRED), and the
// runtime directory must be ours and closed to others, so another user can
// neither raise our window nor pose as it. A listener thread accepts
// requests and hands them to the loop's thread through a queue and the
// backend's wake-up; windows are only touched on the loop's thread.

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/win/internal.h"

namespace hh::win {
namespace {

struct Entry {
    Window* window;
    int fd;
    std::string path;
};

struct Request {
    Window* window;
    bool withOwned;
};

struct Registry {
    std::string dir;
    std::mutex mutex;
    std::vector<Entry> entries;     // guarded by mutex
    std::vector<Request> requests;  // guarded by mutex
    int control[2] = {-1, -1};
    std::thread thread;
};

Registry* reg = nullptr;

bool PrivateDirectory(const std::string& dir) {
    struct stat st {};
    return lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
           (st.st_mode & 077) == 0;
}

std::string RuntimeDirectory() {
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg) {
        if (PrivateDirectory(xdg)) return xdg;
        return "";
    }
    std::string dir = "/tmp/hh-" + std::to_string(getuid());
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return "";
    return PrivateDirectory(dir) ? dir : "";
}

std::string SocketPath(const std::string& dir, const std::u16string& cls,
                       const std::u16string& title) {
    std::string key = sys::Utf8Of(cls) + '\0' + sys::Utf8Of(title);
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : key) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char name[40];
    std::snprintf(name, sizeof name, "/hh-window-%016llx.sock", static_cast<unsigned long long>(h));
    return dir + name;
}

bool FillAddress(const std::string& path, sockaddr_un* addr) {
    if (path.size() >= sizeof addr->sun_path) return false;
    std::memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    std::memcpy(addr->sun_path, path.c_str(), path.size() + 1);
    return true;
}

bool PeerIsUs(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
}

// Connects to a window's socket: the descriptor, or -1 with errno set.
int Connect(const std::string& path) {
    sockaddr_un addr{};
    if (!FillAddress(path, &addr)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        int e = errno;
        close(fd);
        errno = e;
        return -1;
    }
    if (!PeerIsUs(fd)) {
        close(fd);
        errno = EPERM;
        return -1;
    }
    return fd;
}

// Removes a socket file that nobody listens on, if it is ours.
void RemoveStale(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == getuid())
        unlink(path.c_str());
}

void WakeThread() {
    if (reg && reg->control[1] >= 0) {
        char c = 'w';
        ssize_t n = write(reg->control[1], &c, 1);
        (void)n;
    }
}

void Serve(int listener) {
    int conn = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (conn < 0) return;
    timeval tv{1, 0};
    setsockopt(conn, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    if (!PeerIsUs(conn)) {
        close(conn);
        return;
    }
    char buf[32] = {0};
    ssize_t n = read(conn, buf, sizeof buf - 1);
    close(conn);
    if (n <= 0) return;  // a probe: the connection alone answers it
    std::string request(buf, static_cast<std::size_t>(n));
    bool raise = request.rfind("raise", 0) == 0;
    if (!raise) return;
    bool owned = request.find("owned") != std::string::npos;
    {
        std::lock_guard<std::mutex> lock(reg->mutex);
        for (const Entry& e : reg->entries)
            if (e.fd == listener) reg->requests.push_back({e.window, owned});
    }
    if (backend::Backend* b = CurrentBackend()) b->Wake();
}

void ThreadMain() {
    for (;;) {
        std::vector<pollfd> fds;
        fds.push_back({reg->control[0], POLLIN, 0});
        {
            std::lock_guard<std::mutex> lock(reg->mutex);
            for (const Entry& e : reg->entries) fds.push_back({e.fd, POLLIN, 0});
        }
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[0].revents) {
            char buf[64];
            ssize_t n = read(reg->control[0], buf, sizeof buf);
            for (ssize_t i = 0; i < n; ++i)
                if (buf[i] == 'q') return;
        }
        for (std::size_t i = 1; i < fds.size(); ++i)
            if (fds[i].revents & POLLIN) Serve(fds[i].fd);
    }
}

}  // namespace

void StartInstanceRegistry() {
    if (reg) return;
    std::string dir = RuntimeDirectory();
    if (dir.empty()) return;  // no private place: every instance stands alone
    auto r = std::make_unique<Registry>();
    r->dir = dir;
    if (pipe2(r->control, O_CLOEXEC) != 0) return;
    reg = r.release();
    reg->thread = std::thread(&ThreadMain);
}

void StopInstanceRegistry() {
    if (!reg) return;
    char c = 'q';
    ssize_t n = write(reg->control[1], &c, 1);
    (void)n;
    reg->thread.join();
    for (const Entry& e : reg->entries) {
        close(e.fd);
        unlink(e.path.c_str());
    }
    close(reg->control[0]);
    close(reg->control[1]);
    delete reg;
    reg = nullptr;
}

void RegisterInstanceWindow(Window* w) {
    if (!reg || w->kind != Kind::Program || w->className.empty() || w->title.empty()) return;
    std::string path = SocketPath(reg->dir, w->className, w->title);
    sockaddr_un addr{};
    if (!FillAddress(path, &addr)) return;
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) return;
        if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && listen(fd, 8) == 0) {
            {
                std::lock_guard<std::mutex> lock(reg->mutex);
                reg->entries.push_back({w, fd, path});
            }
            WakeThread();
            return;
        }
        int e = errno;
        close(fd);
        if (e != EADDRINUSE) return;
        // Taken: by a live window of another instance (then that one stands)
        // or by a stale file, which goes.
        int probe = Connect(path);
        if (probe >= 0) {
            close(probe);
            return;
        }
        if (errno != ECONNREFUSED && errno != ENOENT) return;
        RemoveStale(path);
    }
}

void UnregisterInstanceWindow(Window* w) {
    if (!reg) return;
    std::vector<Entry> gone;
    {
        std::lock_guard<std::mutex> lock(reg->mutex);
        for (auto it = reg->entries.begin(); it != reg->entries.end();) {
            if (it->window == w) {
                gone.push_back(*it);
                it = reg->entries.erase(it);
            } else {
                ++it;
            }
        }
        reg->requests.erase(std::remove_if(reg->requests.begin(), reg->requests.end(),
                                           [&](const Request& q) { return q.window == w; }),
                            reg->requests.end());
    }
    if (gone.empty()) return;
    WakeThread();  // the thread stops polling the descriptors before they close
    for (const Entry& e : gone) {
        unlink(e.path.c_str());
        // Closing while the thread may still poll it is harmless: poll on a
        // closed descriptor reports POLLNVAL and the list is rebuilt.
        close(e.fd);
    }
}

HWND FindRemoteWindow(const std::u16string& className, const std::u16string& title) {
    if (!reg || className.empty() || title.empty()) return nullptr;
    std::string path = SocketPath(reg->dir, className, title);
    {
        std::lock_guard<std::mutex> lock(reg->mutex);
        for (const Entry& e : reg->entries)
            if (e.path == path) return nullptr;  // our own window, found locally if alive
    }
    int fd = Connect(path);
    if (fd < 0) {
        if (errno == ECONNREFUSED) RemoveStale(path);
        return nullptr;
    }
    close(fd);
    return CreateRemoteWindow(path, className, title);
}

bool RaiseRemote(Window* remote, bool withOwned) {
    int fd = Connect(remote->remotePath);
    if (fd < 0) return false;
    std::string request = withOwned ? "raise owned\n" : "raise\n";
    bool ok = write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size());
    close(fd);
    return ok;
}

bool RemoteAlive(Window* remote) {
    int fd = Connect(remote->remotePath);
    if (fd < 0) return false;
    close(fd);
    return true;
}

void HandleInstanceRequests() {
    if (!reg) return;
    std::vector<Request> requests;
    {
        std::lock_guard<std::mutex> lock(reg->mutex);
        requests.swap(reg->requests);
    }
    for (const Request& q : requests) {
        if (!Live(q.window)) continue;
        auto bits = reinterpret_cast<std::uintptr_t>(static_cast<HWND>(q.window));
        SetForegroundWindow(reinterpret_cast<HWND>(q.withOwned ? bits | 1u : bits));
    }
}

}  // namespace hh::win
