// Runs the real program in replay mode from a private copy of the app
// folder: a script file, or line by line through its standard input.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <sys/types.h>

namespace replay {

namespace fs = std::filesystem;

// A private copy of the built app folder, with its own runtime and temporary
// directories; everything is removed again at the end of the test.
class AppFolder {
public:
    // withContainer false: the copy has no container.bin.
    explicit AppFolder(bool withContainer = false);
    ~AppFolder();
    AppFolder(const AppFolder&) = delete;
    AppFolder& operator=(const AppFolder&) = delete;

    const fs::path& Dir() const { return dir_; }
    fs::path Program() const { return dir_ / "vireskalen"; }
    fs::path RuntimeDir() const { return root_ / "runtime"; }
    fs::path TempDir() const { return root_ / "tmp"; }
    fs::path Root() const { return root_; }
    // Where the stand-in browser opener writes the addresses it was given.
    fs::path OpenedFile() const { return root_ / "opened.txt"; }

private:
    fs::path root_;
    fs::path dir_;
};

// Writes a container for tests into path: all 40 tickets of 20 questions,
// each with the correct answer "Верный ответ" and the others "Ответ N";
// ticket 2's first question has a picture, ticket 3's first question a long
// text. answers: the number of answers of every question (2..6).
void WriteTestContainer(const fs::path& path, int answers = 3);

// A container the size of the real question set: 800 questions, each with
// its own 240 × 112 picture.
void WriteFullSizeContainer(const fs::path& path);

struct Result {
    std::vector<std::string> lines;  // standard output
    std::string errors;              // standard error
    int status = -1;                 // exit status
    long maxRssKb = 0;               // peak resident memory of the process
    double cpuSeconds = 0;           // user and system time of the process
};

// Runs `vireskalen --headless --replay SCRIPT [extra]` in workDir (the app
// folder when empty) and waits for its end.
Result RunScript(const AppFolder& app, const fs::path& script,
                 const std::vector<std::string>& extra = {}, const fs::path& workDir = {});
// Runs the program with the given arguments and the script text on standard input.
Result RunWithInput(const AppFolder& app, const std::vector<std::string>& args,
                    const std::string& input, const fs::path& workDir = {});

// An interactive run: `--replay -`, one line at a time.
class Session {
public:
    explicit Session(const AppFolder& app, const std::vector<std::string>& extra = {});
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void Send(const std::string& line);
    // Sends `state` and returns every output line up to and including the
    // state line (boxes that opened, results, exit lines on the way).
    std::vector<std::string> Sync();
    // The state line now.
    std::string State();
    // The `widgets` lines now (panel line first).
    std::vector<std::string> Widgets();
    // Closes standard input, collects the rest of the output and the exit status.
    Result Finish();
    // Output lines read so far and not yet returned (since the last Sync).
    std::vector<std::string>& Pending() { return pending_; }
    // The program's process.
    pid_t Pid() const { return pid_; }

private:
    bool ReadLine(std::string* line, int timeoutMs);

    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string buffer_;
    std::vector<std::string> pending_;
};

// The value of key=value in a state line ("" when absent).
std::string Field(const std::string& stateLine, const std::string& key);
// The position (1-based) among the Button lines of the widget whose text is
// text; 0 when there is none.
int ButtonWithText(const std::vector<std::string>& widgets, const std::string& text);
// The lines that start with prefix.
std::vector<std::string> LinesStarting(const std::vector<std::string>& lines,
                                       const std::string& prefix);

}  // namespace replay
