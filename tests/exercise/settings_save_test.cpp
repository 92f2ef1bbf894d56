// How saves reach the statistics file: in place through a descriptor kept
// open, never replacing a file that cannot be written, a short file moved
// aside before a fresh one is written, and a notice for the learner when
// the statistics cannot be saved.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/scramble.h"
#include "exercise/settings.h"
#include "platform/system.h"
#include "support/temp_dir.h"
#include "support/utf8.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

using vktest::Wide;

Bytes Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
void Write(const std::string& path, const Bytes& b) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}
ino_t Inode(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}
Bytes Scrambled(const SettingsRecord& r) {
    Bytes b(reinterpret_cast<const std::uint8_t*>(&r),
            reinterpret_cast<const std::uint8_t*>(&r) + sizeof r);
    ScrambleBytes(b.data(), static_cast<std::int32_t>(b.size()), 0);
    return b;
}

class SettingsSave : public ::testing::Test {
protected:
    void SetUp() override {
        DeriveScrambleTable();
        hh::WCHAR temp[256];
        hh::GetTempPathW(256, temp);
        dir = vktest::MakeTempDir("save", vktest::Utf8(temp)).string();
        ASSERT_FALSE(dir.empty());
        dir += "/";
        UsePath(dir + "vireskal.cfg");
        (void)TakeSettingsNotice();
    }
    void TearDown() override {
        SetSettingsPathForTesting(nullptr);
        (void)TakeSettingsNotice();
    }
    void UsePath(const std::string& p) {
        path = p;
        wide = Wide(p);
        SetSettingsPathForTesting(wide.c_str());
    }
    // Runs body as an ordinary user: permissions mean nothing to root.
    void Unprivileged(const std::function<void()>& body) {
        if (geteuid() != 0) {
            body();
            return;
        }
        // The test's folder and the process's temporary directory above it.
        for (const auto& e : fs::recursive_directory_iterator(dir))
            lchown(e.path().c_str(), 65534, 65534);
        lchown(dir.c_str(), 65534, 65534);
        lchown(fs::path(dir).parent_path().parent_path().c_str(), 65534, 65534);
        const pid_t child = fork();
        if (child == 0) {
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
            body();
            _exit(::testing::Test::HasFailure() ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "the unprivileged part failed";
    }

    std::string dir, path;
    std::u16string wide;
};

TEST_F(SettingsSave, AnswersAreWrittenInPlaceIntoTheSameFile) {
    SettingsRecord r{};
    LoadSettingsRecord(r);
    const ino_t inode = Inode(path);
    for (int i = 0; i < 50; ++i) {
        CountAnswer(r.questionStats[i * 13 % 800], i % 3 != 0);
        SaveSettingsRecord(r);
    }
    EXPECT_EQ(Inode(path), inode);
    EXPECT_EQ(Read(path), Scrambled(r));
    EXPECT_FALSE(fs::exists(path + ".new"));
    FlushSettings();
    EXPECT_TRUE(SettingsSaved());
    EXPECT_EQ(TakeSettingsNotice(), u"");
}

TEST_F(SettingsSave, AWritableFileInAReadOnlyFolderIsSaved) {
    SettingsRecord r{};
    LoadSettingsRecord(r);
    SetSettingsPathForTesting(nullptr);  // the child opens the file afresh
    Unprivileged([&] {
        ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
        SetSettingsPathForTesting(wide.c_str());
        SettingsRecord mine{};
        LoadSettingsRecord(mine);
        CountAnswer(mine.questionStats[226], true);
        SaveSettingsRecord(mine);
        EXPECT_EQ(Read(path), Scrambled(mine));
        EXPECT_TRUE(SettingsSaved());
        EXPECT_EQ(TakeSettingsNotice(), u"");
        chmod(dir.c_str(), 0755);
    });
}

TEST_F(SettingsSave, AReadOnlyFileIsLeftAloneAndTheLearnerToldOnce) {
    SettingsRecord r{};
    LoadSettingsRecord(r);
    SetSettingsPathForTesting(nullptr);
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    const Bytes before = Read(path);
    Unprivileged([&] {
        SetSettingsPathForTesting(wide.c_str());
        SettingsRecord mine{};
        LoadSettingsRecord(mine);
        CountAnswer(mine.questionStats[3], true);
        SaveSettingsRecord(mine);
        const std::u16string notice = TakeSettingsNotice();
        EXPECT_NE(notice.find(u"Статистика не сохраняется: нет права записи в файл " + wide),
                  std::u16string::npos)
            << vktest::Utf8(notice);
        EXPECT_FALSE(SettingsSaved());
        CountAnswer(mine.questionStats[3], true);
        SaveSettingsRecord(mine);
        EXPECT_EQ(TakeSettingsNotice(), u"");            // once
        EXPECT_EQ(mine.questionStats[3].askedCount, 2);  // the counters go on in memory
    });
    EXPECT_EQ(Read(path), before);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
}

TEST_F(SettingsSave, ASymbolicLinkStaysALinkAndItsTargetIsUpdated) {
    const std::string target = dir + "elsewhere.cfg";
    SettingsRecord r{};
    UsePath(target);
    LoadSettingsRecord(r);
    UsePath(dir + "vireskal.cfg");
    fs::create_symlink(target, path);
    SettingsRecord mine{};
    LoadSettingsRecord(mine);
    CountAnswer(mine.questionStats[10], false);
    SaveSettingsRecord(mine);
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(Read(target), Scrambled(mine));
}

TEST_F(SettingsSave, AFileOfTheWrongSizeIsMovedAsideThenReplacedWhole) {
    Bytes damaged(3223, 0x42);
    Write(path, damaged);
    SettingsRecord r{};
    LoadSettingsRecord(r);
    EXPECT_EQ(Read(path + ".bad"), damaged);
    EXPECT_EQ(Read(path).size(), SETTINGS_FILE_SIZE);
    EXPECT_EQ(Read(path), Scrambled(r));
    EXPECT_EQ(TakeSettingsNotice(),
              u"Файл статистики повреждён, прочитать его нельзя.\nОн сохранён как " + wide +
                  u".bad, статистика начата заново.");
    // Again: the first copy stays, the second gets a number.
    Write(path, Bytes(100, 0x43));
    LoadSettingsRecord(r);
    EXPECT_EQ(Read(path + ".bad"), damaged);
    EXPECT_EQ(Read(path + ".bad.2"), Bytes(100, 0x43));
    EXPECT_NE(TakeSettingsNotice().find(u".bad.2"), std::u16string::npos);
    // An empty file held nothing: replaced without a copy.
    Write(path, {});
    LoadSettingsRecord(r);
    EXPECT_FALSE(fs::exists(path + ".bad.3"));
    EXPECT_EQ(TakeSettingsNotice(), u"");
}

TEST_F(SettingsSave, AFullDiskLeavesTheOldFileAndTellsTheLearner) {
    const std::string mount = dir + "small/";
    fs::create_directory(mount);
    if (::mount("tmpfs", mount.c_str(), "tmpfs", 0, "size=24k") != 0) {
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    }
    UsePath(mount + "vireskal.cfg");
    const Bytes damaged(2000, 0x55);
    Write(path, damaged);
    {
        // Fill what is left.
        std::ofstream fill(mount + "fill", std::ios::binary);
        const std::string block(4096, 'f');
        for (int i = 0; i < 64 && fill; ++i)
            fill.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    SettingsRecord r{};
    LoadSettingsRecord(r);
    EXPECT_EQ(Read(path), damaged);  // the old file intact, nothing moved aside
    EXPECT_FALSE(fs::exists(path + ".bad"));
    EXPECT_FALSE(fs::exists(path + ".new"));
    CountAnswer(r.questionStats[0], true);
    SaveSettingsRecord(r);
    const std::u16string notice = TakeSettingsNotice();
    EXPECT_EQ(notice,
              u"Статистика не сохраняется: на диске нет места.\nОтветы учитываются только до "
              u"выхода из программы.");
    EXPECT_FALSE(SettingsSaved());
    SetSettingsPathForTesting(nullptr);
    umount2(mount.c_str(), MNT_DETACH);
}

}  // namespace
