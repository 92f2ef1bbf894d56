#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace vktest {

namespace fs = std::filesystem;

namespace {

std::string NameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

bool Listed(const std::vector<std::string>& names, const std::string& name) {
    for (const auto& n : names)
        if (n == name) return true;
    return false;
}

}  // namespace

std::string FindOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    const std::string p = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= p.size()) {
        std::size_t end = p.find(':', start);
        if (end == std::string::npos) end = p.size();
        const fs::path candidate = fs::path(p.substr(start, end - start)) / name;
        if (!candidate.parent_path().empty() && access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = end + 1;
    }
    return "";
}

bool WaitFor(const std::function<bool()>& condition, int seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
}

std::vector<std::string> InheritedEnvironment(const std::vector<std::string>& without) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        if (!Listed(without, NameOf(*e))) env.push_back(*e);
    return env;
}

std::string AsanOptionsWithoutLeakCheck() {
    const char* asan = std::getenv("ASAN_OPTIONS");
    return std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + (asan != nullptr && *asan != 0 ? ":" : "") +
           "detect_leaks=0";
}

Child::~Child() {
    if (pid_ > 0 && !done_) {
        kill(pid_, SIGTERM);
        if (Wait(5) == -1 && !done_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    if (out_ >= 0) close(out_);
    if (fd3_ >= 0) close(fd3_);
}

bool Child::Start(const std::vector<std::string>& argv, const ChildOptions& options) {
    if (argv.empty() || pid_ > 0) return false;
    std::vector<std::string> env;
    if (options.inherit) {
        std::vector<std::string> names;
        for (const auto& e : options.env) names.push_back(NameOf(e));
        env = InheritedEnvironment(names);
    }
    env.insert(env.end(), options.env.begin(), options.env.end());
    std::vector<char*> cargv, cenv;
    for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
    cargv.push_back(nullptr);
    for (const auto& e : env) cenv.push_back(const_cast<char*>(e.c_str()));
    cenv.push_back(nullptr);

    int out[2] = {-1, -1}, extra[2] = {-1, -1};
    if (options.captureOut && pipe(out) != 0) return false;
    if (options.wantFd3 && pipe(extra) != 0) return false;
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
        const int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(options.captureOut ? out[1] : devnull, 1);
        dup2(devnull, 2);
        if (options.wantFd3) dup2(extra[1], 3);
        if (!options.dir.empty() && chdir(options.dir.c_str()) != 0) _exit(127);
        execve(cargv[0], cargv.data(), cenv.data());
        _exit(127);
    }
    if (options.captureOut) {
        close(out[1]);
        out_ = out[0];
    }
    if (options.wantFd3) {
        close(extra[1]);
        fd3_ = extra[0];
    }
    return true;
}

std::string Child::ReadLine(int fd, int timeoutMs) {
    std::string line;
    if (fd < 0) return line;
    char c = 0;
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, timeoutMs) > 0 && read(fd, &c, 1) == 1) {
        if (c == '\n') return line;
        line += c;
    }
    return line;
}

int Child::Wait(int seconds) {
    if (pid_ <= 0) return -1;
    int status = 0;
    const bool ended = WaitFor([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, seconds);
    if (!ended) return -1;
    done_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace vktest
