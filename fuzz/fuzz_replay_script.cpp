// The replay script reader: any script run by the real program in replay
// mode ends with an exit status, never with a signal or a sanitizer report.
// The reader runs in a child process (it ends the process on a bad line),
// so this harness gets no coverage from it: it is a plain random search
// seeded with the scripts of the tests.
//
// Left out: lines that write files (screenshot).
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_support.h"

namespace {

bool Acceptable(const std::string& script) {
    return script.find("screenshot") == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    const std::string script(reinterpret_cast<const char*>(data), size);
    if (!Acceptable(script)) return 0;
    const std::string dir = fuzz::Scratch();
    const std::string path = dir + "script.replay";
    if (!fuzz::WriteInput(path, data, size)) return 0;
    const std::string runtime = dir + "runtime";
    mkdir(runtime.c_str(), 0700);
    // A stand-in for the browser opener.
    const std::string bin = dir + "bin";
    static const bool opener = [&] {
        mkdir(bin.c_str(), 0700);
        const std::string file = bin + "/xdg-open";
        const char text[] = "#!/bin/sh\nexit 0\n";
        fuzz::WriteInput(file, reinterpret_cast<const std::uint8_t*>(text), sizeof text - 1);
        return chmod(file.c_str(), 0700) == 0;
    }();
    (void)opener;
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        setenv("TMPDIR", dir.c_str(), 1);
        setenv("VK_SITE_ADDRESS", "http://127.0.0.1:9", 1);  // nothing listens there
        setenv("PATH", (bin + ":/usr/bin:/bin").c_str(), 1);
        setenv("ASAN_OPTIONS", "exitcode=86", 1);
        setenv("UBSAN_OPTIONS", "halt_on_error=1:exitcode=86", 1);
        alarm(20);
        const std::string program = std::string(VK_FUZZ_APP_DIR) + "/vireskalen";
        execl(program.c_str(), program.c_str(), "--headless", "--replay", path.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return 0;
    if (WIFSIGNALED(status)) {
        std::fprintf(stderr, "the program ended by signal %d\n", WTERMSIG(status));
        std::abort();
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 86) {
        std::fprintf(stderr, "the program reported a sanitizer finding\n");
        std::abort();
    }
    return 0;
}
