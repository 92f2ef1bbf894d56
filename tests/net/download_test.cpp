// Downloads through the real internet component from the app folder,
// against a local server on loopback: a whole body reaches the file with
// its progress reported, each kind of failure is told apart, and a cancel
// ends a download that has stalled.
#include "net/download.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>

#include "support/http_server.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A body of n bytes that shows where each byte belongs.
std::string Body(std::size_t n) {
    std::string body(n, '\0');
    for (std::size_t i = 0; i < n; ++i) body[i] = char('a' + (i * 7 + i / 251) % 26);
    return body;
}

class DownloadTest : public testing::Test {
protected:
    void SetUp() override {
        setenv("VK_MODULE_DIR", VK_TEST_MODULE_DIR, 1);
        dir_ = vktest::MakeTempDir("vk-download");
        ASSERT_FALSE(dir_.empty());
        server_.Routes().Get("/whole", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(body_, "application/octet-stream");
        });
        // Half of the announced length, then the connection ends (or, for
        // /stalled, nothing more until the test is over).
        for (const char* path : {"/cut", "/stalled"}) {
            const bool stall = std::string(path) == "/stalled";
            server_.Routes().Get(path, [this, stall](const httplib::Request&,
                                                     httplib::Response& res) {
                res.set_content_provider(
                    body_.size(), "application/octet-stream",
                    [this, stall](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                        const std::size_t half = body_.size() / 2;
                        if (offset < half) return sink.write(body_.data() + offset, half - offset);
                        std::unique_lock<std::mutex> lock(mutex_);
                        if (stall)
                            wake_.wait_for(lock, std::chrono::seconds(120), [this] { return over_; });
                        return false;
                    });
            });
        }
        server_.Start();
    }
    void TearDown() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            over_ = true;
            wake_.notify_all();
        }
        unsetenv("VK_MODULE_DIR");
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    const std::string body_ = Body(3 << 20);
    fs::path dir_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool over_ = false;
    vktest::LocalHttpServer server_;
};

TEST_F(DownloadTest, AWholeBodyReachesTheFileWithItsProgress) {
    std::int64_t last = 0, announced = 0;
    bool ordered = true;
    int calls = 0;
    const DownloadResult r = DownloadToFile(
        server_.Url("/whole"), dir_ / "file", {}, [&](std::int64_t now, std::int64_t total) {
            ordered = ordered && now >= last;
            last = now;
            announced = total;
            ++calls;
            return true;
        });
    ASSERT_EQ(r.end, DownloadEnd::Done) << r.detail;
    EXPECT_EQ(r.received, std::int64_t(body_.size()));
    EXPECT_TRUE(ordered);
    EXPECT_GT(calls, 1) << "progress between reads, not only at the end";
    EXPECT_EQ(last, std::int64_t(body_.size()));
    EXPECT_EQ(announced, std::int64_t(body_.size()));
    EXPECT_TRUE(ReadBytes(dir_ / "file") == body_);
}

TEST_F(DownloadTest, EachFailureIsToldApart) {
    vktest::SilentListener silent;
    struct Case {
        const char* what;
        std::string url;
        DownloadLimits limits;
        DownloadEnd end;
        long status;
    } cases[] = {
        {"nothing listening",
         "http://127.0.0.1:" + std::to_string(vktest::ClosedPort()) + "/whole", {},
         DownloadEnd::Unreachable, 0},
        {"no such address on the server", server_.Url("/nothing"), {}, DownloadEnd::HttpStatus,
         404},
        {"the connection ends early", server_.Url("/cut"), {}, DownloadEnd::Cut, 0},
        {"more than the limit", server_.Url("/whole"), {.maxBytes = 1 << 20},
         DownloadEnd::TooLarge, 0},
        {"a server that never answers",
         "http://127.0.0.1:" + std::to_string(silent.Port()) + "/whole", {.maxSeconds = 1},
         DownloadEnd::TimedOut, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DownloadResult r = DownloadToFile(c.url, dir_ / "file", c.limits, nullptr);
        EXPECT_EQ(r.end, c.end) << r.detail;
        EXPECT_EQ(r.status, c.status);
    }
    const DownloadResult unwritable =
        DownloadToFile(server_.Url("/whole"), dir_ / "no-such-folder" / "file", {}, nullptr);
    EXPECT_EQ(unwritable.end, DownloadEnd::WriteFailed);
    setenv("VK_MODULE_DIR", dir_.c_str(), 1);
    EXPECT_EQ(DownloadToFile(server_.Url("/whole"), dir_ / "file", {}, nullptr).end,
              DownloadEnd::NoComponent);
}

// The server sends half and then nothing: the callback still comes while
// the download waits, and its false ends the download.
TEST_F(DownloadTest, ACancelEndsAStalledDownload) {
    bool sawHalf = false;
    const DownloadResult r = DownloadToFile(server_.Url("/stalled"), dir_ / "file", {},
                                            [&](std::int64_t now, std::int64_t) {
                                                if (now == std::int64_t(body_.size() / 2)) {
                                                    if (sawHalf) return false;  // once more: stop
                                                    sawHalf = true;
                                                }
                                                return true;
                                            });
    EXPECT_EQ(r.end, DownloadEnd::Cancelled) << r.detail;
    EXPECT_EQ(r.received, std::int64_t(body_.size() / 2));
}

}  // namespace
