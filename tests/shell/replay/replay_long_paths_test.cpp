// Paths longer than 256 characters: a temporary directory under a long
// $TMPDIR still holds the question file and the pictures, and a program
// installed in a deep folder keeps its statistics file beside itself (never
// in a folder named by a cut-off path).
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "data/scramble.h"
#include "support/process.h"
#include "support/replay_session.h"

namespace replay {
namespace {

// A folder below root whose path is longer than length characters.
fs::path DeepFolder(const fs::path& root, std::size_t length) {
    fs::path dir = root;
    for (int i = 0; dir.string().size() <= length; ++i)
        dir /=
            "folder-with-a-rather-long-name-" + std::to_string(i) + "-xxxxxxxxxxxxxxxxxxxxxxxxxxxx";
    fs::create_directories(dir);
    return dir;
}

struct Outcome {
    std::vector<std::string> lines;
    int status = -1;
};

// Runs program in replay mode with the script from a file, in its own
// folder, with TMPDIR and XDG_RUNTIME_DIR set as given.
Outcome RunProgram(const fs::path& program, const std::string& script, const fs::path& tmp,
                   const fs::path& runtime) {
    const fs::path input = runtime.parent_path() / "long-paths.replay";
    std::ofstream(input) << script;
    vktest::ChildOptions options;
    options.env = {"TMPDIR=" + tmp.string(), "XDG_RUNTIME_DIR=" + runtime.string()};
    options.dir = program.parent_path();
    const vktest::RunResult r =
        vktest::Run({program.string(), "--headless", "--replay", input.string()}, options);
    Outcome run;
    run.status = r.status;
    std::istringstream out(r.out);
    for (std::string line; std::getline(out, line);) run.lines.push_back(line);
    return run;
}

TEST(LongPaths, ALongTemporaryDirectoryStillServesTheQuestionFileAndThePictures) {
    AppFolder app(true);
    const fs::path tmp = DeepFolder(app.TempDir(), 400);
    // Ticket 2 (second cell of the chooser's first row): its first question has a picture.
    const Outcome r = RunProgram(app.Program(), "command 32773\ntap 70 62\nstate\nwidgets\n", tmp,
                                 app.RuntimeDir());
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(LinesStarting(r.lines, "box ").empty()) << (r.lines.empty() ? "" : r.lines[0]);
    const auto states = LinesStarting(r.lines, "state ");
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(Field(states[0], "question"), "2-1");
    EXPECT_EQ(LinesStarting(r.lines, "PictureWidget ").size(), 1u);
}

TEST(LongPaths, ADeepInstallFolderKeepsTheStatisticsBesideTheProgram) {
    AppFolder app(true);
    const fs::path deep = DeepFolder(app.Root() / "install", 300);
    for (const auto& entry : fs::directory_iterator(app.Dir()))
        fs::copy(entry.path(), deep / entry.path().filename(),
                 fs::copy_options::overwrite_existing);
    // An exam on ticket 1, its first question answered: no box in an exam.
    const Outcome r = RunProgram(deep / "vireskalen", "command 32772\nkey Return\nkey 1\nstate\n",
                                 app.TempDir(), app.RuntimeDir());
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(LinesStarting(r.lines, "box ").empty());
    // Exactly one statistics file anywhere in the tree, beside the program.
    std::vector<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(app.Root()))
        if (entry.path().filename() == "vireskal.cfg") found.push_back(entry.path());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], deep / "vireskal.cfg");
    std::ifstream in(found[0], std::ios::binary);
    std::vector<std::uint8_t> record((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    ASSERT_EQ(record.size(), 3224u);
    DeriveScrambleTable();
    ScrambleBytes(record.data(), static_cast<std::int32_t>(record.size()), 0);
    EXPECT_EQ(record[0x14] | (record[0x15] << 8), 1);  // question 1-1 asked once
}

}  // namespace
}  // namespace replay
