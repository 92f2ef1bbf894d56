// The update check against a local HTTP server on the loopback address: every
// outcome with its box, the edge cases of the answer, the time-out, no server,
// a missing or incomplete component, and the component released after each
// check.
#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/site.h"
#include "net/update_check.h"
#include "platform/runtime.h"
#include "platform/system.h"
#include "support/http_server.h"
#include "support/utf8.h"

namespace fs = std::filesystem;
namespace ht = hh::testing;

namespace {

// The test server: each case is a path prefix before "/checkUpdate.php".
class Server {
public:
    Server() {
        auto answer = [](const char* body) {
            return [body](const httplib::Request&, httplib::Response& res) {
                res.set_content(body, "text/plain");
            };
        };
        server_.Routes().Get(
            "/latest/checkUpdate.php", [this](const httplib::Request& req, httplib::Response& res) {
                std::lock_guard<std::mutex> lock(mutex_);
                agent_ = req.get_header_value("User-Agent");
                prog_ = req.get_param_value("prog");
                code_ = req.get_param_value("code");
                res.set_content("ANS|1.0|http://vireskalen.example/download|", "text/plain");
            });
        server_.Routes().Get("/newer/checkUpdate.php",
                             answer("ANS|1.1|http://vireskalen.example/download|"));
        server_.Routes().Get("/longer-version/checkUpdate.php", answer("ANS|1.05|"));
        server_.Routes().Get("/short-version/checkUpdate.php", answer("ANS|1.|"));
        server_.Routes().Get("/empty-version/checkUpdate.php", answer("ANS||"));
        server_.Routes().Get("/lower/checkUpdate.php", answer("ans|1.0|"));
        server_.Routes().Get("/no-separator/checkUpdate.php", answer("ANS"));
        server_.Routes().Get("/one-separator/checkUpdate.php", answer("ANS|1.0"));
        server_.Routes().Get("/empty/checkUpdate.php",
                             [](const httplib::Request&, httplib::Response& res) {
                                 res.status = 200;
                                 res.set_content("", "text/plain");
                             });
        server_.Routes().Get(
            "/html/checkUpdate.php", [](const httplib::Request&, httplib::Response& res) {
                res.status = 404;
                res.set_content("<html><body><h1>404 Not Found</h1></body></html>", "text/html");
            });
        server_.Routes().Get("/long/checkUpdate.php",
                             [](const httplib::Request&, httplib::Response& res) {
                                 res.set_content(LongBody(), "text/plain");
                             });
        server_.Routes().Get(
            "/chunked/checkUpdate.php", [](const httplib::Request&, httplib::Response& res) {
                res.set_chunked_content_provider(
                    "text/plain", [](std::size_t offset, httplib::DataSink& sink) {
                        static const char* pieces[] = {"AN", "S|1", ".1|", "and the rest"};
                        (void)offset;
                        for (const char* p : pieces) {
                            sink.write(p, std::strlen(p));
                            std::this_thread::sleep_for(std::chrono::milliseconds(20));
                        }
                        sink.done();
                        return true;
                    });
            });
        server_.Routes().Get("/redirect/checkUpdate.php",
                             [](const httplib::Request& req, httplib::Response& res) {
                                 res.set_redirect("/newer/checkUpdate.php?" + std::string("prog=") +
                                                  req.get_param_value("prog"));
                             });
        server_.Routes().Get("/loop/checkUpdate.php",
                             [](const httplib::Request&, httplib::Response& res) {
                                 res.set_redirect("/loop/checkUpdate.php");
                             });
        server_.Routes().Get("/to-file/checkUpdate.php",
                             [](const httplib::Request&, httplib::Response& res) {
                                 res.set_redirect("file:///etc/passwd");
                             });
        server_.Start();
    }
    std::string Base(const std::string& name) const { return server_.Url("/" + name); }
    static std::string LongBody() { return "ANS|1.0|" + std::string(3000, 'x'); }
    std::string Agent() {
        std::lock_guard<std::mutex> lock(mutex_);
        return agent_;
    }
    std::string Query() {
        std::lock_guard<std::mutex> lock(mutex_);
        return "prog=" + prog_ + "&code=" + code_;
    }

private:
    vktest::LocalHttpServer server_;
    std::mutex mutex_;
    std::string agent_, prog_, code_;
};

using vktest::ClosedPort;
using vktest::SilentListener;

struct Box {
    std::string caption, text;
    hh::UINT flags = 0;
};

class UpdateCheck : public testing::Test {
protected:
    void SetUp() override {
        setenv("VK_MODULE_DIR", VK_TEST_MODULE_DIR, 1);
        ht::StartHeadless();
        ht::SetBoxObserver(
            [this](const std::u16string& caption, const std::u16string& text, hh::UINT flags) {
                boxes.push_back({vktest::Utf8(caption), vktest::Utf8(text), flags});
            });
        // Whoever waits for input while a box is open presses its OK.
        ht::SetIdleHandler([] { ht::PressBoxButton("OK"); });
    }
    void TearDown() override {
        ht::SetIdleHandler(nullptr);
        ht::SetBoxObserver(nullptr);
        ht::Shutdown();
        unsetenv("VK_SITE_ADDRESS");
        unsetenv("VK_MODULE_DIR");
    }
    // Runs one check against base and returns its one box.
    Box Check(const std::string& base, UpdateOutcome* outcome = nullptr) {
        setenv("VK_SITE_ADDRESS", base.c_str(), 1);
        boxes.clear();
        UpdateOutcome o = RunUpdateCheck(nullptr);
        if (outcome) *outcome = o;
        EXPECT_EQ(boxes.size(), 1u);
        EXPECT_FALSE(ModuleLoaded()) << "the component is still loaded after the check";
        return boxes.empty() ? Box{} : boxes.back();
    }
    static bool ModuleLoaded() {
        for (const char* dir : {VK_TEST_MODULE_DIR, VK_TEST_PARTIAL_MODULE_DIR}) {
            std::string path = std::string(dir) + "/wininet.so";
            if (void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
                dlclose(handle);
                return true;
            }
        }
        return false;
    }
    std::vector<Box> boxes;
};

constexpr const char* NO_INTERNET = "Ошибка подключения к Интернету!";
constexpr const char* NO_SITE = "Ошибка подключения к сайту!";
constexpr const char* BAD_ANSWER = "Ошибка обращения к сайту!";
constexpr const char* LATEST = "У Вас последняя версия программы!";
constexpr const char* NEW_VERSION = "На сайте доступна для скачивания новая версия программы!";

TEST_F(UpdateCheck, EachAnswerGivesItsBox) {
    Server server;
    struct Case {
        const char* name;
        UpdateOutcome outcome;
        const char* text;
        const char* caption;
        hh::UINT flags;
    };
    const Case cases[] = {
        {"latest", UpdateOutcome::Latest, LATEST, "Вирескален", 0x40},
        {"newer", UpdateOutcome::NewVersion, NEW_VERSION, "Вирескален", 0x40},
        {"longer-version", UpdateOutcome::Latest, LATEST, "Вирескален", 0x40},
        {"short-version", UpdateOutcome::NewVersion, NEW_VERSION, "Вирескален", 0x40},
        {"empty-version", UpdateOutcome::NewVersion, NEW_VERSION, "Вирескален", 0x40},
        {"lower", UpdateOutcome::BadAnswer, BAD_ANSWER, "Вирескален", 0x10},
        {"html", UpdateOutcome::BadAnswer, BAD_ANSWER, "Вирескален", 0x10},
        {"no-separator", UpdateOutcome::BadAnswer, BAD_ANSWER, "Вирескален", 0x10},
        {"one-separator", UpdateOutcome::BadAnswer, BAD_ANSWER, "Вирескален", 0x10},
        {"empty", UpdateOutcome::NoSite, NO_SITE, "Ошибка", 0x10},
        {"long", UpdateOutcome::Latest, LATEST, "Вирескален", 0x40},
        {"chunked", UpdateOutcome::NewVersion, NEW_VERSION, "Вирескален", 0x40},
        {"redirect", UpdateOutcome::NewVersion, NEW_VERSION, "Вирескален", 0x40},
        {"loop", UpdateOutcome::NoSite, NO_SITE, "Ошибка", 0x10},     // more than 3 redirects
        {"to-file", UpdateOutcome::NoSite, NO_SITE, "Ошибка", 0x10},  // only http and https
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateOutcome outcome;
        Box box = Check(server.Base(c.name), &outcome);
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(box.text, c.text);
        EXPECT_EQ(box.caption, c.caption);
        EXPECT_EQ(box.flags, c.flags);
    }
    EXPECT_EQ(server.Agent(), "Vireskalen");
    EXPECT_EQ(server.Query(), "prog=2&code=100");
}

TEST_F(UpdateCheck, NoServerListening) {
    Box box = Check("http://127.0.0.1:" + std::to_string(ClosedPort()));
    EXPECT_EQ(box.text, NO_SITE);
    EXPECT_EQ(box.caption, "Ошибка");
    EXPECT_EQ(box.flags, 0x10u);
}

TEST_F(UpdateCheck, ServerThatNeverAnswersTimesOut) {
    SilentListener silent;
    auto start = std::chrono::steady_clock::now();
    Box box = Check("http://127.0.0.1:" + std::to_string(silent.Port()));
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(box.text, NO_SITE);
    EXPECT_EQ(box.caption, "Ошибка");
    EXPECT_LT(seconds, 30.0);  // bounded: the request's own time-out ends it
}

TEST_F(UpdateCheck, MissingOrIncompleteComponent) {
    fs::path empty = fs::temp_directory_path() / ("vk-net-test-" + std::to_string(getpid()));
    fs::create_directories(empty);
    for (const std::string& dir : {empty.string(), std::string(VK_TEST_PARTIAL_MODULE_DIR)}) {
        SCOPED_TRACE(dir);
        setenv("VK_MODULE_DIR", dir.c_str(), 1);
        InternetClient client;
        EXPECT_FALSE(client.Usable());
        EXPECT_FALSE(client.OpenInternet());
        std::uint8_t buffer[16] = {};
        EXPECT_EQ(client.FetchUrl(u"http://127.0.0.1:1/", buffer, 16), 0);
        Box box = Check("http://127.0.0.1:1");
        EXPECT_EQ(box.text, NO_INTERNET);
        EXPECT_EQ(box.caption, "Ошибка");
        EXPECT_EQ(box.flags, 0x10u);
    }
    fs::remove_all(empty);
}

TEST_F(UpdateCheck, FetchAssemblesPiecesAndStopsAtCapacity) {
    Server server;
    InternetClient client;
    ASSERT_TRUE(client.Usable());
    ASSERT_TRUE(client.OpenInternet());
    std::vector<std::uint8_t> buffer(UPDATE_ANSWER_SIZE + 16, 0xEE);
    auto Fetch = [&](const std::string& name) {
        std::string url8 = server.Base(name) + "/checkUpdate.php?prog=2&code=100";
        std::u16string url(url8.begin(), url8.end());
        std::fill(buffer.begin(), buffer.end(), 0xEE);
        return client.FetchUrl(url.c_str(), buffer.data(), UPDATE_ANSWER_SIZE);
    };
    const std::string chunked = "ANS|1.1|and the rest";
    ASSERT_EQ(Fetch("chunked"), std::int32_t(chunked.size()));
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + long(chunked.size())), chunked);
    EXPECT_EQ(buffer[chunked.size()], 0xEE);

    ASSERT_EQ(Fetch("long"), UPDATE_ANSWER_SIZE);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + UPDATE_ANSWER_SIZE),
              Server::LongBody().substr(0, UPDATE_ANSWER_SIZE));
    EXPECT_EQ(buffer[UPDATE_ANSWER_SIZE], 0xEE);  // nothing written past the capacity
    EXPECT_EQ(client.request, nullptr);
    client.CloseInternet();
    EXPECT_EQ(client.internetHandle, nullptr);
}

