// "Загрузить официальные билеты…" in the real program, in replay mode,
// against a loopback server standing in for the public collection (the
// address replaced through VK_COLLECTION_ADDRESS): a whole download loads
// the new set at once and names it in the title; a cancel, a download cut
// short and a port where nothing listens each leave the set in use as it
// was, with a box that says so.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <locale.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/http_server.h"
#include "support/replay_session.h"

namespace {

using namespace replay;
namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The demo bank's files under pdd_russia-master/ as a .tar.gz, laid out as
// the public collection's archive is.
std::string DemoCollectionArchive() {
    const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    const locale_t previous = uselocale(utf8);
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(VK_DEMO_DIR))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    archive* a = archive_write_new();
    archive_write_add_filter_gzip(a);
    archive_write_set_format_pax_restricted(a);
    archive_write_set_bytes_per_block(a, 0);
    std::vector<char> buffer(64 << 20);
    std::size_t used = 0;
    archive_write_open_memory(a, buffer.data(), buffer.size(), &used);
    for (const fs::path& file : files) {
        const std::string data = ReadBytes(file);
        const std::string name =
            "pdd_russia-master/" + fs::relative(file, VK_DEMO_DIR).string();
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, name.c_str());
        archive_entry_set_size(e, la_int64_t(data.size()));
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_mtime(e, 1742000000, 0);  // 15.03.2025 UTC
        archive_write_header(a, e);
        archive_write_data(a, data.data(), data.size());
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
    uselocale(previous);
    freelocale(utf8);
    return std::string(buffer.data(), used);
}

// Serves the archive whole, cut (half of the announced length, then the
// connection closes) and stalled (half, then nothing until released).
class CollectionServer {
public:
    explicit CollectionServer(std::string archive) : archive_(std::move(archive)) {
        server_.Routes().Get("/whole.tar.gz", [this](const httplib::Request&,
                                                     httplib::Response& res) {
            res.set_content(archive_, "application/gzip");
        });
        server_.Routes().Get("/cut.tar.gz", [this](const httplib::Request&,
                                                   httplib::Response& res) {
            Half(res, false);
        });
        server_.Routes().Get("/stalled.tar.gz", [this](const httplib::Request&,
                                                       httplib::Response& res) {
            Half(res, true);
        });
        server_.Start();
    }
    ~CollectionServer() { Release(); }
    std::string Url(const std::string& path) const { return server_.Url(path); }
    // Lets the stalled answer end (its connection closes).
    void Release() {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        wake_.notify_all();
    }

private:
    void Half(httplib::Response& res, bool stall) {
        res.set_content_provider(
            archive_.size(), "application/gzip",
            [this, stall](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                const std::size_t half = archive_.size() / 2;
                if (offset < half) return sink.write(archive_.data() + offset, half - offset);
                if (stall) {
                    std::unique_lock<std::mutex> lock(mutex_);
                    wake_.wait_for(lock, std::chrono::seconds(120), [this] { return released_; });
                }
                return false;  // the connection ends before the body does
            });
    }

    std::string archive_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool released_ = false;
    vktest::LocalHttpServer server_;
};

// F1 opens "Файл"; its sixth item is the command (the reset above it, "Выход" below). The category box's
// buttons lie at the foot of the screen; the progress box's "Отмена" below
// its bar.
const char* OPEN_AND_PICK_AB =
    "key F1\n"
    "tap 100 256\n"
    "tap 45 268\n";
const char* PROGRESS_CANCEL = "tap 120 222\n";

struct DownloadRun {
    Result result;
    std::vector<std::string> boxes, titles;  // titles: before and after
};

DownloadRun Download(const AppFolder& app, const std::string& address, const std::string& middle) {
    setenv("VK_COLLECTION_ADDRESS", address.c_str(), 1);
    DownloadRun run;
    run.result = RunWithInput(app, {"--headless", "--replay", "-"},
                              "title\n" + std::string(OPEN_AND_PICK_AB) + middle +
                                  "box OK\ntitle\nstate\n");
    unsetenv("VK_COLLECTION_ADDRESS");
    run.boxes = LinesStarting(run.result.lines, "box ");
    run.titles = LinesStarting(run.result.lines, "title ");
    return run;
}

