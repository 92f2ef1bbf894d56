// The programs' own options: --help and --version answer on standard output
// and exit 0 without starting the device or touching any file; an unknown
// option is refused with the usage on standard error.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/process.h"

namespace {

const std::string PROGRAM = std::string(VK_TEST_APP_DIR) + "/vireskalen";
const std::string PACK_TOOL = std::string(VK_TEST_APP_DIR) + "/vireskal-pack";

TEST(CommandLine, HelpAndVersionAnswerAndExitZero) {
    const struct {
        std::string program, option, firstLine;
        bool listsOptions;
    } cases[] = {
        {PROGRAM, "--version", "vireskalen 1.0", false},
        {PROGRAM, "--help", "Вирескален 1.0: a trainer for the Russian driving-theory examination.",
         true},
        {PROGRAM, "-h", "Вирескален 1.0: a trainer for the Russian driving-theory examination.",
         true},
        {PACK_TOOL, "--version", "vireskal-pack 1.0", false},
    };
    for (const auto& c : cases) {
        // No display and no runtime folder: neither option may need them.
        vktest::ChildOptions options;
        options.env = {"DISPLAY=", "XDG_RUNTIME_DIR=/nonexistent"};
        const vktest::RunResult r = vktest::Run({c.program, c.option}, options, "", 30);
        EXPECT_EQ(r.status, 0) << c.program << " " << c.option;
        EXPECT_EQ(r.out.substr(0, r.out.find('\n')), c.firstLine) << c.option;
        if (c.listsOptions) {
            for (const char* option : {"--headless", "--replay", "--scale", "--help", "--version"})
                EXPECT_NE(r.out.find(option), std::string::npos) << option;
        }
        EXPECT_EQ(r.err, "") << c.option;
    }
}

TEST(CommandLine, UnknownOptionIsRefusedWithTheUsage) {
    const vktest::RunResult r = vktest::Run({PROGRAM, "--no-such-option"}, {}, "", 30);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("usage:"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

// Without a display the desktop program says so and how to run without one,
// and ends at once instead of running unseen.
TEST(CommandLine, WithoutADisplayTheProgramSaysSoAndEndsWithOne) {
    vktest::ChildOptions options;
    options.inherit = false;
    const char* path = std::getenv("PATH");
    options.env = {std::string("PATH=") + (path ? path : "/usr/bin:/bin"), "HOME=/nonexistent"};
    const vktest::RunResult r = vktest::Run({PROGRAM}, options, "", 30);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no display is available"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
}

}  // namespace
