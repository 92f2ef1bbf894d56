// Path helpers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/paths.h"
#include "platform/system.h"
#include "support/temp_dir.h"
#include "support/utf8.h"

TEST(DirectoryOf, CutsAfterTheLastSeparator) {
    struct Case {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {u"/opt/vireskalen/app/vireskalen", u"/opt/vireskalen/app/"},
        {u"/tmp/vireskalen-abc/", u"/tmp/vireskalen-abc/"},  // a directory stays as it is
        {u"/file", u"/"},
        {u"no-separator", u""},
        {u"", u""},
        {u"/a b/с ю/x.cfg", u"/a b/с ю/"},
    };
    for (const Case& c : cases) EXPECT_EQ(std::u16string(DirectoryOf(c.in).get()), c.out);
    EXPECT_EQ(DirectoryOf(nullptr), nullptr);
}

TEST(DuplicateString, CopiesWithTheTerminatingZero) {
    const char16_t text[] = u"Вирескален";
    auto copy = DuplicateString(text);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy.get(), text);
    EXPECT_EQ(std::u16string(copy.get()), text);
    EXPECT_EQ(copy[10], 0);
    EXPECT_EQ(DuplicateString(u"")[0], 0);
    EXPECT_EQ(DuplicateString(nullptr), nullptr);
}

// The file names of the program: in the temporary directory as the platform
// reports it, and beside the executable.
TEST(FilePaths, AppendTheNameToThePlatformsDirectory) {
    hh::WCHAR temp[1024];
    ASSERT_GT(hh::GetTempPathW(1024, temp), 0u);
    EXPECT_EQ(TempFilePath(u"header.tmp"), std::u16string(temp) + u"header.tmp");

    hh::WCHAR module[1024];
    ASSERT_GT(hh::GetModuleFileNameW(nullptr, module, 1024), 0u);
    const std::u16string beside = ProgramFilePath(u"vireskal.cfg");
    EXPECT_EQ(beside, std::u16string(DirectoryOf(module).get()) + u"vireskal.cfg");
    EXPECT_EQ(beside.find(u"paths_test"), std::u16string::npos);
}

namespace {

// Sets an environment variable for one test and puts it back after.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (had_) setenv(name_.c_str(), old_.c_str(), 1);
        else unsetenv(name_.c_str());
    }

private:
    std::string name_, old_;
    bool had_ = false;
};

std::string Scratch() {
    const auto dir = vktest::MakeTempDir("vk-paths");
    EXPECT_FALSE(dir.empty());
    return dir.string();
}

using vktest::Wide;

std::u16string UserDataPath(const char16_t* name, bool create) {
    hh::WCHAR buffer[1024];
    return hh::GetUserDataPathW(name, create, 1024, buffer) == 0 ? std::u16string()
                                                                 : std::u16string(buffer);
}

}  // namespace

// $XDG_DATA_HOME when absolute, else ~/.local/share; made on request, private.
TEST(UserDataFolder, FollowsTheBaseDirectoryRules) {
    const std::string root = Scratch();
    {
        ScopedEnv home("HOME", (root + "/home").c_str());
        ScopedEnv data("XDG_DATA_HOME", (root + "/data/").c_str());
        EXPECT_EQ(UserDataPath(u"vireskalen", false), Wide(root + "/data/vireskalen/"));
        EXPECT_FALSE(std::filesystem::exists(root + "/data"));
        EXPECT_EQ(UserDataPath(u"vireskalen", true), Wide(root + "/data/vireskalen/"));
        EXPECT_TRUE(std::filesystem::is_directory(root + "/data/vireskalen"));
        EXPECT_EQ(std::filesystem::status(root + "/data/vireskalen").permissions() &
                      std::filesystem::perms::all,
                  std::filesystem::perms::owner_all);
        EXPECT_EQ(UserDataPath(u"../x", false), u"");
        EXPECT_EQ(UserDataPath(u"", false), u"");
    }
    for (const char* relative : {"relative/data", "", static_cast<const char*>(nullptr)}) {
        ScopedEnv home("HOME", (root + "/home").c_str());
        ScopedEnv data("XDG_DATA_HOME", relative);
        EXPECT_EQ(UserDataPath(u"vireskalen", false),
                  Wide(root + "/home/.local/share/vireskalen/"));
    }
    {
        ScopedEnv home("HOME", nullptr);
        ScopedEnv data("XDG_DATA_HOME", nullptr);
        EXPECT_EQ(UserDataPath(u"vireskalen", false), u"");
    }
    {
        // A file where the folder should be.
        ScopedEnv data("XDG_DATA_HOME", (root + "/file").c_str());
        std::ofstream(root + "/file") << "x";
        EXPECT_EQ(UserDataPath(u"vireskalen", true), u"");
    }
    std::filesystem::remove_all(root);
}

// Beside the program while its folder is the learner's; in the data folder
// once the folder carries the install mark, where a container of the
// learner's own comes first.
TEST(LearnerFiles, MoveToTheDataFolderOnlyForAnInstalledProgram) {
    const std::string root = Scratch();
    ScopedEnv data("XDG_DATA_HOME", root.c_str());
    const std::u16string beside = ProgramFilePath(u"vireskal.cfg");
    const std::u16string own = Wide(root + "/vireskalen/");
    ASSERT_FALSE(ProgramFolderIsInstalled());
    EXPECT_EQ(LearnerFilePath(u"vireskal.cfg"), beside);
    EXPECT_EQ(ContainerFilePath(), ProgramFilePath(u"container.bin"));

    const std::u16string markerWide = ProgramFilePath(INSTALLED_MARKER);
    std::string marker(markerWide.size() * 3, '\0');
    marker.resize(static_cast<std::size_t>(hh::WideCharToMultiByte(
        hh::CP_UTF8, 0, markerWide.data(), static_cast<int>(markerWide.size()), marker.data(),
        static_cast<int>(marker.size()))));
    std::ofstream(marker) << "installed\n";
    EXPECT_TRUE(ProgramFolderIsInstalled());
    EXPECT_EQ(ContainerFilePath(), ProgramFilePath(u"container.bin"))
        << "no container of the learner's yet";
    EXPECT_FALSE(std::filesystem::exists(root + "/vireskalen")) << "looking makes no folder";
    EXPECT_EQ(LearnerFilePath(u"vireskal.cfg"), own + u"vireskal.cfg");
    EXPECT_TRUE(std::filesystem::is_directory(root + "/vireskalen"));
    std::ofstream(root + "/vireskalen/container.bin") << "x";
    EXPECT_EQ(ContainerFilePath(), own + u"container.bin");
    std::filesystem::remove(marker);
    EXPECT_EQ(ContainerFilePath(), ProgramFilePath(u"container.bin"));
    std::filesystem::remove_all(root);
}
