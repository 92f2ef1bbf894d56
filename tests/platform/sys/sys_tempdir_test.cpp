// The temporary directory is removed, content and all, when the process
// that made it exits. A child process makes its own and reports it back.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/system.h"

using namespace hh;

TEST(TempPath, RemovedWithItsContentAtExit) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    if (child == 0) {
        WCHAR path[256];
        const DWORD n = GetTempPathW(256, path);
        char narrow[1024] = {};
        WideCharToMultiByte(CP_UTF8, 0, path, static_cast<int>(n), narrow, sizeof narrow - 1);
        std::string sub = std::string(narrow) + "inner";
        mkdir(sub.c_str(), 0700);
        if (std::FILE* f = std::fopen((sub + "/x").c_str(), "wb")) std::fclose(f);
        if (std::FILE* f = std::fopen((std::string(narrow) + "tmp.jpg").c_str(), "wb"))
            std::fclose(f);
        const ssize_t written = write(fds[1], narrow, std::string(narrow).size());
        std::exit(written > 0 ? 0 : 1);
    }
    close(fds[1]);
    char buffer[1024] = {};
    const ssize_t got = read(fds[0], buffer, sizeof buffer - 1);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_GT(got, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    struct stat st {};
    EXPECT_NE(stat(buffer, &st), 0) << buffer;
}
