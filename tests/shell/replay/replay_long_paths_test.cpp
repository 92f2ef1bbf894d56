// Paths longer than 256 characters: a temporary directory under a long
// $TMPDIR still holds the question file and the pictures, and a program
// installed in a deep folder keeps its statistics file beside itself (never
// in a folder named by a cut-off path).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/scramble.h"
#include "support/replay_session.h"

extern char** environ;

namespace replay {
namespace {

// A folder below root whose path is longer than length characters.
fs::path DeepFolder(const fs::path& root, std::size_t length) {
    fs::path dir = root;
    for (int i = 0; dir.string().size() <= length; ++i)
        dir /= "folder-with-a-rather-long-name-" + std::to_string(i) + "-xxxxxxxxxxxxxxxxxxxxxxxxxxxx";
    fs::create_directories(dir);
    return dir;
}

struct Outcome {
    std::vector<std::string> lines;
    int status = -1;
};

// Runs program in replay mode with the script on standard input, in its own
// folder, with TMPDIR and XDG_RUNTIME_DIR set as given.
Outcome RunProgram(const fs::path& program, const std::string& script, const fs::path& tmp, const fs::path& runtime) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.rfind("TMPDIR=", 0) != 0 && entry.rfind("XDG_RUNTIME_DIR=", 0) != 0) env.push_back(entry);
    }
    env.push_back("TMPDIR=" + tmp.string());
    env.push_back("XDG_RUNTIME_DIR=" + runtime.string());
    const fs::path input = runtime.parent_path() / "long-paths.replay";
    const fs::path output = runtime.parent_path() / "long-paths.out";
    std::ofstream(input) << script;
    std::vector<char*> cargv{const_cast<char*>(program.c_str()), const_cast<char*>("--headless"),
                             const_cast<char*>("--replay"), const_cast<char*>(input.c_str()), nullptr};
    std::vector<char*> cenv;
    for (auto& e : env) cenv.push_back(e.data());
    cenv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(out, 1);
        dup2(null, 2);
        if (chdir(program.parent_path().c_str()) != 0) _exit(127);
        execve(cargv[0], cargv.data(), cenv.data());
        _exit(127);
    }
    Outcome run;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    std::ifstream in(output);
    for (std::string line; std::getline(in, line);) run.lines.push_back(line);
    return run;
}

TEST(LongPaths, ALongTemporaryDirectoryStillServesTheQuestionFileAndThePictures) {
    AppFolder app(true);
    const fs::path tmp = DeepFolder(app.TempDir(), 400);
    // Ticket 2 (second cell of the chooser's first row): its first question has a picture.
    const Outcome r = RunProgram(app.Program(), "command 32773\ntap 70 62\nstate\nwidgets\n", tmp, app.RuntimeDir());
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
        fs::copy(entry.path(), deep / entry.path().filename(), fs::copy_options::overwrite_existing);
    // An exam on ticket 1, its first question answered: no box in an exam.
    const Outcome r = RunProgram(deep / "vireskalen", "command 32772\nkey Return\nkey 1\nstate\n", app.TempDir(),
                             app.RuntimeDir());
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(LinesStarting(r.lines, "box ").empty());
    // Exactly one statistics file anywhere in the tree, beside the program.
    std::vector<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(app.Root()))
        if (entry.path().filename() == "vireskal.cfg") found.push_back(entry.path());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], deep / "vireskal.cfg");
    std::ifstream in(found[0], std::ios::binary);
    std::vector<std::uint8_t> record((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(record.size(), 3224u);
    DeriveScrambleTable();
    ScrambleBytes(record.data(), static_cast<std::int32_t>(record.size()), 0);
    EXPECT_EQ(record[0x14] | (record[0x15] << 8), 1);  // question 1-1 asked once
}

}  // namespace
}  // namespace replay
