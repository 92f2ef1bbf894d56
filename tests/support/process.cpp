#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

// The whole environment of a child started with these options.
std::vector<std::string> EnvironmentOf(const ChildOptions& options) {
    std::vector<std::string> env;
    if (options.inherit) {
        std::vector<std::string> names;
        for (const auto& e : options.env) names.push_back(NameOf(e));
        env = InheritedEnvironment(names);
    }
    env.insert(env.end(), options.env.begin(), options.env.end());
    return env;
}

// The null-terminated vectors execve takes, pointing into argv and env,
// which the holder keeps.
struct ExecArguments {
    ExecArguments(const std::vector<std::string>& args, std::vector<std::string> environment)
        : env(std::move(environment)) {
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
    }
    std::vector<std::string> env;
    std::vector<char*> argv, envp;
};

}  // namespace

std::string FindOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    const std::string p = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= p.size()) {
        std::size_t end = p.find(':', start);
        if (end == std::string::npos) end = p.size();
        const fs::path candidate = fs::path(p.substr(start, end - start)) / name;
        if (!candidate.parent_path().empty() && access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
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
    return std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
           (asan != nullptr && *asan != 0 ? ":" : "") + "detect_leaks=0";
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
    const ExecArguments exec(argv, EnvironmentOf(options));

    int out[2] = {-1, -1}, extra[2] = {-1, -1};
    if (options.captureOut && pipe(out) != 0) return false;
    if (options.wantFd3 && pipe(extra) != 0) return false;
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
        const int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(options.captureOut ? out[1] : devnull, 1);
        const int err = options.errFile.empty()
                            ? devnull
                            : open(options.errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(err >= 0 ? err : devnull, 2);
        if (options.wantFd3) dup2(extra[1], 3);
        if (!options.dir.empty() && chdir(options.dir.c_str()) != 0) _exit(127);
        execve(exec.argv[0], exec.argv.data(), exec.envp.data());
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
    if (WIFSIGNALED(status)) endSignal_ = WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

RunResult Run(const std::vector<std::string>& argv, const ChildOptions& options,
              const std::string& input, int seconds) {
    RunResult result;
    if (argv.empty()) return result;
    const ExecArguments exec(argv, EnvironmentOf(options));

    int in[2], out[2], err[2];
    if (pipe(in) != 0) return result;
    if (pipe(out) != 0) {
        close(in[0]);
        close(in[1]);
        return result;
    }
    if (pipe(err) != 0) {
        for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
        return result;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
        if (!options.dir.empty() && chdir(options.dir.c_str()) != 0) _exit(126);
        execve(exec.argv[0], exec.argv.data(), exec.envp.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (pid < 0) {
        for (int fd : {in[1], out[0], err[0]}) close(fd);
        return result;
    }
    // The child may end without reading its input: no SIGPIPE for that.
    signal(SIGPIPE, SIG_IGN);
    for (std::size_t done = 0; done < input.size();) {
        const ssize_t n = write(in[1], input.data() + done, input.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    close(in[1]);

    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* texts[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              until - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0 || poll(fds, 2, static_cast<int>(left)) <= 0) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                texts[i]->append(buffer, static_cast<std::size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (const pollfd& p : fds)
        if (p.fd >= 0) close(p.fd);
    int status = 0;
    const bool ended = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; },
                               open > 0 ? 0 : std::max(1, seconds));
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return result;
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace vktest
