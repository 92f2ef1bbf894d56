// The update check in the real program: "Проверить обновления" picked from
// the "Помощь" menu in replay mode, against a local server, shows its box.
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "support/http_server.h"
#include "support/replay_session.h"

namespace {

using namespace replay;

class Server {
public:
    Server() {
        server_.Routes().Get("/latest/checkUpdate.php",
                             [](const httplib::Request&, httplib::Response& res) {
                                 res.set_content("ANS|1.0|", "text/plain");
                             });
        server_.Routes().Get("/newer/checkUpdate.php",
                             [](const httplib::Request&, httplib::Response& res) {
                                 res.set_content("ANS|1.1|", "text/plain");
                             });
        server_.Start();
    }
    std::string Base(const std::string& name) const { return server_.Url("/" + name); }

private:
    vktest::LocalHttpServer server_;
};

// F2 opens "Помощь" above the menu bar; its sixth line is "Проверить обновления".
const char* SCRIPT =
    "key F2\n"
    "tap 100 262\n"
    "box OK\n"
    "state\n";

struct Case {
    const char* base;
    bool withModule;
    const char* box;
};

TEST(UpdateReplay, TheHelpMenuCommandShowsTheOutcome) {
    Server server;
    const Case cases[] = {
        {"latest", true, "box \"Вирескален\" \"У Вас последняя версия программы!\" 0x40"},
        {"newer", true,
         "box \"Вирескален\" \"На сайте доступна для скачивания новая версия программы!\" 0x40"},
        {"latest", false, "box \"Ошибка\" \"Ошибка подключения к Интернету!\" 0x10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.base) + (c.withModule ? "" : " without the component"));
        AppFolder app(true);
        if (!c.withModule) std::filesystem::remove(app.Dir() / "wininet.so");
        setenv("VK_SITE_ADDRESS", server.Base(c.base).c_str(), 1);
        Result r = RunWithInput(app, {"--headless", "--replay", "-"}, SCRIPT);
        unsetenv("VK_SITE_ADDRESS");
        EXPECT_EQ(r.status, 0) << r.errors;
        const auto boxes = LinesStarting(r.lines, "box ");
        ASSERT_EQ(boxes.size(), 1u) << r.errors;
        EXPECT_EQ(boxes[0], c.box);
        EXPECT_EQ(LinesStarting(r.lines, "result ").size(), 1u);
        // The check changes no page and no mode.
        const auto states = LinesStarting(r.lines, "state ");
        ASSERT_EQ(states.size(), 1u);
        EXPECT_EQ(Field(states[0], "mode"), "3");
    }
}

}  // namespace
