// fetch's private working folder "vireskal-fetch-XXXXXX" in the temporary
// folder: locked while the run lives, removed with everything in it when the
// run ends, fails or is interrupted (SIGINT, SIGTERM, SIGHUP), and, when a
// run died without removing it, by the next run.
#pragma once

#include <filesystem>
#include <string>
#include <thread>

class WorkFolder {
public:
    WorkFolder() = default;
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    // Removes this user's abandoned work folders (their lock free) in
    // $TMPDIR (or /tmp), then makes and locks a fresh one. Until the object
    // goes, an interrupting signal removes the folder and then ends the
    // process by that signal. False with *error when no folder can be made.
    bool Make(std::string* error);
    const std::filesystem::path& Path() const { return path_; }

private:
    void Watch();

    std::filesystem::path path_;
    int lock_ = -1;        // the held lock on PATH/.lock
    int signals_ = -1;     // a signalfd of the interrupting signals
    int stop_ = -1;        // an eventfd that ends the watcher
    bool masked_ = false;  // the signals are blocked in this thread
    std::thread watcher_;
};

// The name prefix of the work folders.
inline constexpr char WORK_FOLDER_PREFIX[] = "vireskal-fetch-";
