// Components loaded by name and the desktop's default handler.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/system.h"
#include "platform/window.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(WinModules, NameMapsToTheSharedModuleInTheModuleDirectory) {
    setenv("VK_MODULE_DIR", VK_FIXTURE_DIR, 1);
    hh::HMODULE m = hh::LoadLibraryW(u"winfixture.dll");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(hh::LoadLibraryW(u"WINFIXTURE.DLL"), nullptr);  // the file name is case-sensitive
    using Fn = int (*)();
    auto fn = reinterpret_cast<Fn>(hh::GetProcAddressW(m, "WinFixtureAnswer"));
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(fn(), 42);
    EXPECT_EQ(hh::GetProcAddressW(m, "NoSuchEntry"), nullptr);
    hh::HMODULE again = hh::LoadLibraryW(u"winfixture.dll");
    EXPECT_EQ(again, m);
    EXPECT_TRUE(hh::FreeLibrary(again));
    EXPECT_NE(hh::GetProcAddressW(m, "WinFixtureAnswer"), nullptr);  // still loaded once
    EXPECT_TRUE(hh::FreeLibrary(m));
    EXPECT_FALSE(hh::FreeLibrary(m));
    EXPECT_EQ(hh::GetProcAddressW(m, "WinFixtureAnswer"), nullptr);
    for (const char16_t* bad : {u"missing.dll", u"winfixture", u"winfixture.so",
                                u"../platform/winfixture.dll", u"/winfixture.dll", u".dll", u""})
        EXPECT_EQ(hh::LoadLibraryW(bad), nullptr);
    EXPECT_EQ(hh::LoadLibraryW(nullptr), nullptr);
    EXPECT_EQ(hh::GetProcAddressW(nullptr, "WinFixtureAnswer"), nullptr);
    unsetenv("VK_MODULE_DIR");
}

std::string ReadWhenThere(const fs::path& p) {
    for (int i = 0; i < 500 && !fs::exists(p); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(WinModules, ShellExecuteStartsTheOpenerWithTheAddressAsOneArgumentAndNoShell) {
    const fs::path dir = vktest::MakeTempDir("win-open");
    ASSERT_FALSE(dir.empty());
    fs::path log = dir / "args";
    {
        // A stand-in opener: writes how many arguments it got and the first.
        std::ofstream script(dir / "xdg-open");
        script << "#!/bin/sh\nprintf '%s\\n%s\\n' \"$#\" \"$1\" > \"" << log.string()
               << ".tmp\"\nmv \"" << log.string() << ".tmp\" \"" << log.string() << "\"\n";
    }
    fs::permissions(dir / "xdg-open", fs::perms::owner_all);
    std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (dir.string() + ":" + oldPath).c_str(), 1);

    const char16_t* address = u"http://example.test/a b;touch $HOME/x`id`";
    hh::ShellExecuteInfo info{};
    info.size = sizeof info;
    info.file = address;
    info.verb = u"open";
    EXPECT_TRUE(hh::ShellExecuteEx(&info));
    EXPECT_EQ(ReadWhenThere(log), "1\nhttp://example.test/a b;touch $HOME/x`id`\n");

    fs::remove(log);
    info.file = u"";
    EXPECT_FALSE(hh::ShellExecuteEx(&info));
    info.file = nullptr;
    EXPECT_FALSE(hh::ShellExecuteEx(&info));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(fs::exists(log));

    setenv("PATH", oldPath.c_str(), 1);
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
