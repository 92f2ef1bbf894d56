// No display: the screen lives in memory. Waiting is a poll on a wake pipe
// with the time to the next timer.

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "platform/backend/backend.h"

namespace hh::backend {
namespace {

class Headless final : public Backend {
public:
    Headless() {
        if (pipe2(fds_, O_NONBLOCK | O_CLOEXEC) != 0) fds_[0] = fds_[1] = -1;
    }
    ~Headless() override {
        for (int fd : fds_)
            if (fd >= 0) close(fd);
    }
    Headless(const Headless&) = delete;
    Headless& operator=(const Headless&) = delete;

    bool Shows() const override { return false; }
    void Present(const Frame&) override {}

    void Wait(int timeoutMs) override {
        pollfd p{fds_[0], POLLIN, 0};
        if (poll(&p, fds_[0] >= 0 ? 1 : 0, timeoutMs) > 0) {
            char buf[64];
            while (read(fds_[0], buf, sizeof buf) > 0) {}
        }
    }

    void Wake() override {
        if (fds_[1] < 0) return;
        char c = 1;
        ssize_t n = write(fds_[1], &c, 1);
        (void)n;  // a full pipe wakes the poll as well
    }

private:
    int fds_[2] = {-1, -1};
};

}  // namespace

std::unique_ptr<Backend> MakeHeadless() { return std::make_unique<Headless>(); }

}  // namespace hh::backend
