// The demo set's notice: on the first start in the desktop window with the
// demonstration set, a box says that it is a demo and where the command that
// loads the official tickets is. That it was said is kept in "notices.txt"
// beside the statistics file:
//
//   vireskalen notices 1
//   demo
//   check XXXXXXXX
//
// The first line names the format and its version; the lines after it are
// the notices already shown; the last is the FNV-1a hash (32 bits,
// hexadecimal) of the lines before it. A file that is not of this form, or
// fails its check, counts as none (the notice is shown again and the file
// written afresh). Headless and replay runs never show it and never touch
// the file.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/paths.h"
#include "data/fnv1a.h"
#include "core/question_set_name.h"
#include "data/question_bank.h"
#include "exercise/app_core.h"
#include "exercise/settings.h"
#include "platform/runtime.h"
#include "platform/sys/text.h"
#include "platform/window.h"
#include "shell/shell.h"
#include "ui/full_screen.h"

namespace fs = std::filesystem;

namespace {

constexpr char HEADER[] = "vireskalen notices 1";
constexpr char DEMO_LINE[] = "demo";
constexpr std::size_t MAX_FILE_BYTES = 4096;
constexpr char DEMO_SET_NAME[] = "Демонстрационный набор вопросов";

std::string CheckLine(const std::string& text) {
    const std::uint32_t hash = Fnv1a32(text.data(), text.size());
    char line[32];
    std::snprintf(line, sizeof line, "check %08x\n", unsigned(hash));
    return line;
}

bool DemoNoticeShown(const fs::path& file) {
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    if (ec || size > MAX_FILE_BYTES) return false;
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t last = text.size() < 2 ? std::string::npos : text.rfind('\n', text.size() - 2);
    if (last == std::string::npos || text.back() != '\n') return false;
    const std::string body = text.substr(0, last + 1);
    if (text.substr(last + 1) != CheckLine(body)) return false;
    if (body.rfind(std::string(HEADER) + "\n", 0) != 0) return false;
    return body.find(std::string("\n") + DEMO_LINE + "\n") != std::string::npos;
}

// The whole file written beside it and renamed over it.
void RememberDemoNotice(const fs::path& file) {
    const fs::path fresh = file.string() + ".new";
    {
        std::ofstream out(fresh, std::ios::binary | std::ios::trunc);
        const std::string body = std::string(HEADER) + "\n" + DEMO_LINE + "\n";
        out << body << CheckLine(body);
        out.flush();
        if (!out) {
            std::error_code ec;
            fs::remove(fresh, ec);
            return;
        }
    }
    std::error_code ec;
    fs::rename(fresh, file, ec);
    if (ec) fs::remove(fresh, ec);
}

}  // namespace

void ShowDemoNoticeOnce(AppCore& app) {
    if (!hh::InDesktopWindow() || !app.bank || !app.bank->container) return;
    if (ReadQuestionSetName(*app.bank->container) != DEMO_SET_NAME) return;
    const std::u16string path = LearnerFileBesideStatistics(u"notices.txt");
    if (path.empty()) return;
    const fs::path file = hh::sys::Utf8Of(path);
    if (DemoNoticeShown(file)) return;
    // Kept first: the notice is said once even when the program ends while
    // its box is open.
    RememberDemoNotice(file);
    ShowModalBox(MainWindowOf(app),
                 u"Сейчас в программе демонстрационный набор вопросов, а не билеты экзамена.\n"
                 u"Официальные билеты загружает команда «Загрузить официальные билеты…» "
                 u"меню «Файл».",
                 u"Вирескален", hh::MB_OK | hh::MB_ICONINFORMATION);
}
