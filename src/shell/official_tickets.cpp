// "Загрузить официальные билеты…": the category asked in a box, the open
// collection fetched (fetch.h, the library "vireskal-pack fetch" uses) on a
// worker thread while a progress box shows the bytes received, then the new
// set loaded at once. The library comes as the component "fetch.dll"
// (fetch_component.h), loaded when the command first runs and kept for the
// rest of the run; without it a box says so and nothing else happens. The progress box goes on in steps from the message
// loop: each step waits a moment for the worker, shows what it did and arms
// the next, so paints, input and the clock timer keep their turn.
//
// The new container is written beside the one in use under a name of its
// own, checked by loading it, and only then renamed over it: a cancel or any
// failure leaves the set in use as it was.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/paths.h"
#include "core/question_set_name.h"
#include "data/question_bank.h"
#include "exercise/app_core.h"
#include "exercise/engine.h"
#include "exercise/settings.h"
#include "fetch.h"
#include "fetch_component.h"
#include "pages/pages.h"
#include "platform/resource.h"
#include "platform/runtime.h"
#include "platform/sys/text.h"
#include "platform/system.h"
#include "platform/window.h"
#include "shell/shell.h"
#include "ui/full_screen.h"

namespace fs = std::filesystem;

namespace {

constexpr int ID_CATEGORY_AB = 101;
constexpr int ID_CATEGORY_CD = 102;
constexpr int ID_STATUS = 201;
constexpr int ID_BAR = 202;
constexpr hh::UINT_PTR STEP_TIMER = 1;
constexpr int BAR_RANGE = 1000;
// How long a step waits for the worker.
constexpr auto STEP_WAIT = std::chrono::milliseconds(50);
// When no bytes came for this long, the steps slow down to STALLED_STEP_MS
// and the loop rests in between.
constexpr auto STALL_AFTER = std::chrono::seconds(3);
constexpr hh::UINT STALLED_STEP_MS = 250;

const hh::WCHAR* const kCaption = u"Официальные билеты";

// The worker's progress, read by the progress box's steps.
struct FetchJob {
    std::mutex mutex;
    std::condition_variable changed;
    FetchStage stage = FetchStage::Downloading;
    std::int64_t received = 0, total = -1;
    std::chrono::steady_clock::time_point lastBytes = std::chrono::steady_clock::now();
    bool finished = false;
    FetchOutcome outcome;
    std::atomic<bool> cancel{false};

    std::u16string categoryLabel;  // "A, B" or "C, D"
    FetchOptions options;
    VkFetchCollectionFn fetch = nullptr;  // the component's entry point
    std::thread worker;

    static int Progress(void* context, int s, std::int64_t now, std::int64_t all) {
        FetchJob& job = *static_cast<FetchJob*>(context);
        std::lock_guard<std::mutex> lock(job.mutex);
        const auto newStage = FetchStage(s);
        if (newStage != job.stage || now != job.received)
            job.lastBytes = std::chrono::steady_clock::now();
        job.stage = newStage;
        job.received = now;
        job.total = all;
        job.changed.notify_all();
        return !job.cancel.load();
    }

