// Replay scripts with their expected output: each scripts/NAME.replay runs
// in a private app folder (with the test container when its first line is
// "# container") and must print exactly scripts/NAME.expected.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "support/replay_session.h"

namespace replay {
namespace {

std::vector<std::string> ReadLines(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

std::vector<std::string> ScriptNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(VK_TEST_SCRIPTS_DIR))
        if (entry.path().extension() == ".replay") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

class ReplayScript : public ::testing::TestWithParam<std::string> {};

TEST_P(ReplayScript, PrintsItsExpectedOutput) {
    const fs::path script = fs::path(VK_TEST_SCRIPTS_DIR) / (GetParam() + ".replay");
    const std::vector<std::string> scriptLines = ReadLines(script);
    const bool container = !scriptLines.empty() && scriptLines[0] == "# container";
    AppFolder app(container);
    const Result r = RunScript(app, script);
    std::vector<std::string> expected =
        ReadLines(fs::path(VK_TEST_SCRIPTS_DIR) / (GetParam() + ".expected"));
    // The site address is a build setting.
    for (std::string& line : expected) {
        const std::size_t at = line.find("@SITE@");
        if (at != std::string::npos) line.replace(at, 6, VK_TEST_SITE);
    }
    EXPECT_EQ(r.lines, expected) << r.errors;
    EXPECT_EQ(r.status, 0) << r.errors;
}

INSTANTIATE_TEST_SUITE_P(Scripts, ReplayScript, ::testing::ValuesIn(ScriptNames()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace replay
