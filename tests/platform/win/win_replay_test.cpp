// Replay mode, run on the demo program (demo_app.cpp) as a
// separate process: script lines, output lines, screenshots and exit
// statuses.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

using Result = vktest::RunResult;
using vktest::TempDir;

// Runs the demo program with args in dir, feeding input on its standard input.
Result RunDemo(const std::vector<std::string>& args, const fs::path& dir,
               const std::string& input = "") {
    std::vector<std::string> argv{VK_DEMO_APP};
    argv.insert(argv.end(), args.begin(), args.end());
    vktest::ChildOptions options;
    // A private runtime directory: runs side by side must not take one
    // another for a first instance.
    options.env = {"XDG_RUNTIME_DIR=" + dir.string()};
    options.dir = dir;
    return vktest::Run(argv, options, input);
}

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string Script(const char* name) { return std::string(VK_REPLAY_DIR) + "/" + name; }

TEST(WinReplay, DemoScriptGivesTheExpectedLinesAndAScreenshotWithTheBoxOpen) {
    TempDir dir;
    Result r = RunDemo({"--headless", "--replay", Script("demo.replay")}, dir.Path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, Slurp(Script("demo.expected")));
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::string png = (dir.Path() / "demo.png").string();
    ASSERT_TRUE(png_image_begin_read_from_file(&image, png.c_str())) << png;
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    ASSERT_EQ(image.width, 240u);
    ASSERT_EQ(image.height, 320u);
    auto at = [&](int x, int y) {
        std::size_t i = (static_cast<std::size_t>(y) * 240 + x) * 3;
        return (pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2];
    };
    EXPECT_EQ(at(120, 2), 0x122A6E);    // task bar
    EXPECT_EQ(at(150, 300), 0xD8D8D8);  // menu bar
    EXPECT_EQ(at(30, 80), 0xE04040);    // the demo's red rectangle
    // The box is centred: its caption bar crosses the middle of the screen.
    bool caption = false;
    for (int y = 80; y < 200; ++y)
        if (at(120, y) == 0x122A6E) caption = true;
    EXPECT_TRUE(caption);
}

TEST(WinReplay, ScriptFromStandardInputIsReadLineByLineAndAnsweredAtOnce) {
    TempDir dir;
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
        setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
        execl(VK_DEMO_APP, VK_DEMO_APP, "--headless", "--replay", "-", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    auto readLine = [&] {
        std::string line;
        char c;
        pollfd p{out[0], POLLIN, 0};
        while (poll(&p, 1, 10000) > 0 && read(out[0], &c, 1) == 1 && c != '\n') line += c;
        return line;
    };
    auto send = [&](const std::string& s) {
        ASSERT_EQ(write(in[1], s.data(), s.size()), static_cast<ssize_t>(s.size()));
    };
    send("command 101\n");
    // The box line comes before the next line is written.
    EXPECT_EQ(readLine(), "box \"Демо\" \"Продолжить?\" 0x34");
    send("key Return\n");
    EXPECT_EQ(readLine(), "result 6");
    send("state\n");
    EXPECT_EQ(readLine(), "state ticks=0 answer=6 fullscreen=0");
    send("key Return\nstate\n");  // Return toggles full screen in the demo
    EXPECT_EQ(readLine(), "state ticks=0 answer=6 fullscreen=1");
    send("quit\n");
    EXPECT_EQ(readLine(), "exit 0");
    close(in[1]);
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(WinReplay, EndOfScriptClosesTheProgram) {
    TempDir dir;
    Result r = RunDemo({"--headless", "--replay", "-"}, dir.Path(), "wait 1\nstate\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "state ticks=1 answer=0 fullscreen=0\nexit 0\n");
}

TEST(WinReplay, ErrorsNameTheLineAndEndWithStatusTwo) {
    TempDir dir;
    Result r = RunDemo({"--headless", "--replay", Script("malformed.replay")}, dir.Path());
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("line 3"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("tap 5"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("state"), std::string::npos);  // nothing after the bad line ran

    r = RunDemo({"--headless", "--replay", Script("box_left_open.replay")}, dir.Path());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "box \"Ошибка\" \"Ошибка\" 0x10\nstate ticks=0 answer=0 fullscreen=0\n");
    EXPECT_NE(r.err.find("still open"), std::string::npos) << r.err;

    const std::vector<std::string> bad = {"tap a b",       "tap 240 10",
                                          "tap 1 2 3",     "down -1 5",
                                          "key Foo",       "key Ctrl+1",
                                          "keydown",       "wait -1",
                                          "wait 1e3",      "wait abc",
                                          "command 70000", "command x",
                                          "box Maybe",     "box OK",
                                          "frobnicate",    "state now",
                                          "screenshot",    "quit now",
                                          "wait 86400.5",  "wait 100000000",
                                          "\x01",          std::string("tap 1\0 2", 7)};
    for (const std::string& line : bad) {
        std::string script = std::string("state\n") + line + "\nstate\n";
        r = RunDemo({"--headless", "--replay", "-"}, dir.Path(), script);
        EXPECT_EQ(r.status, 2) << line;
        EXPECT_NE(r.err.find("line 2"), std::string::npos) << line << ": " << r.err;
        EXPECT_EQ(r.out, "state ticks=0 answer=0 fullscreen=0\n") << line;
    }
}

// Blanks of every kind (space, tab, vertical tab, form feed, carriage
// return) make a blank line and separate words; a day's wait runs every tick.
TEST(WinReplay, BlanksOfEveryKindAndADayLongWait) {
    TempDir dir;
    Result r = RunDemo({"--headless", "--replay", "-"}, dir.Path(),
                       "\v\n\f\n \t\v\f\r\n\r\n\fwait\v1\f\r\nstate\r\nwait 86399\nstate\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(
        r.out,
        "state ticks=1 answer=0 fullscreen=0\nstate ticks=86400 answer=0 fullscreen=0\nexit 0\n");
}

TEST(WinReplay, OptionsAreChecked) {
    TempDir dir;
    for (std::vector<std::string> args :
         {std::vector<std::string>{"--frobnicate"},
          {"--replay"},
          {"--headless", "--replay", "-", "--clock", "2026-13-01T00:00:00"},
          {"--headless", "--clock", "2026-01-01T00:00:00"},
          {"--headless", "--scale", "0"},
          {"--headless", "--screen", "240by320"}}) {
        Result r = RunDemo(args, dir.Path());
        EXPECT_EQ(r.status, 2) << args.front();
        EXPECT_FALSE(r.err.empty());
    }
    Result r =
        RunDemo({"--headless", "--replay", (dir.Path() / "missing.replay").string()}, dir.Path());
    EXPECT_EQ(r.status, 2);
}

TEST(WinReplay, ClockStartsWhereAskedAndMovesOnlyWithWait) {
    TempDir dir;
    Result r = RunDemo(
        {"--headless", "--replay", "-", "--clock", "2026-05-04T23:59:58", "--screen", "320x240"},
        dir.Path(), "wait 0.999\nstate\nwait 0.001\nstate\nscreenshot s.png\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "state ticks=0 answer=0 fullscreen=0\nstate ticks=1 answer=0 fullscreen=0\nexit 0\n");
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, (dir.Path() / "s.png").c_str()));
    EXPECT_EQ(image.width, 320u);
    EXPECT_EQ(image.height, 240u);
    png_image_free(&image);
}

}  // namespace