    void Run() {
        VkFetchRequest request{};
        request.size = sizeof request;
        request.category = options.category.c_str();
        request.from = options.from.c_str();
        request.out = options.out.c_str();
        request.maxSeconds = options.maxSeconds;
        request.withReference = options.withReference;
        request.progress = &FetchJob::Progress;
        request.context = this;
        VkFetchResult result{};
        fetch(&request, &result);
        std::lock_guard<std::mutex> lock(mutex);
        outcome = FetchOutcome{FetchFailure(result.failure), result.error, result.setName};
        finished = true;
        changed.notify_all();
    }
};

// The component's entry point, loaded on first use; null when the component
// is missing or lacks it. The component stays loaded: the libraries it maps
// (glib's type system among them) are not made to be unloaded.
VkFetchCollectionFn FetchEntryPoint() {
    static hh::HMODULE component = nullptr;
    static VkFetchCollectionFn entry = nullptr;
    if (entry) return entry;
    if (!component) component = hh::LoadLibraryW(FETCH_COMPONENT_NAME);
    if (component)
        entry = reinterpret_cast<VkFetchCollectionFn>(hh::GetProcAddressW(component, FETCH_ENTRY_POINT));
    return entry;
}

FetchJob* activeJob = nullptr;  // the one the progress box shows

std::u16string Megabytes(std::int64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", double(bytes) / 1e6);
    std::string s = text;
    std::replace(s.begin(), s.end(), '.', ',');
    return hh::sys::WideOfUtf8(s) + u" МБ";
}

// --- The category box -------------------------------------------------------

hh::BOOL CategoryProc(hh::HWND dialog, hh::UINT message, hh::WPARAM wParam, hh::LPARAM) {
    if (message != hh::WM_COMMAND) return false;
    const int id = hh::LOWORD(wParam);
    if (id == ID_CATEGORY_AB || id == ID_CATEGORY_CD || id == hh::IDCANCEL) {
        hh::EndDialog(dialog, id);
        return true;
    }
    return id == hh::IDOK;  // Return picks nothing: a category is a button
}

// ID_CATEGORY_AB, ID_CATEGORY_CD, or IDCANCEL.
int AskCategory(hh::HWND owner) {
    static const std::u16string text =
        u"Билеты экзамена в ГИБДД загружаются из открытого собрания билетов на GitHub "
        u"(github.com/etspring/pdd_russia) — около " +
        hh::sys::WideOfUtf8(std::to_string(DEFAULT_COLLECTION_MEGABYTES)) +
        u" МБ. Загруженные билеты заменят набор вопросов, с которым работает программа.\n\n"
        u"Выберите категорию:";
    using K = hh::DialogControlKind;
    const hh::DialogTemplate box{0,
                                 kCaption,
                                 156,
                                 118,
                                 hh::WS_POPUP | hh::WS_CAPTION,
                                 u"MS Sans Serif",
                                 8,
                                 {{K::Static, text.c_str(), 0, 4, 4, 148, 88, 0},
                                  {K::Button, u"A, B", 0, 4, 96, 46, 16, ID_CATEGORY_AB},
                                  {K::Button, u"C, D", 0, 55, 96, 46, 16, ID_CATEGORY_CD},
                                  {K::Button, u"Отмена", 0, 106, 96, 46, 16, hh::IDCANCEL}}};
    return int(hh::DialogBoxIndirectParamW(instanceHandle, &box, owner, &CategoryProc, 0));
}

// --- The progress box -------------------------------------------------------

void Step(hh::HWND dialog) {
    FetchJob& job = *activeJob;
    std::unique_lock<std::mutex> lock(job.mutex);
    const std::int64_t seen = job.received;
    const FetchStage seenStage = job.stage;
    job.changed.wait_for(lock, STEP_WAIT, [&] {
        return job.finished || job.received != seen || job.stage != seenStage;
    });
    const bool finished = job.finished;
    const FetchStage stage = job.stage;
    const std::int64_t received = job.received, total = job.total;
    const bool stalled = stage == FetchStage::Downloading &&
                         std::chrono::steady_clock::now() - job.lastBytes >= STALL_AFTER;
    lock.unlock();

    if (finished) {
        job.worker.join();
        hh::EndDialog(dialog, hh::IDOK);
        return;
    }
    std::u16string status;
    int position = 0;
    if (job.cancel) {
        status = u"Загрузка прерывается…";
    } else if (stage == FetchStage::Importing) {
        status = u"Получено " + Megabytes(received) + u". Билеты готовятся к работе…";
        position = BAR_RANGE;
    } else {
        const std::int64_t expected =
            total > 0 ? total : std::int64_t(DEFAULT_COLLECTION_MEGABYTES) * 1000000;
        status = u"Загрузка билетов " + job.categoryLabel + u"\nПолучено " +
                 Megabytes(received) +
                 (total > 0 ? u" из " + Megabytes(total) : u" (всего около " +
                                   hh::sys::WideOfUtf8(std::to_string(DEFAULT_COLLECTION_MEGABYTES)) +
                                   u" МБ)");
        // Without an announced size the bar stops short of its end.
        position = int(std::min<std::int64_t>(total > 0 ? BAR_RANGE : BAR_RANGE * 95 / 100,
                                              received * BAR_RANGE / expected));
    }
    hh::SetDlgItemTextW(dialog, ID_STATUS, status.c_str());
    hh::SendDlgItemMessageW(dialog, ID_BAR, hh::PBM_SETPOS, hh::WPARAM(position), 0);
    hh::SetTimer(dialog, STEP_TIMER, stalled && !job.cancel ? STALLED_STEP_MS : 0, nullptr);
}

hh::BOOL ProgressProc(hh::HWND dialog, hh::UINT message, hh::WPARAM wParam, hh::LPARAM) {
    switch (message) {
        case hh::WM_INITDIALOG:
            hh::SendDlgItemMessageW(dialog, ID_BAR, hh::PBM_SETRANGE32, 0, BAR_RANGE);
            activeJob->worker = std::thread([] { activeJob->Run(); });
            hh::SetTimer(dialog, STEP_TIMER, 0, nullptr);
            return true;
        case hh::WM_TIMER:
            if (wParam != STEP_TIMER) return false;
            hh::KillTimer(dialog, STEP_TIMER);
            Step(dialog);
            return true;
        case hh::WM_COMMAND:
            if (hh::LOWORD(wParam) != hh::IDCANCEL) return true;  // Return does nothing
            [[fallthrough]];
        case hh::WM_CLOSE:
            // The box stays until the worker has stopped.
            activeJob->cancel = true;
            hh::SetDlgItemTextW(dialog, ID_STATUS, u"Загрузка прерывается…");
            hh::SetTimer(dialog, STEP_TIMER, 0, nullptr);
            return true;
        default:
            return false;
    }
}

void ShowProgress(hh::HWND owner, FetchJob& job) {
    using K = hh::DialogControlKind;
    const std::u16string first = u"Загрузка билетов " + job.categoryLabel + u"\nПолучено 0,0 МБ";
    const hh::DialogTemplate box{0,
                                 kCaption,
                                 156,
                                 76,
                                 hh::WS_POPUP | hh::WS_CAPTION,
                                 u"MS Sans Serif",
                                 8,
                                 {{K::Static, first.c_str(), 0, 4, 4, 148, 30, ID_STATUS},
                                  {K::Progress, nullptr, 0, 4, 38, 148, 9, ID_BAR},
                                  {K::Button, u"Отмена", 0, 52, 54, 52, 16, hh::IDCANCEL}}};
    activeJob = &job;
    hh::DialogBoxIndirectParamW(instanceHandle, &box, owner, &ProgressProc, 0);
    if (job.worker.joinable()) {
        // The box was taken down from outside: stop the worker and wait.
        job.cancel = true;
        job.worker.join();
    }
    activeJob = nullptr;
}

// --- Outcome ----------------------------------------------------------------

std::u16string FailureText(const FetchOutcome& outcome) {
    std::u16string text;
    switch (outcome.failure) {
        case FetchFailure::Unreachable:
            text = u"Не удалось связаться с сервером, где лежат билеты. Проверьте подключение к "
                   u"Интернету и повторите загрузку.";
            break;
        case FetchFailure::Cut:
            text = u"Загрузка прервалась, не дойдя до конца. Повторите её позже.";
            break;
        case FetchFailure::Server:
            text = u"Сервер не отдал билеты по своему адресу. Повторите загрузку позже.";
            break;
        case FetchFailure::Damaged:
            text = u"Загруженный архив повреждён или в нём нет билетов этой категории.";
            break;
        case FetchFailure::Disk:
            text = u"Не удалось записать файлы: возможно, диск заполнен или папка недоступна "
                   u"для записи.";
            break;
        default:
            text = u"Не удалось загрузить билеты.";
            break;
    }
    return text + u"\nНабор вопросов остался прежним.";
}

// Loads the container at path into a fresh bank; null when it cannot be.
std::unique_ptr<QuestionBank> LoadFrom(const std::u16string& path) {
    auto bank = std::make_unique<QuestionBank>();
    bank->chosenTicket = 1;
    bank->mistakeCount = 0;
    if (!LoadBank(*bank, DuplicateString(path.c_str()))) return nullptr;
    return bank;
}

void Fail(AppCore& app, const std::u16string& text, hh::UINT icon = hh::MB_ICONSTOP) {
    ShowModalBox(MainWindowOf(app), text.c_str(),
                 icon == hh::MB_ICONSTOP ? u"Ошибка" : kCaption, hh::MB_OK | icon);
}

}  // namespace