TEST(UpdateAnswer, GrammarReadsNoFurtherThanTheBytesRead) {
    struct Case {
        std::string bytes;
        UpdateOutcome outcome;
    };
    const Case cases[] = {
        {"ANS|1.0|", UpdateOutcome::Latest},
        {"ANS|1.0|whatever follows", UpdateOutcome::Latest},
        {"ANS|1.0.7|", UpdateOutcome::Latest},
        {"ANS|1.1|", UpdateOutcome::NewVersion},
        {"ANS|2.0|", UpdateOutcome::NewVersion},
        {"ANS|1.|", UpdateOutcome::NewVersion},
        {"ANS||", UpdateOutcome::NewVersion},
        {"ANS|1.0", UpdateOutcome::BadAnswer},
        {"ANS|", UpdateOutcome::BadAnswer},
        {"ANS", UpdateOutcome::BadAnswer},
        {"AN", UpdateOutcome::BadAnswer},
        {"ANS 1.0|", UpdateOutcome::BadAnswer},
        {"ans|1.0|", UpdateOutcome::BadAnswer},
        {"<html>", UpdateOutcome::BadAnswer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        // Exactly the bytes read, in a buffer of their own size, so reading
        // past them would show in the sanitizer build.
        std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[c.bytes.size()]);
        std::memcpy(bytes.get(), c.bytes.data(), c.bytes.size());
        EXPECT_EQ(ExamineUpdateAnswer(bytes.get(), std::int32_t(c.bytes.size())), c.outcome);
    }
    // A second separator beyond the bytes read does not count.
    const std::uint8_t buffer[] = "ANS|1.0|";
    EXPECT_EQ(ExamineUpdateAnswer(buffer, 7), UpdateOutcome::BadAnswer);
}

TEST(UpdateAnswer, AddressFromTheSiteOrTheEnvironment) {
    hh::WCHAR url[UPDATE_URL_CHARS];
    unsetenv("VK_SITE_ADDRESS");
    FormatUpdateUrl(url);
    EXPECT_EQ(std::u16string(url),
              std::u16string(SITE_ADDRESS) + u"/checkUpdate.php?prog=2&code=100");
    setenv("VK_SITE_ADDRESS", "http://127.0.0.1:8080/base", 1);
    FormatUpdateUrl(url);
    EXPECT_EQ(std::u16string(url), u"http://127.0.0.1:8080/base/checkUpdate.php?prog=2&code=100");
    unsetenv("VK_SITE_ADDRESS");
}

}  // namespace
