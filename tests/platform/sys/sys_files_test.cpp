// The executable's path, the private temporary directory and file calls.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/system.h"
#include "support/utf8.h"

using namespace hh;

namespace {

std::string Narrow(const WCHAR* text) { return vktest::Utf8(text); }

std::u16string TempPath() {
    WCHAR buffer[256];
    const DWORD n = GetTempPathW(256, buffer);
    return std::u16string(buffer, n);
}

}  // namespace

TEST(ModulePath, IsTheRealExecutable) {
    WCHAR buffer[512];
    const DWORD n = GetModuleFileNameW(nullptr, buffer, 512);
    ASSERT_GT(n, 0u);
    char real[4096];
    const ssize_t m = readlink("/proc/self/exe", real, sizeof real - 1);
    ASSERT_GT(m, 0);
    EXPECT_EQ(Narrow(buffer), std::string(real, static_cast<std::size_t>(m)));
    WCHAR small[4];
    EXPECT_EQ(GetModuleFileNameW(nullptr, small, 4), 4u);
    EXPECT_EQ(small[3], 0);
}

TEST(TempPath, PrivateDirectoryWithFinalSeparator) {
    const std::u16string path = TempPath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.back(), u'/');
    EXPECT_EQ(TempPath(), path);  // the same directory for the whole process
    struct stat st {};
    ASSERT_EQ(stat(Narrow(path.c_str()).c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Too small a buffer: the size needed, zero included; nothing written.
    WCHAR tiny[2] = {u'x', u'x'};
    EXPECT_EQ(GetTempPathW(2, tiny), path.size() + 1);
    EXPECT_EQ(tiny[0], u'x');
}

TEST(TempPath, ChildProcessLeavesTheParentsDirectory) {
    const std::u16string path = TempPath();
    const pid_t child = fork();
    if (child == 0) std::exit(0);  // runs the exit handlers of the child
    int status = 0;
    waitpid(child, &status, 0);
    struct stat st {};
    EXPECT_EQ(stat(Narrow(path.c_str()).c_str(), &st), 0);
}

TEST(Files, OpenWriteReplaceReadDelete) {
    const std::u16string dir = TempPath();
    const std::u16string a = dir + u"файл a.txt";
    const std::u16string b = dir + u"b.txt";
    std::FILE* f = OpenFileW(a.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("one\r\ntwo\n\xE9\xFF", f);
    std::fclose(f);
    EXPECT_EQ(ReplaceFileW(a.c_str(), b.c_str()), 1);
    EXPECT_EQ(OpenFileW(a.c_str(), "rb"), nullptr);
    f = OpenFileW(b.c_str(), "r");
    ASSERT_NE(f, nullptr);
    WCHAR line[8];
    ASSERT_NE(ReadLineW(line, 8, f), nullptr);
    EXPECT_EQ(std::u16string(line), u"one\r\n");
    ASSERT_NE(ReadLineW(line, 3, f), nullptr);  // capacity - 1 characters
    EXPECT_EQ(std::u16string(line), u"tw");
    ASSERT_NE(ReadLineW(line, 8, f), nullptr);
    EXPECT_EQ(std::u16string(line), u"o\n");
    ASSERT_NE(ReadLineW(line, 8, f), nullptr);  // one byte per character
    EXPECT_EQ(std::u16string(line), u"\u00E9\u00FF");
    EXPECT_EQ(ReadLineW(line, 8, f), nullptr);
    std::fclose(f);
    EXPECT_EQ(DeleteFileW(b.c_str()), 1);
    EXPECT_EQ(DeleteFileW(b.c_str()), 0);
    EXPECT_EQ(OpenFileW(u"", "rb"), nullptr);
}

// A file made through OpenRegularFileW gets what the umask allows of 0666,
// as one made by fopen: readable and writable by its owner.
TEST(Files, ARegularFileMadeForWritingOrAppendingHasTheUsualMode) {
    const std::u16string dir = TempPath();
    const mode_t mask = umask(022);
    for (const char* mode : {"wb", "ab", "a+b"}) {
        SCOPED_TRACE(mode);
        const std::u16string path = dir + u"made.bin";
        std::FILE* f = OpenRegularFileW(path.c_str(), mode);
        ASSERT_NE(f, nullptr);
        std::fclose(f);
        struct stat st {};
        ASSERT_EQ(stat(Narrow(path.c_str()).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0644u);
        EXPECT_EQ(DeleteFileW(path.c_str()), 1);
    }
    umask(mask);
}