void LoadOfficialTickets(AppCore& app) {
    const hh::HWND owner = MainWindowOf(app);
    // The set changes under no run: leaving one asks first, as a mode does.
    if (app.run.mode != MODE_IDLE && !SwitchMode(app, MODE_IDLE)) return;
    const VkFetchCollectionFn fetch = FetchEntryPoint();
    if (!fetch) {
        Fail(app, u"Не найден компонент загрузки билетов (fetch.so) в папке программы: "
                  u"возможно, программа установлена не полностью.\nНабор вопросов остался "
                  u"прежним.");
        return;
    }
    const int choice = AskCategory(owner);
    if (choice != ID_CATEGORY_AB && choice != ID_CATEGORY_CD) return;

    // Where the program reads a set of the learner's own (ContainerFilePath):
    // beside it, or for an installed program in the learner's data folder.
    std::u16string target = ProgramFilePath(u"container.bin");
    if (ProgramFolderIsInstalled()) {
        const std::u16string folder = LearnerDataFolder(true);
        target = folder.empty() ? std::u16string() : folder + u"container.bin";
    }
    if (target.empty()) {
        Fail(app, u"Нет папки, куда можно записать билеты.\nНабор вопросов остался прежним.");
        return;
    }
    const std::u16string fresh = target + u".download";
    const fs::path freshPath = hh::sys::Utf8Of(fresh);
    std::error_code ec;
    fs::remove(freshPath, ec);

    FetchJob job;
    job.fetch = fetch;
    job.categoryLabel = choice == ID_CATEGORY_AB ? u"A, B" : u"C, D";
    job.options.category = choice == ID_CATEGORY_AB ? "A_B" : "C_D";
    if (const char* address = std::getenv(COLLECTION_ADDRESS_VARIABLE); address && *address)
        job.options.from = address;
    job.options.out = freshPath.string();
    ShowProgress(owner, job);

    const FetchOutcome& outcome = job.outcome;
    if (!hh::IsWindow(owner)) {
        // The program is ending (its window closed during the download).
        fs::remove(freshPath, ec);
        return;
    }
    if (outcome.failure == FetchFailure::Cancelled || job.cancel) {
        fs::remove(freshPath, ec);
        Fail(app, u"Загрузка отменена.\nНабор вопросов остался прежним.", hh::MB_ICONINFORMATION);
        return;
    }
    if (outcome.failure != FetchFailure::None) {
        fs::remove(freshPath, ec);
        Fail(app, FailureText(outcome));
        return;
    }
    // The new container must load before it replaces the one in use.
    if (!LoadFrom(fresh)) {
        fs::remove(freshPath, ec);
        Fail(app, u"Загруженные билеты не читаются.\nНабор вопросов остался прежним.");
        return;
    }
    fs::rename(freshPath, hh::sys::Utf8Of(target), ec);
    if (ec) {
        fs::remove(freshPath, ec);
        Fail(app, FailureText(FetchOutcome{FetchFailure::Disk, {}, {}}));
        return;
    }
    std::unique_ptr<QuestionBank> bank = LoadFrom(ContainerFilePath());
    if (!bank) {
        Fail(app, u"Загруженные билеты не читаются.");
        return;
    }
    // The statistics of the old set are saved, then those of the new one
    // taken up.
    SaveSettings(app);
    app.currentQuestion = nullptr;
    app.bank = std::move(bank);
    LoadSettings(app);
    app.run.mode = MODE_IDLE;
    ShowMainPage(app.page);
    InvalidateMainWindow(app);
    const std::string name = app.bank->container ? ReadQuestionSetName(*app.bank->container) : "";
    hh::SetHostWindowTitle(HostWindowTitle(name));
    const std::u16string done = u"Билеты загружены: " + hh::sys::WideOfUtf8(name) + u".";
    ShowModalBox(owner, done.c_str(), kCaption, hh::MB_OK | hh::MB_ICONINFORMATION);
}
