// Termination signals (SIGTERM, SIGHUP, SIGINT) end the program as closing
// its desktop window does, so it leaves by its normal path: the loop ends,
// the program returns, and what is registered for the exit runs (the private
// temporary directory goes). Nothing but one write(2) of the signal number
// happens inside the handler. A watcher thread reads the pipe, raises a
// flag and wakes the backend's wait; the loop sees the flag and posts the
// close message. The first signal puts all three back to their default
// action: when the orderly exit does not come, a second termination signal,
// of any of the three kinds, ends the process at once.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>

#include "platform/win/internal.h"

namespace hh::win {
namespace {

constexpr int SIGNALS[] = {SIGTERM, SIGHUP, SIGINT};

int pipeFds[2] = {-1, -1};
std::atomic<int> requests{0};
// The backend to wake. The watcher wakes it under the lock, so once
// RemoveTerminationSignals has cleared it no wake can reach a backend that
// is being taken down.
std::mutex wakeLock;
backend::Backend* wakeTarget = nullptr;
bool installed = false;

extern "C" void OnTerminationSignal(int signo) {
    const int saved = errno;
    // sigaction is async-signal-safe.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    for (int s : SIGNALS) sigaction(s, &fallback, nullptr);
    const unsigned char byte = static_cast<unsigned char>(signo);
    ssize_t n = write(pipeFds[1], &byte, 1);
    (void)n;
    errno = saved;
}

void Watch() {
    for (;;) {
        unsigned char byte = 0;
        ssize_t n = read(pipeFds[0], &byte, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        requests.fetch_add(1);
        std::lock_guard<std::mutex> lock(wakeLock);
        if (wakeTarget) wakeTarget->Wake();
    }
}

}  // namespace

void InstallTerminationSignals(backend::Backend* wake) {
    {
        std::lock_guard<std::mutex> lock(wakeLock);
        wakeTarget = wake;
    }
    if (installed) return;
    if (pipeFds[0] < 0 && pipe2(pipeFds, O_CLOEXEC) != 0) {
        pipeFds[0] = pipeFds[1] = -1;
        return;
    }
    std::thread(Watch).detach();
    struct sigaction action {};
    action.sa_handler = &OnTerminationSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int s : SIGNALS) sigaction(s, &action, nullptr);
    installed = true;
}

void RemoveTerminationSignals() {
    if (installed) {
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        for (int s : SIGNALS) sigaction(s, &action, nullptr);
        installed = false;
    }
    std::lock_guard<std::mutex> lock(wakeLock);
    wakeTarget = nullptr;
}

bool TakeTerminationRequest() {
    int n = requests.load();
    while (n > 0) {
        if (requests.compare_exchange_weak(n, n - 1)) return true;
    }
    return false;
}

}  // namespace hh::win
