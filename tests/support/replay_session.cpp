#include "support/replay_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "data/container_writer.h"
#include "data/scramble.h"
#include "platform/system.h"
#include "support/jpeg.h"
#include "support/temp_dir.h"

extern char** environ;

namespace replay {

namespace {

constexpr int TIMEOUT_MS = 60000;  // generous: the sanitizer build is slow

fs::path MakePrivateRoot() {
    fs::path root = vktest::MakeTempDir("vk-replay");
    if (root.empty()) throw std::runtime_error("mkdtemp failed");
    return root;
}

// Code page 1251 of UTF-8 text, through the platform's conversions.
std::string ToCp1251(const std::string& utf8) {
    const int length = static_cast<int>(utf8.size());
    std::u16string wide(static_cast<std::size_t>(hh::MultiByteToWideChar(
                            hh::CP_UTF8, 0, utf8.data(), length, nullptr, 0)),
                        u'\0');
    hh::MultiByteToWideChar(hh::CP_UTF8, 0, utf8.data(), length, wide.data(),
                            static_cast<int>(wide.size()));
    const int wideLength = static_cast<int>(wide.size());
    std::string out(static_cast<std::size_t>(hh::WideCharToMultiByte(hh::CP_1251, 0, wide.data(),
                                                                     wideLength, nullptr, 0)),
                    '\0');
    hh::WideCharToMultiByte(hh::CP_1251, 0, wide.data(), wideLength, out.data(),
                            static_cast<int>(out.size()));
    return out;
}

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// A JPEG picture: a sky, a road and a sign (w × h; the sign moves with seed).
std::vector<std::uint8_t> TestJpeg(int w = 200, int h = 120, int seed = 0) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            unsigned char* p = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
            const bool road = y > 70 && std::abs(x - w / 2) < (y - 60) * 2;
            const int dx = x - (150 + seed * 7) % w, dy = y - 35 - seed % 20;
            const bool sign = dx * dx + dy * dy < 20 * 20;
            if (sign) {
                p[0] = 210;
                p[1] = 30;
                p[2] = 40;
            } else if (road) {
                p[0] = 90;
                p[1] = 90;
                p[2] = 95;
            } else if (y > 70) {
                p[0] = 70;
                p[1] = static_cast<unsigned char>(150 + (x * y + seed) % 40);
                p[2] = 60;
            } else {
                p[0] = 150;
                p[1] = 200;
                p[2] = 240;
            }
        }
    }
    return vktest::CompressRgb(rgb, w, h, vktest::Chroma::Full, 90);
}

std::vector<std::string> Environment(const AppFolder& app) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.rfind("XDG_RUNTIME_DIR=", 0) == 0 || entry.rfind("TMPDIR=", 0) == 0) continue;
        if (entry.rfind("PATH=", 0) == 0) {
            // The stand-in browser opener comes first.
            env.push_back("PATH=" + (app.Root() / "bin").string() + ":" + entry.substr(5));
            continue;
        }
        env.push_back(entry);
    }
    env.push_back("XDG_RUNTIME_DIR=" + app.RuntimeDir().string());
    env.push_back("TMPDIR=" + app.TempDir().string());
    return env;
}

struct Child {
    pid_t pid;
    int in;
    int out;
};

// Starts the program with stdin and stdout as pipes, stderr into errFile.
Child Spawn(const AppFolder& app, const std::vector<std::string>& args, const fs::path& workDir,
            const fs::path& errFile) {
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) throw std::runtime_error("pipe failed");
    std::vector<std::string> argv{app.Program().string()};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::vector<std::string> env = Environment(app);
    // Everything the child needs is made before it starts: it is started by
    // vfork, so that no copy of this (possibly large) process is made, and
    // calls nothing but system calls before execve.
    std::vector<char*> cargv, cenv;
    for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
    cargv.push_back(nullptr);
    for (const auto& e : env) cenv.push_back(const_cast<char*>(e.c_str()));
    cenv.push_back(nullptr);
    const std::string dir = (workDir.empty() ? app.Dir() : workDir).string();
    const std::string errPath = errFile.string();
    const pid_t pid = vfork();
    if (pid == 0) {
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err >= 0) dup2(err, 2);
        close(toChild[1]);
        close(fromChild[0]);
        if (chdir(dir.c_str()) != 0) _exit(127);
        execve(cargv[0], cargv.data(), cenv.data());
        _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    signal(SIGPIPE, SIG_IGN);
    return {pid, toChild[1], fromChild[0]};
}

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int WaitExit(pid_t pid, long* maxRssKb = nullptr, double* cpuSeconds = nullptr) {
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) < 0) return -1;
    if (maxRssKb != nullptr) *maxRssKb = usage.ru_maxrss;
    if (cpuSeconds != nullptr) {
        *cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream s(text);
    std::string line;
    while (std::getline(s, line)) lines.push_back(line);
    return lines;
}

