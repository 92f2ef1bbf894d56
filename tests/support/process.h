// Child processes for tests: started with fork and execve, their standard
// output and an extra descriptor 3 readable line by line, stopped at the end.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vktest {

// The executable `name` on $PATH, or "" when there is none.
std::string FindOnPath(const std::string& name);

// Polls condition every 20 ms until it holds or `seconds` have passed.
bool WaitFor(const std::function<bool()>& condition, int seconds);

// This process's environment without the entries of the given names.
std::vector<std::string> InheritedEnvironment(const std::vector<std::string>& without = {});

// ASAN_OPTIONS as inherited, with the leak check off: for programs whose
// system libraries keep blocks until exit.
std::string AsanOptionsWithoutLeakCheck();

struct ChildOptions {
    // NAME=VALUE entries; added to (and overriding) this process's
    // environment when inherit is set, else the child's whole environment.
    std::vector<std::string> env;
    bool inherit = true;
    std::filesystem::path dir;      // working folder; this process's when empty
    bool captureOut = false;        // standard output into a pipe, else /dev/null
    bool wantFd3 = false;           // the write end of a pipe as descriptor 3
    std::filesystem::path errFile;  // standard error into this file, else /dev/null
};

// A child process; at the end SIGTERM (so that an X server removes its
// socket and lock), SIGKILL after 5 seconds, and reaped, unless it ended.
class Child {
public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child();

    bool Start(const std::vector<std::string>& argv, const ChildOptions& options = {});
    // One line (without its line feed) of standard output or descriptor 3;
    // what came so far after the timeout.
    std::string ReadOutLine(int timeoutMs = 10000) { return ReadLine(out_, timeoutMs); }
    std::string ReadFd3Line(int timeoutMs = 10000) { return ReadLine(fd3_, timeoutMs); }
    // The exit code, or -1 when the process did not end normally in time.
    int Wait(int seconds);
    // The signal that ended the process (after Wait), or 0.
    int EndSignal() const { return endSignal_; }
    pid_t Pid() const { return pid_; }

private:
    static std::string ReadLine(int fd, int timeoutMs);
    pid_t pid_ = -1;
    int out_ = -1;
    int fd3_ = -1;
    bool done_ = false;
    int endSignal_ = 0;
};

struct RunResult {
    int status = -1;  // exit code; -1 when it did not end normally in time
    std::string out, err;
};

// Runs argv to its end with `input` on its standard input and both outputs
// collected (options.captureOut and wantFd3 are not used); killed after
// `seconds`.
RunResult Run(const std::vector<std::string>& argv, const ChildOptions& options,
              const std::string& input = "", int seconds = 120);

}  // namespace vktest
