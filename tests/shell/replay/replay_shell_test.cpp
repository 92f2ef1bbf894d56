// The shell end to end: start-up and its failures, full screen and boxes,
// the soft-key menus, the About box, the accelerators, a second instance.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "support/replay_session.h"

namespace replay {
namespace {

const char* const INTEGRITY_BOX =
    "box \"Ошибка\" \"Нарушена целостность программы.\\nПожалуйста, переустановите программу!\" "
    "0x10";

std::string Script(const AppFolder& app, const std::string& text) {
    const fs::path path = app.Root() / "script.replay";
    std::ofstream(path) << text;
    return path.string();
}

TEST(ReplayStartUp, WithoutContainerShowsTheIntegrityBoxCreatesTheSettingsFileAndEnds) {
    AppFolder app(false);
    const Result r = RunScript(app, Script(app, "state\nbox OK\n"));
    ASSERT_EQ(r.status, 0) << r.errors;
    ASSERT_GE(r.lines.size(), 3u);
    EXPECT_EQ(r.lines[0], INTEGRITY_BOX);
    EXPECT_EQ(Field(r.lines[1], "mode"), "3");  // the box waits on a fully built object
    EXPECT_EQ(r.lines[2], "result 1");
    EXPECT_EQ(r.lines.back(), "exit 0");
    ASSERT_TRUE(fs::exists(app.Dir() / "vireskal.cfg"));
    EXPECT_EQ(fs::file_size(app.Dir() / "vireskal.cfg"), 3224u);
}

TEST(ReplayStartUp, TheContainerIsLookedForBesideTheProgramNotInTheWorkingDirectory) {
    AppFolder app(false);
    const fs::path elsewhere = app.Root() / "elsewhere";
    fs::create_directories(elsewhere);
    WriteTestContainer(elsewhere / "container.bin");
    Result r = RunScript(app, Script(app, "box OK\n"), {}, elsewhere);
    ASSERT_EQ(r.status, 0) << r.errors;
    ASSERT_FALSE(r.lines.empty());
    EXPECT_EQ(r.lines[0], INTEGRITY_BOX);
    EXPECT_FALSE(fs::exists(elsewhere / "vireskal.cfg"));

    // With the container beside the program, a start from elsewhere finds it.
    fs::rename(elsewhere / "container.bin", app.Dir() / "container.bin");
    r = RunScript(app, Script(app, "state\n"), {}, elsewhere);
    ASSERT_EQ(r.status, 0) << r.errors;
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(Field(r.lines[0], "mode"), "3");
    EXPECT_EQ(r.lines[1], "exit 0");
}

TEST(ReplayStartUp, StartsOnTheMainPageWithTheClockTimerRunning) {
    AppFolder app(true);
    Session s(app);
    const std::string state = s.State();
    EXPECT_EQ(Field(state, "mode"), "3");
    EXPECT_EQ(Field(state, "ticket"), "1");
    EXPECT_EQ(Field(state, "mistakes"), "0");
    EXPECT_EQ(Field(state, "question"), "-");
    EXPECT_EQ(Field(state, "fullscreen"), "0");
    EXPECT_EQ(Field(state, "clock"), "0");
    const std::vector<std::string> w = s.Widgets();
    // The main page on a 269-pixel client: gap (269 - 120) / 2 - 20 = 54.
    ASSERT_EQ(w.size(), 6u);
    EXPECT_EQ(w[0], "panel y=0");
    EXPECT_EQ(w[1], "TextLabel y=2 h=20 text=\"Вирескален\"");
    EXPECT_EQ(w[2], "Widget y=22 h=54");
    EXPECT_EQ(w[3], "PictureWidget y=76 h=120");
    EXPECT_EQ(w[4], "Widget y=196 h=10");
    EXPECT_EQ(w[5], std::string("Button y=206 h=20 text=\"") + VK_TEST_SITE + "\"");
    const Result r = s.Finish();
    EXPECT_EQ(r.status, 0);
    ASSERT_FALSE(r.lines.empty());
    EXPECT_EQ(r.lines.back(), "exit 0");
}

TEST(ReplayFullScreen, ReturnTogglesAndBoxesKeepTheStateTheyWereOpenedIn) {
    AppFolder app(true);
    Session s(app);
    s.Send("key Return");
    EXPECT_EQ(Field(s.State(), "fullscreen"), "1");
    s.Send("key Return");
    EXPECT_EQ(Field(s.State(), "fullscreen"), "0");

    // A box opened in full screen: normal while open, full screen again after.
    s.Send("key Return");
    s.Send("command 32803");  // Debug: the memory box
    std::vector<std::string> lines = s.Sync();
    ASSERT_EQ(LinesStarting(lines, "box \"debug\" \"Mem avail ").size(), 1u);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(Field(lines.back(), "fullscreen"), "0");
    s.Send("box OK");
    lines = s.Sync();
    EXPECT_EQ(LinesStarting(lines, "result 1").size(), 1u);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(Field(lines.back(), "fullscreen"), "1");

    // A box opened in the normal state leaves it normal.
    s.Send("key Return");
    s.Send("command 32803");
    s.Send("box OK");
    EXPECT_EQ(Field(s.State(), "fullscreen"), "0");
    EXPECT_EQ(s.Finish().status, 0);
}

TEST(ReplayFullScreen, TheAboutBoxEndsFullScreenAndDoesNotRestoreIt) {
    AppFolder app(true);
    Session s(app);
    s.Send("key Return");
    s.Send("key Ctrl+A");
    EXPECT_EQ(Field(s.State(), "fullscreen"), "0");
    s.Send("key Return");  // OK of the dialog
    EXPECT_EQ(Field(s.State(), "fullscreen"), "0");
    s.Send("key Return");  // the dialog is gone: Return reaches the window again
    EXPECT_EQ(Field(s.State(), "fullscreen"), "1");
    EXPECT_EQ(s.Finish().status, 0);
}

TEST(ReplayShell, SoftKeysOpenTheirPopupsAboveTheMenuBarInBothStates) {
    AppFolder app(true);
    Session s(app);
    // "Файл" opens above the menu bar's left end: its second item is "Обучение"
    // (the popup is 156 pixels high: seven items of 20, two separators of 7).
    s.Send("key F1");
    s.Send("tap 40 169");
    std::string state = s.State();
    EXPECT_EQ(Field(state, "mode"), "1");
    // "Помощь", 20 pixels further right, in full screen: its first item is "Справка"
    // (the popup is as high as it is with the reference's group).
    s.Send("command 32790");
    s.Send("box Yes");
    s.Send("key Return");
    EXPECT_EQ(Field(s.State(), "fullscreen"), "1");
    s.Send("key F2");
    s.Send("tap 60 87");
    state = s.State();
    EXPECT_EQ(Field(state, "mode"), "4");
    EXPECT_EQ(s.Widgets()[1], "TextLabel y=2 h=35 text=\"Справка по использованию программы\"");
    EXPECT_EQ(s.Finish().status, 0);
}

TEST(ReplayShell, TheLinkOpensTheSiteOnlyWhenTheStylusIsLiftedOnIt) {
    AppFolder app(true);
    Session s(app);
    s.Send("down 120 242");
    s.Send("up 120 150");  // slid off: nothing
    s.State();
    EXPECT_FALSE(fs::exists(app.OpenedFile()));
    s.Send("tap 120 242");
    EXPECT_EQ(Field(s.State(), "mode"), "3");
    EXPECT_EQ(s.Finish().status, 0);
    std::ifstream opened(app.OpenedFile());
    std::string address;
    std::getline(opened, address);
    EXPECT_EQ(address, VK_TEST_SITE);
}

TEST(ReplayShell, CtrlQDoesNothingAndExitEndsWithCodeZeroEvenDuringAnExam) {
    AppFolder app(true);
    Session s(app);
    const std::string before = s.State();
    s.Send("key Ctrl+Q");
    EXPECT_EQ(s.State(), before);
    s.Send("command 32772");
    s.Send("key Return");
    EXPECT_EQ(Field(s.State(), "question"), "1-1");
    s.Send("command 32777");
    const Result r = s.Finish();
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(LinesStarting(r.lines, "box ").empty());
    ASSERT_FALSE(r.lines.empty());
    EXPECT_EQ(r.lines.back(), "exit 0");
}

TEST(ReplayShell, ASecondInstanceBringsTheFirstForwardAndEndsHavingCreatedNothing) {
    AppFolder app(true);
    Session first(app, {"--instance-registry"});
    EXPECT_EQ(Field(first.State(), "mode"), "3");
    fs::remove(app.Dir() / "vireskal.cfg");
    const Result second =
        RunWithInput(app, {"--headless", "--instance-registry", "--replay", "-"}, "");
    EXPECT_EQ(second.status, 0) << second.errors;
    EXPECT_TRUE(LinesStarting(second.lines, "box ").empty());
    EXPECT_FALSE(fs::exists(app.Dir() / "vireskal.cfg"));
    EXPECT_EQ(Field(first.State(), "mode"), "3");
    EXPECT_EQ(first.Finish().status, 0);
}

// A headless run is a device of its own: while an instance is registered
// for the same user, a script still runs the whole program to its end.
TEST(ReplayShell, AScriptRunsToItsEndWhileAnotherInstanceIsOpen) {
    AppFolder app(true);
    Session first(app, {"--instance-registry"});
    EXPECT_EQ(Field(first.State(), "mode"), "3");
    const Result run =
        RunWithInput(app, {"--headless", "--replay", "-"}, "command 32771\nstate\nquit\n");
    EXPECT_EQ(run.status, 0) << run.errors;
    const std::vector<std::string> states = LinesStarting(run.lines, "state ");
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(Field(states[0], "mode"), "0");
    EXPECT_EQ(Field(first.State(), "mode"), "3");
    EXPECT_EQ(first.Finish().status, 0);
}

// "Проверить обновления" during an exam in full screen: the check's box
// comes at once, without "Завершить экзамен?", and afterwards the exam goes
// on where it was, clock running, back in full screen. The site is a closed
// port on the loopback interface, so the check ends with its connection box.
TEST(ReplayShell, UpdateCheckDuringAnExamShowsItsBoxAndLeavesTheExamAlone) {
    AppFolder app(true);
    setenv("VK_SITE_ADDRESS", "http://127.0.0.1:1", 1);
    Session s(app);
    unsetenv("VK_SITE_ADDRESS");
    s.Send("command 32772");
    s.Send("key Return");  // the chooser takes ticket 1
    s.Send("wait 5");
    s.Send("key Return");  // the question page leaves Return to the window: full screen
    const std::string before = s.State();
    ASSERT_EQ(Field(before, "question"), "1-1");
    ASSERT_EQ(Field(before, "fullscreen"), "1");
    s.Send("command 32800");
    const std::vector<std::string> during = s.Sync();
    ASSERT_EQ(during.size(), 2u);
    EXPECT_EQ(during[0], "box \"Ошибка\" \"Ошибка подключения к сайту!\" 0x10");
    EXPECT_EQ(Field(during[1], "fullscreen"), "0");  // the box took the activation
    s.Send("box OK");
    s.Send("wait 2");
    const std::vector<std::string> after = s.Sync();
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after[0], "result 1");
    const std::string state = after.back();
    EXPECT_EQ(Field(state, "mode"), "2");
    EXPECT_EQ(Field(state, "question"), "1-1");
    EXPECT_EQ(Field(state, "clock"), "1");
    EXPECT_EQ(Field(state, "elapsed"), "00:00:07");
    EXPECT_EQ(Field(state, "fullscreen"), "1");
    EXPECT_EQ(s.Finish().status, 0);
}

}  // namespace
}  // namespace replay
