// Files and bad input end to end: a container cut short, a partial bank, a
// temporary directory without room, and the temporary directories of runs
// that were killed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "data/container_writer.h"
#include "data/scramble.h"
#include "support/replay_session.h"

namespace replay {
namespace {

constexpr const char* NO_TICKET_QUESTIONS =
    "box \"Вирескален\" \"В этом билете нет вопросов.\" 0x30";
constexpr const char* NO_TRAINING_QUESTIONS = "box \"Вирескален\" \"В билетах нет вопросов.\" 0x30";

// Runs `program args` and returns its exit status, standard error into *errors.
int RunTool(const std::vector<std::string>& args, std::string* errors) {
    // A name of this process's own: the cases run as parallel processes.
    const std::string file =
        testing::TempDir() + "tool-stderr-" + std::to_string(getpid()) + ".txt";
    std::string command;
    for (const std::string& a : args) command += "'" + a + "' ";
    const int status = std::system((command + "2>'" + file + "' >/dev/null").c_str());
    std::ifstream in(file);
    errors->assign(std::istreambuf_iterator<char>(in), {});
    std::remove(file.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> Folders(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.is_directory()) names.push_back(e.path().filename().string());
    }
    return names;
}

TEST(ReplayFiles, ContainerCutShortRunsAndTheCutPictureIsNotShown) {
    AppFolder app(true);
    const fs::path container = app.Dir() / "container.bin";
    // The picture of question 2-1 is the last entry: cut 100 bytes off it.
    fs::resize_file(container, fs::file_size(container) - 100);
    Session s(app);
    s.Send("command 32773");
    s.Send("tap 70 62");  // ticket 2
    ASSERT_EQ(Field(s.State(), "question"), "2-1");
    const std::vector<std::string> w = s.Widgets();
    EXPECT_TRUE(LinesStarting(w, "PictureWidget").empty()) << "a cut picture is not shown";
    EXPECT_FALSE(LinesStarting(w, "TextLabel").empty());
    s.Send("command 32771");
    s.Send("box Yes");
    EXPECT_EQ(Field(s.State(), "mode"), "0");
    s.Send("quit");
    EXPECT_EQ(s.Finish().status, 0);

    std::string errors;
    EXPECT_EQ(
        RunTool({(app.Dir() / "vireskal-pack").string(), "list", container.string()}, &errors), 1);
    EXPECT_NE(errors.find("entry \"p2_1.j\" is cut short"), std::string::npos) << errors;
    EXPECT_EQ(
        RunTool({(app.Dir() / "vireskal-pack").string(), "dump", container.string()}, &errors), 1);
    EXPECT_NE(errors.find("entry \"p2_1.j\" is cut short"), std::string::npos) << errors;
}

// A bank built with --force from a part of the collection: ticket 1 only,
// training over tickets 5 to 6.
void WritePartialContainer(const fs::path& path, int first, int last) {
    DeriveScrambleTable();
    std::string text = std::to_string(first) + "\n" + std::to_string(last) + "\n";
    for (int n = 1; n <= 20; ++n) text += "1|" + std::to_string(n) + "||1|h|t|a|b\n";
    std::string error;
    ASSERT_TRUE(WriteContainer(
        path.string(), {{"exam.txt", std::vector<std::uint8_t>(text.begin(), text.end())}}, &error))
        << error;
}

TEST(ReplayFiles, ATicketWithoutQuestionsStartsNoRun) {
    AppFolder app(false);
    WritePartialContainer(app.Dir() / "container.bin", 5, 6);
    Session s(app);
    s.Send("command 32772");  // exam
    s.Send("tap 117 62");     // ticket 3: no lines
    std::vector<std::string> lines = s.Sync();
    EXPECT_EQ(LinesStarting(lines, NO_TICKET_QUESTIONS).size(), 1u);
    s.Send("box OK");
    std::string state = s.State();
    EXPECT_EQ(Field(state, "question"), "-");
    EXPECT_EQ(Field(state, "clock"), "0");
    EXPECT_EQ(Field(state, "mode"), "2");
    s.Send("wait 1300");  // no exam runs out on the chooser
    lines = s.Sync();
    EXPECT_TRUE(LinesStarting(lines, "box ").empty());
    const std::vector<std::string> w = s.Widgets();
    ASSERT_GE(w.size(), 3u);
    EXPECT_EQ(w[2], "TicketGrid y=22 h=242");
    s.Send("tap 23 62");  // ticket 1 has its questions
    EXPECT_EQ(Field(s.State(), "question"), "1-1");

    s.Send("command 32771");  // training over tickets 5 to 6: nothing there
    s.Send("box Yes");
    lines = s.Sync();
    EXPECT_EQ(LinesStarting(lines, NO_TRAINING_QUESTIONS).size(), 1u);
    s.Send("box OK");
    state = s.State();
    EXPECT_EQ(Field(state, "mode"), "3");
    EXPECT_EQ(Field(state, "clock"), "0");
    s.Send("quit");
    EXPECT_EQ(s.Finish().status, 0);
}

TEST(ReplayFiles, ATemporaryDirectoryWithoutRoomIsSaidSoAndNoHalfBankStarts) {
    for (const char* size : {"24k", "4k"}) {
        AppFolder app(true);
        fs::create_directories(app.TempDir());
        if (mount("tmpfs", app.TempDir().c_str(), "tmpfs", 0,
                  (std::string("size=") + size).c_str()) != 0) {
            GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
        }
        chmod(app.TempDir().c_str(), 0777);
        {
            // Leave about 16 KB free in the 24 KB one, nothing in the 4 KB one.
            std::ofstream fill(app.TempDir() / "fill", std::ios::binary);
            const std::string block(std::string(size) == "24k" ? 8192 : 4096, 'f');
            fill.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
        const Result r = RunWithInput(app, {"--headless", "--replay", "-"}, "box OK\n");
        const std::vector<std::string> boxes = LinesStarting(r.lines, "box ");
        ASSERT_EQ(boxes.size(), 1u) << size << ": " << r.errors;
        EXPECT_EQ(
            boxes[0].rfind("box \"Ошибка\" \"Не удалось записать файлы во временную папку ", 0), 0u)
            << boxes[0];
        EXPECT_NE(boxes[0].find("Возможно, диск заполнен или папка недоступна для записи."),
                  std::string::npos);
        EXPECT_EQ(boxes[0].find("целостность"), std::string::npos);
        umount2(app.TempDir().c_str(), MNT_DETACH);
    }
}

TEST(ReplayFiles, AKilledRunsTemporaryDirectoryGoesAtTheNextStartALiveOneStays) {
    AppFolder app(true);
    fs::create_directories(app.TempDir());
    {
        Session killed(app);
        killed.Send("command 32773");
        killed.Send("tap 70 62");  // question 2-1 with its picture: tmp.jpg written
        ASSERT_EQ(Field(killed.State(), "question"), "2-1");
        kill(killed.Pid(), SIGKILL);
    }
    const std::vector<std::string> left = Folders(app.TempDir());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(fs::exists(app.TempDir() / left[0] / "tmp.jpg"));

    // A live run: its lock is held (here by the test itself).
    const fs::path live = app.TempDir() / "vireskalen-live00";
    fs::create_directory(live);
    chmod(live.c_str(), 0700);
    const int lock = open((live / ".lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    std::ofstream(live / "tmp.jpg") << "x";
    // Folders of the same name pattern that are not private (0755): left
    // alone, young or old, with or without a lock file nobody holds.
    const fs::path open = app.TempDir() / "vireskalen-open00";
    fs::create_directory(open);
    chmod(open.c_str(), 0755);
    const fs::path openOld = app.TempDir() / "vireskalen-open01";
    fs::create_directory(openOld);
    chmod(openOld.c_str(), 0755);
    fs::last_write_time(openOld, fs::file_time_type::clock::now() - std::chrono::hours(48));
    const fs::path openFreeLock = app.TempDir() / "vireskalen-open02";
    fs::create_directory(openFreeLock);
    std::ofstream(openFreeLock / ".lock") << "";
    chmod(openFreeLock.c_str(), 0755);

    const Result r = RunWithInput(app, {"--headless", "--replay", "-"}, "quit\n");
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_FALSE(fs::exists(app.TempDir() / left[0])) << "the killed run's folder stays";
    EXPECT_TRUE(fs::exists(live / "tmp.jpg")) << "a live run's folder went";
    for (const fs::path& p : {open, openOld, openFreeLock})
        EXPECT_TRUE(fs::exists(p)) << p.filename() << ": a folder not private went";
    close(lock);
    // The run that just ended removed its own as well.
    const std::vector<std::string> now = Folders(app.TempDir());
    EXPECT_EQ(now.size(), 4u);
}

// A running program holds the lock of its own folder: the lock cannot be
// taken from outside, and another start leaves the folder and its picture.
TEST(ReplayFiles, ARunningProgramHoldsItsFoldersLockAndAnotherStartLeavesIt) {
    AppFolder app(true);
    fs::create_directories(app.TempDir());
    Session running(app);
    running.Send("command 32773");
    running.Send("tap 70 62");  // question 2-1 with its picture: tmp.jpg written
    ASSERT_EQ(Field(running.State(), "question"), "2-1");
    const std::vector<std::string> folders = Folders(app.TempDir());
    ASSERT_EQ(folders.size(), 1u);
    const fs::path own = app.TempDir() / folders[0];
    ASSERT_TRUE(fs::exists(own / "tmp.jpg"));

    const int fd = open((own / ".lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0) << "no lock file";
    EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0) << "the lock is not held";
    close(fd);

    const Result r = RunWithInput(app, {"--headless", "--replay", "-"}, "quit\n");
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_TRUE(fs::exists(own / "tmp.jpg")) << "another start removed a running program's folder";
    EXPECT_EQ(Field(running.State(), "question"), "2-1");
    EXPECT_EQ(running.Finish().status, 0);
}

}  // namespace
}  // namespace replay

namespace replay {
namespace {

// Statistics that cannot be written: the learner is told once, in a box of
// the main window, and the run goes on. A FIFO in the file's place is such a
// file: it is never opened, so nothing waits on it.
TEST(ReplayFiles, StatisticsThatCannotBeWrittenAreToldOfOnceAndTheRunGoesOn) {
    AppFolder app(true);
    fs::remove(app.Dir() / "vireskal.cfg");
    ASSERT_EQ(mkfifo((app.Dir() / "vireskal.cfg").c_str(), 0600), 0);
    Session s(app);
    int boxes = 0;
    const auto countBoxes = [&](const std::vector<std::string>& lines) {
        for (const std::string& shown : LinesStarting(lines, "box ")) {
            ++boxes;
            EXPECT_EQ(shown,
                      "box \"Вирескален\" \"Статистика не сохраняется: на месте файла " +
                          (app.Dir() / "vireskal.cfg").string() +
                          " не обычный файл.\\nОтветы учитываются только до выхода из "
                          "программы.\" 0x30");
            s.Send("box OK");
        }
    };
    countBoxes(s.Sync());
    s.Send("command 32771");
    for (int i = 0; i < 5; ++i) {
        const std::string before = Field(s.State(), "question");
        const int k = ButtonWithText(s.Widgets(), "Верный ответ");
        ASSERT_GT(k, 0);
        s.Send("key " + std::to_string(k));
        countBoxes(s.Sync());
        EXPECT_NE(Field(s.State(), "question"), before);
    }
    EXPECT_EQ(boxes, 1);
    s.Send("quit");
    EXPECT_EQ(s.Finish().status, 0);
}

}  // namespace
}  // namespace replay
