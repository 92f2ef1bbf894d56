// Termination signals of a program whose orderly exit does not come: the
// demo program (headless, real clock) refuses every close request, so the
// first signal only asks it to close; the second, of any of the three
// kinds, ends it at once. Every process here has its own runtime and
// temporary folders.

#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "support/process.h"
#include "support/temp_dir.h"

namespace {

constexpr int WAIT_SECONDS = 30;  // generous: the sanitizer build on a loaded machine
constexpr int READ_MS = WAIT_SECONDS * 1000;

TEST(WinSignals, ASecondTerminationSignalEndsAProgramThatRefusesToClose) {
    struct Case {
        int first, second;
    };
    const Case cases[] = {
        {SIGTERM, SIGTERM}, {SIGTERM, SIGINT}, {SIGHUP, SIGTERM}, {SIGINT, SIGHUP}};
    for (const Case& c : cases) {
        SCOPED_TRACE("signals " + std::to_string(c.first) + " then " + std::to_string(c.second));
        vktest::TempDir runtime("win-signals");
        vktest::TempDir temp("win-signals-tmp");
        ASSERT_TRUE(runtime.Made() && temp.Made());
        vktest::ChildOptions options;
        options.env = {"XDG_RUNTIME_DIR=" + runtime.String(), "TMPDIR=" + temp.String()};
        options.captureOut = true;
        vktest::Child app;
        ASSERT_TRUE(app.Start({VK_DEMO_APP, "--headless", "--refuse-close"}, options));
        ASSERT_EQ(app.ReadOutLine(READ_MS), "running");

        ASSERT_EQ(kill(app.Pid(), c.first), 0);
        ASSERT_EQ(app.ReadOutLine(READ_MS), "close refused");

        ASSERT_EQ(kill(app.Pid(), c.second), 0);
        EXPECT_EQ(app.Wait(WAIT_SECONDS), -1);
        EXPECT_EQ(app.EndSignal(), c.second);
    }
}

}  // namespace