int errorFileCounter = 0;

}  // namespace

AppFolder::AppFolder(bool withContainer) {
    root_ = MakePrivateRoot();
    dir_ = root_ / "app";
    fs::create_directories(dir_);
    fs::create_directories(RuntimeDir());
    fs::create_directories(TempDir());
    fs::permissions(RuntimeDir(), fs::perms::owner_all, fs::perm_options::replace);
    // A stand-in for the desktop's opener: records the address instead of
    // starting a browser.
    fs::create_directories(root_ / "bin");
    const fs::path opener = root_ / "bin" / "xdg-open";
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" << OpenedFile().string()
                          << "\"\n";
    fs::permissions(opener, fs::perms::owner_all, fs::perm_options::replace);
    // The program and its components only: the programs and the modules.
    // Whatever a run by hand left in the build's folder (the learner's
    // files, a container fetched there) stays out of the test's copy.
    for (const auto& entry : fs::directory_iterator(VK_TEST_APP_DIR)) {
        if (!entry.is_regular_file()) continue;
        const fs::path& path = entry.path();
        const bool program =
            (entry.status().permissions() & fs::perms::owner_exec) != fs::perms::none;
        if (!program && path.extension() != ".so") continue;
        fs::copy_file(path, dir_ / path.filename());
    }
    if (withContainer) WriteTestContainer(dir_ / "container.bin");
}

AppFolder::~AppFolder() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

void WriteTestContainer(const fs::path& path, int answers) {
    DeriveScrambleTable();
    std::string text = "1\n40\n";
    for (int t = 1; t <= 40; ++t) {
        for (int n = 1; n <= 20; ++n) {
            const int correct = (t + n) % answers + 1;
            std::string picture = (t == 2 && n == 1) ? "p2_1" : "";
            std::string question =
                "Текст вопроса " + std::to_string(t) + "-" + std::to_string(n) + ".";
            if (t == 3 && n == 1) {
                question.clear();
                for (int i = 0; i < 24; ++i)
                    question += "Длинный текст вопроса, который не помещается на одном экране. ";
            }
            std::string hint =
                "Подсказка к вопросу " + std::to_string(t) + "-" + std::to_string(n) + ".";
            if (t == 3 && n == 1) {
                // A hint of 25 lines in its box.
                for (int i = 1; i <= 24; ++i)
                    hint += " Строка " + std::to_string(i + 1) + " подсказки.";
                hint += " Последняя.";
            }
            std::string line = std::to_string(t) + "|" + std::to_string(n) + "|" + picture + "|" +
                               std::to_string(correct) + "|" + hint + "|" + question;
            for (int a = 1; a <= answers; ++a)
                line += "|" +
                        (a == correct ? std::string("Верный ответ") : "Ответ " + std::to_string(a));
            text += line + "\r\n";
        }
    }
    std::vector<ContainerInput> entries;
    entries.push_back({"exam.txt", Bytes(ToCp1251(text))});
    entries.push_back({"p2_1.j", TestJpeg()});
    std::string error;
    if (!WriteContainer(path.string(), entries, &error))
        throw std::runtime_error("cannot write the test container: " + error);
}

void WriteFullSizeContainer(const fs::path& path) {
    DeriveScrambleTable();
    std::string text = "1\n40\n";
    std::vector<ContainerInput> entries;
    entries.push_back({"exam.txt", {}});
    for (int t = 1; t <= 40; ++t) {
        for (int n = 1; n <= 20; ++n) {
            const std::string id = std::to_string(t) + "_" + std::to_string(n);
            const int correct = (t * 7 + n) % 4 + 1;
            std::string line =
                std::to_string(t) + "|" + std::to_string(n) + "|p" + id + "|" +
                std::to_string(correct) + "|Подсказка: правильный ответ указан в правилах.|" +
                "Какой ответ верен в ситуации, показанной на рисунке, для вопроса " + id + "?";
            for (int a = 1; a <= 4; ++a)
                line += "|" + (a == correct ? std::string("Верный ответ")
                                            : "Ответ номер " + std::to_string(a));
            text += line + "\r\n";
            entries.push_back({"p" + id + ".j", TestJpeg(240, 112, t * 20 + n)});
        }
    }
    entries[0].bytes = Bytes(ToCp1251(text));
    std::string error;
    if (!WriteContainer(path.string(), entries, &error))
        throw std::runtime_error("cannot write the container: " + error);
}