// Runs with files limited to maxBytes, as a nearly full disk would have
// them: a write past it fails (EFBIG) instead of ending the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t maxBytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved_;
        limited.rlim_cur = maxBytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_{};
    sighandler_t previous_ = SIG_DFL;
};

// Nothing of the download is left beside the container or in the
// temporary folder.
void ExpectNoLeftovers(const AppFolder& app) {
    EXPECT_FALSE(fs::exists(app.Dir() / "container.bin.download"));
    for (const auto& e : fs::directory_iterator(app.TempDir()))
        EXPECT_NE(e.path().filename().string().rfind("vireskal-fetch-", 0), 0u) << e.path();
}

TEST(OfficialTickets, AWholeDownloadLoadsTheSetAtOnce) {
    CollectionServer server(DemoCollectionArchive());
    AppFolder app(true);
    const DownloadRun run = Download(app, server.Url("/whole.tar.gz"), "");
    ASSERT_EQ(run.result.status, 0) << run.result.errors;
    const std::string name = "Билеты A, B (pdd_russia-master, 15.03.2025)";
    ASSERT_EQ(run.boxes.size(), 1u) << run.result.errors;
    EXPECT_EQ(run.boxes[0], "box \"Официальные билеты\" \"Билеты загружены: " + name + ".\" 0x40");
    ASSERT_EQ(run.titles.size(), 2u);
    EXPECT_EQ(run.titles[1], "title \"Вирескален — " + name + "\"");
    EXPECT_EQ(Field(LinesStarting(run.result.lines, "state ").at(0), "mode"), "3");
    ExpectNoLeftovers(app);
    // The statistics follow the set: the old set's are kept aside under its
    // digest, to come back with it.
    int keptAside = 0;
    for (const auto& e : fs::directory_iterator(app.Dir())) {
        const std::string name = e.path().filename().string();
        if (name.rfind("vireskal-", 0) == 0 && e.path().extension() == ".cfg") ++keptAside;
    }
    EXPECT_EQ(keptAside, 1);

    // The next start reads the new set, and a training run takes its questions.
    const Result again = RunWithInput(app, {"--headless", "--replay", "-"},
                                      "title\nkey F1\ntap 100 149\nstate\n");
    ASSERT_EQ(again.status, 0) << again.errors;
    EXPECT_EQ(LinesStarting(again.lines, "title ").at(0), "title \"Вирескален — " + name + "\"");
    const std::string state = LinesStarting(again.lines, "state ").at(0);
    EXPECT_EQ(Field(state, "mode"), "0");
    EXPECT_NE(Field(state, "question"), "-");
}

