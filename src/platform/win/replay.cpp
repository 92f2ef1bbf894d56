// Replay mode: the program runs against a script instead of a person.
//
// Each script line is taken when a loop (the main loop or a nested modal
// one) has nothing left to do, so lines after a box has opened run while it
// is open. The clock is virtual and moves only with `wait`. Output lines go
// to standard output, flushed one by one; an error names the line on
// standard error and ends the run with status 2.
//
// Blanks are space, tab, vertical tab, form feed and carriage return: a line
// made only of them is blank, and they separate the words of a line. A
// `wait` is at most a day (MAX_WAIT_SECONDS), and every timer falls due in
// turn on the way; a line is at most MAX_LINE bytes.

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/win/internal.h"

namespace hh::win {
namespace {

struct Replay {
    std::FILE* in = nullptr;
    bool fromStdin = false;
    int lineNo = 0;
    std::string line;
    bool eof = false;
    bool closePosted = false;
};

Replay* replay = nullptr;

constexpr double MAX_WAIT_SECONDS = 86400;
constexpr std::size_t MAX_LINE = 64 * 1024;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }

void Out(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

[[noreturn]] void Fail(const std::string& what) {
    std::fflush(stdout);
    if (replay && !replay->eof)
        std::fprintf(stderr, "replay: line %d: %s: %s\n", replay->lineNo, what.c_str(),
                     replay->line.c_str());
    else std::fprintf(stderr, "replay: end of script: %s\n", what.c_str());
    std::fflush(stderr);
    std::exit(2);
}

std::string Quote(const std::u16string& text) {
    std::string s = sys::Utf8Of(text), out = "\"";
    for (char c : s) {
        if (c == '\n') out += "\\n";
        else if (c == '"') out += "\\\"";
        else if (c == '\\') out += "\\\\";
        else out += c;
    }
    return out + "\"";
}

bool ReadLine(std::string* out) {
    out->clear();
    if (replay->fromStdin) std::fflush(stdout);
    int c;
    bool any = false;
    bool tooLong = false;
    while ((c = std::getc(replay->in)) != EOF) {
        any = true;
        if (c == '\n') break;
        if (out->size() < MAX_LINE) *out += static_cast<char>(c);
        else tooLong = true;
    }
    if (!any) return false;
    if (tooLong) {
        ++replay->lineNo;
        out->resize(80);
        Fail("line longer than " + std::to_string(MAX_LINE) + " bytes");
    }
    return true;
}

bool ParseInteger(const std::string& t, long lo, long hi, long* out) {
    if (t.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(t.c_str(), &end, 10);
    if (errno || *end || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// A decimal number of seconds: digits with an optional fraction.
bool ParseSeconds(const std::string& t, double* out) {
    if (t.empty()) return false;
    int dots = 0, digits = 0;
    for (char c : t) {
        if (c == '.') ++dots;
        else if (c >= '0' && c <= '9') ++digits;
        else return false;
    }
    if (dots > 1 || digits == 0) return false;
    double v = std::strtod(t.c_str(), nullptr);
    if (!std::isfinite(v) || v > MAX_WAIT_SECONDS) return false;
    *out = v;
    return true;
}

struct Key {
    UINT vk = 0;
    bool ctrl = false;
};

bool ParseKey(const std::string& name, Key* key) {
    static const struct {
        const char* name;
        UINT vk;
    } named[] = {{"Return", VK_RETURN}, {"Escape", VK_ESCAPE}, {"Up", VK_UP},
                 {"Down", VK_DOWN},     {"Left", VK_LEFT},     {"Right", VK_RIGHT},
                 {"F1", VK_F1},         {"F2", VK_F2},         {"AppButton", VK_APP1}};
    for (const auto& n : named) {
        if (name == n.name) {
            key->vk = n.vk;
            return true;
        }
    }
    std::string rest = name;
    if (rest.rfind("Ctrl+", 0) == 0) {
        rest = rest.substr(5);
        if (rest.size() != 1 || !std::isalpha(static_cast<unsigned char>(rest[0]))) return false;
        key->ctrl = true;
        key->vk = static_cast<UINT>(std::toupper(static_cast<unsigned char>(rest[0])));
        return true;
    }
    if (rest.size() != 1) return false;
    unsigned char c = static_cast<unsigned char>(rest[0]);
    if (std::isdigit(c)) {
        key->vk = c;
        return true;
    }
    if (std::isalpha(c)) {
        key->vk = static_cast<UINT>(std::toupper(c));
        return true;
    }
    return false;
}

std::vector<std::string> Words(const std::string& s) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && IsBlank(s[i])) ++i;
        std::size_t start = i;
        while (i < s.size() && !IsBlank(s[i])) ++i;
        if (i > start) words.push_back(s.substr(start, i - start));
    }
    return words;
}

void Point(const std::vector<std::string>& w, int* x, int* y) {
    long vx = 0, vy = 0;
    if (w.size() != 3 || !ParseInteger(w[1], 0, ScreenWidth() - 1, &vx) ||
        !ParseInteger(w[2], 0, ScreenHeight() - 1, &vy))
        Fail("expected a point X Y on the screen");
    *x = static_cast<int>(vx);
    *y = static_cast<int>(vy);
}

HWND Main() {
    HWND main = MainWindow();
    if (!Live(main)) Fail("the program has no main window");
    return main;
}

void Execute(const std::string& raw) {
    std::string line = raw;
    std::size_t first = 0;
    while (first < line.size() && IsBlank(line[first])) ++first;
    if (first == line.size() || line[first] == '#') return;
    line = line.substr(first);
    while (!line.empty() && IsBlank(line.back())) line.pop_back();
    std::vector<std::string> w = Words(line);
    if (w.empty()) Fail("unknown line");
    const std::string& op = w[0];
    if (op == "tap" || op == "down" || op == "up") {
        int x = 0, y = 0;
        Point(w, &x, &y);
        if (op != "up") InputPenDown(x, y);
        if (op != "down") InputPenUp(x, y);
    } else if (op == "key" || op == "keydown" || op == "keyup") {
        Key key;
        if (w.size() != 2 || !ParseKey(w[1], &key)) Fail("unknown key");
        if (op != "keyup") InputKey(key.vk, true, key.ctrl);
        if (op != "keydown") InputKey(key.vk, false, key.ctrl);
    } else if (op == "command") {
        long id = 0;
        if (w.size() != 2 || !ParseInteger(w[1], 0, 0xFFFF, &id))
            Fail("expected a command identifier 0..65535");
        PostMessageW(Main(), WM_COMMAND, static_cast<WPARAM>(id), 0);
    } else if (op == "wait") {
        double seconds = 0;
        if (w.size() != 2 || !ParseSeconds(w[1], &seconds))
            Fail("expected a number of seconds up to 86400");
        RequestClockAdvance(static_cast<std::int64_t>(std::llround(seconds * 1e6)));
    } else if (op == "box") {
        if (w.size() != 2 || (w[1] != "OK" && w[1] != "Yes" && w[1] != "No"))
            Fail("expected box OK, Yes or No");
        HWND box = TopMessageBox();
        if (!box) Fail("no message box is open");
        if (!PressBoxButton(box, w[1])) Fail("the message box has no such button");
    } else if (op == "screenshot") {
        std::string file = line.substr(op.size());
        std::size_t start = 0;
        while (start < file.size() && IsBlank(file[start])) ++start;
        if (start == file.size() || start == 0) Fail("expected a file name");
        file = file.substr(start);
        if (file.find('\0') != std::string::npos) Fail("a file name holds no zero byte");
        if (!gdi::WritePng(file.c_str(), ComposedScreen())) Fail("cannot write the screenshot");
    } else if (op == "state") {
        if (w.size() != 1) Fail("state takes nothing");
        Out(ReplayStateLine());
    } else if (op == "widgets") {
        if (w.size() != 1) Fail("widgets takes nothing");
        Out(ReplayWidgetLines());
    } else if (op == "title") {
        if (w.size() != 1) Fail("title takes nothing");
        Out("title " + Quote(sys::WideOfUtf8(HostTitle())));
    } else if (op == "quit") {
        if (w.size() != 1) Fail("quit takes nothing");
        PostMessageW(Main(), WM_CLOSE, 0, 0);
    } else {
        Fail("unknown line");
    }
}

void Step() {
    if (replay->eof) {
        if (AnyModalOpen()) Fail("a message box, popup menu or dialog is still open");
        if (!replay->closePosted && Live(MainWindow())) {
            replay->closePosted = true;
            PostMessageW(MainWindow(), WM_CLOSE, 0, 0);
            return;
        }
        Fail("the program did not end");
    }
    if (!ReadLine(&replay->line)) {
        replay->eof = true;
        return;
    }
    ++replay->lineNo;
    Execute(replay->line);
}

}  // namespace

int RunReplay(const ReplayOptions& options, const std::function<int()>& runProgram) {
    Replay state;
    if (options.scriptPath == "-") {
        state.in = stdin;
        state.fromStdin = true;
    } else {
        state.in = std::fopen(options.scriptPath.c_str(), "r");
        if (!state.in) {
            std::fprintf(stderr, "replay: cannot open %s: %s\n", options.scriptPath.c_str(),
                         std::strerror(errno));
            return 2;
        }
    }
    replay = &state;
    SetBoxObserver(
        [](const std::u16string& caption, const std::u16string& text, UINT flags) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%02x", flags);
            Out("box " + Quote(caption) + " " + Quote(text) + " " + hex);
        },
        [](int result) { Out("result " + std::to_string(result)); });
    SetIdleHook(&Step);
    int status = runProgram();
    SetIdleHook(nullptr);
    SetBoxObserver(nullptr, nullptr);
    Out("exit " + std::to_string(status));
    if (!state.fromStdin) std::fclose(state.in);
    replay = nullptr;
    return status;
}

}  // namespace hh::win