Result RunWithInput(const AppFolder& app, const std::vector<std::string>& args,
                    const std::string& input, const fs::path& workDir) {
    const fs::path errFile = app.Root() / ("stderr-" + std::to_string(++errorFileCounter) + ".txt");
    Child child = Spawn(app, args, workDir, errFile);
    std::size_t written = 0;
    while (written < input.size()) {
        const ssize_t n = write(child.in, input.data() + written, input.size() - written);
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    close(child.in);
    std::string output;
    char buffer[4096];
    for (;;) {
        pollfd p{child.out, POLLIN, 0};
        if (poll(&p, 1, TIMEOUT_MS) <= 0) {
            kill(child.pid, SIGKILL);
            break;
        }
        const ssize_t n = read(child.out, buffer, sizeof buffer);
        if (n <= 0) break;
        output.append(buffer, static_cast<std::size_t>(n));
    }
    close(child.out);
    Result result;
    result.status = WaitExit(child.pid);
    result.lines = SplitLines(output);
    result.errors = ReadAll(errFile);
    return result;
}

Result RunScript(const AppFolder& app, const fs::path& script,
                 const std::vector<std::string>& extra, const fs::path& workDir) {
    std::vector<std::string> args{"--headless", "--replay", script.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunWithInput(app, args, "", workDir);
}

Session::Session(const AppFolder& app, const std::vector<std::string>& extra) {
    std::vector<std::string> args{"--headless", "--replay", "-"};
    args.insert(args.end(), extra.begin(), extra.end());
    const fs::path errFile = app.Root() / ("stderr-" + std::to_string(++errorFileCounter) + ".txt");
    Child child = Spawn(app, args, {}, errFile);
    pid_ = child.pid;
    in_ = child.in;
    out_ = child.out;
}

Session::~Session() {
    if (in_ >= 0) close(in_);
    if (out_ >= 0) close(out_);
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

void Session::Send(const std::string& line) {
    const std::string data = line + "\n";
    if (in_ < 0 || write(in_, data.data(), data.size()) != static_cast<ssize_t>(data.size()))
        throw std::runtime_error("the program no longer reads its input");
}

bool Session::ReadLine(std::string* line, int timeoutMs) {
    for (;;) {
        const std::size_t end = buffer_.find('\n');
        if (end != std::string::npos) {
            *line = buffer_.substr(0, end);
            buffer_.erase(0, end + 1);
            return true;
        }
        pollfd p{out_, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) return false;
        char chunk[4096];
        const ssize_t n = read(out_, chunk, sizeof chunk);
        if (n <= 0) return false;
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
}

std::vector<std::string> Session::Sync() {
    Send("state");
    std::vector<std::string> lines;
    lines.swap(pending_);
    std::string line;
    while (ReadLine(&line, TIMEOUT_MS)) {
        lines.push_back(line);
        if (line.rfind("state ", 0) == 0) return lines;
    }
    throw std::runtime_error("no state line from the program");
}

std::string Session::State() {
    const std::vector<std::string> lines = Sync();
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) pending_.push_back(lines[i]);
    return lines.back();
}

std::vector<std::string> Session::Widgets() {
    Send("widgets");
    std::vector<std::string> lines = Sync();
    lines.pop_back();  // the state line
    std::vector<std::string> widgets;
    bool inside = false;
    for (const std::string& line : lines) {
        if (line.rfind("panel y=", 0) == 0) inside = true;
        if (inside) widgets.push_back(line);
        else pending_.push_back(line);
    }
    return widgets;
}

Result Session::Finish() {
    close(in_);
    in_ = -1;
    Result result;
    result.lines.swap(pending_);
    std::string line;
    while (ReadLine(&line, TIMEOUT_MS)) result.lines.push_back(line);
    close(out_);
    out_ = -1;
    result.status = WaitExit(pid_, &result.maxRssKb, &result.cpuSeconds);
    pid_ = -1;
    return result;
}

std::string Field(const std::string& stateLine, const std::string& key) {
    const std::string marker = " " + key + "=";
    const std::size_t at = stateLine.find(marker);
    if (at == std::string::npos) return "";
    const std::size_t start = at + marker.size();
    const std::size_t end = stateLine.find(' ', start);
    return stateLine.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

int ButtonWithText(const std::vector<std::string>& widgets, const std::string& text) {
    int position = 0;
    for (const std::string& line : widgets) {
        if (line.rfind("Button ", 0) != 0) continue;
        ++position;
        if (line.find("text=\"" + text + "\"") != std::string::npos) return position;
    }
    return 0;
}

std::vector<std::string> LinesStarting(const std::vector<std::string>& lines,
                                       const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
}

}  // namespace replay