TEST(OfficialTickets, ACancelACutDownloadAndNoServerLeaveTheSetInUse) {
    CollectionServer server(DemoCollectionArchive());
    struct Case {
        const char* what;
        std::string address;
        std::string middle;  // lines while the progress box is open
        std::string box;
        rlim_t fileLimit = 0;  // the largest file the program may write (0: any)
    } cases[] = {
        {"cancelled while the server stalls", server.Url("/stalled.tar.gz"), PROGRESS_CANCEL,
         "box \"Официальные билеты\" \"Загрузка отменена.\\nНабор вопросов остался прежним.\" "
         "0x40"},
        {"cut short", server.Url("/cut.tar.gz"), "",
         "box \"Ошибка\" \"Загрузка прервалась, не дойдя до конца. Повторите её позже.\\nНабор "
         "вопросов остался прежним.\" 0x10"},
        {"nothing listening",
         "http://127.0.0.1:" + std::to_string(vktest::ClosedPort()) + "/whole.tar.gz", "",
         "box \"Ошибка\" \"Не удалось связаться с сервером, где лежат билеты. Проверьте "
         "подключение к Интернету и повторите загрузку.\\nНабор вопросов остался прежним.\" "
         "0x10"},
        {"a full disk", server.Url("/whole.tar.gz"), "",
         "box \"Ошибка\" \"Не удалось записать файлы: возможно, диск заполнен или папка "
         "недоступна для записи.\\nНабор вопросов остался прежним.\" 0x10",
         512 * 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppFolder app(true);
        const std::string before = ReadBytes(app.Dir() / "container.bin");
        DownloadRun run;
        {
            std::unique_ptr<FileSizeLimit> limit;
            if (c.fileLimit) limit = std::make_unique<FileSizeLimit>(c.fileLimit);
            run = Download(app, c.address, c.middle);
        }
        EXPECT_EQ(run.result.status, 0) << run.result.errors;
        ASSERT_EQ(run.boxes.size(), 1u) << run.result.errors;
        EXPECT_EQ(run.boxes[0], c.box);
        ASSERT_EQ(run.titles.size(), 2u);
        EXPECT_EQ(run.titles[1], run.titles[0]);
        EXPECT_EQ(ReadBytes(app.Dir() / "container.bin"), before);
        ExpectNoLeftovers(app);
    }
}

// The category box's "Отмена" goes back with nothing asked of the network.
TEST(OfficialTickets, TheCategoryBoxCanBeLeft) {
    AppFolder app(true);
    setenv("VK_COLLECTION_ADDRESS", "http://127.0.0.1:1/never.tar.gz", 1);
    const Result r = RunWithInput(app, {"--headless", "--replay", "-"},
                                  "title\nkey F1\ntap 100 256\ntap 195 268\ntitle\nstate\n");
    unsetenv("VK_COLLECTION_ADDRESS");
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_TRUE(LinesStarting(r.lines, "box ").empty());
    const auto titles = LinesStarting(r.lines, "title ");
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(titles[1], titles[0]);
}

// Without the fetch component beside the program the command says so in a
// box before anything is asked, and the set stays as it was.
TEST(OfficialTickets, AMissingComponentIsToldInABox) {
    AppFolder app(true);
    ASSERT_TRUE(fs::remove(app.Dir() / "fetch.so"));
    setenv("VK_COLLECTION_ADDRESS", "http://127.0.0.1:1/never.tar.gz", 1);
    const Result r = RunWithInput(app, {"--headless", "--replay", "-"},
                                  "title\nkey F1\ntap 100 256\nbox OK\ntitle\nstate\n");
    unsetenv("VK_COLLECTION_ADDRESS");
    ASSERT_EQ(r.status, 0) << r.errors;
    const auto boxes = LinesStarting(r.lines, "box ");
    ASSERT_EQ(boxes.size(), 1u) << r.errors;
    EXPECT_EQ(boxes[0],
              "box \"Ошибка\" \"Не найден компонент загрузки билетов (fetch.so) в папке "
              "программы: возможно, программа установлена не полностью.\\nНабор вопросов "
              "остался прежним.\" 0x10");
    const auto titles = LinesStarting(r.lines, "title ");
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(titles[1], titles[0]);
}

}  // namespace

namespace {

// Headless and replay runs start on the demo set as they always did: no
// notice, and no file of it.
TEST(DemoNotice, IsNeverShownHeadless) {
    replay::AppFolder app(false);
    fs::copy_file(fs::path(VK_TEST_APP_DIR) / "container.bin", app.Dir() / "container.bin");
    const Result r = RunWithInput(app, {"--headless", "--replay", "-"}, "title\nstate\n");
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(LinesStarting(r.lines, "title ").at(0),
              "title \"Вирескален — Демонстрационный набор вопросов\"");
    EXPECT_TRUE(LinesStarting(r.lines, "box ").empty());
    EXPECT_FALSE(fs::exists(app.Dir() / "notices.txt"));
}

}  // namespace
