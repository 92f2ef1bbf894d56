// Single instance across processes: a running demo program (headless, real
// clock) is found by class and title from another process, a second start
// raises its window and ends, and a killed instance leaves no trace that
// would be taken for a live one. Every process here uses a private
// XDG_RUNTIME_DIR.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/runtime.h"
#include "platform/window.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

using vktest::Child;

// Starts the demo program with args and the given runtime folder; its
// standard output is read line by line.
bool Spawn(Child* child, const std::vector<std::string>& args, const fs::path& runtime) {
    std::vector<std::string> argv{VK_DEMO_APP};
    argv.insert(argv.end(), args.begin(), args.end());
    vktest::ChildOptions options;
    options.env = {"XDG_RUNTIME_DIR=" + runtime.string()};
    options.captureOut = true;
    return child->Start(argv, options);
}

class WinInstance : public ::testing::Test {
protected:
    void SetUp() override {
        runtime = vktest::MakeTempDir("win-instance");
        ASSERT_FALSE(runtime.empty());
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    void TearDown() override {
        hh::testing::Shutdown();
        std::error_code ec;
        fs::remove_all(runtime, ec);
    }
    std::size_t Sockets() {
        std::size_t n = 0;
        for (const auto& e : fs::directory_iterator(runtime))
            if (e.is_socket()) ++n;
        return n;
    }
    // Starts the device with the instance registry and opens one window
    // "Окно" of class "InstanceTest"; null when that fails.
    hh::HWND StartWithWindow() {
        hh::testing::DeviceOptions options;
        options.instanceRegistry = true;
        hh::testing::StartHeadless(options);
        hh::WindowClass wc{};
        wc.wndProc = &hh::DefWindowProcW;
        wc.className = u"InstanceTest";
        if (hh::RegisterClassW(&wc) == 0) return nullptr;
        return hh::CreateWindowExW(0, u"InstanceTest", u"Окно", hh::WS_VISIBLE, hh::CW_USEDEFAULT,
                                   hh::CW_USEDEFAULT, hh::CW_USEDEFAULT, hh::CW_USEDEFAULT, nullptr,
                                   nullptr, nullptr, nullptr);
    }
    fs::path runtime;
};

TEST_F(WinInstance, AnotherProcessFindsTheWindowAndASecondStartRaisesItAndEnds) {
    Child first;
    ASSERT_TRUE(Spawn(
        &first, {"--headless", "--instance-registry", "--print-activation", "--second-window"},
        runtime));
    EXPECT_EQ(first.ReadOutLine(), "activate 1");
    EXPECT_EQ(first.ReadOutLine(), "activate 0");  // the second window came over it

    hh::testing::DeviceOptions options;
    options.instanceRegistry = true;
    hh::testing::StartHeadless(options);
    hh::HWND found = hh::FindWindowW(u"DemoWindow", u"Демо");
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(hh::IsWindow(found));
    EXPECT_EQ(hh::FindWindowW(u"DemoWindow", u"Другое"), nullptr);

    // A second start finds the first, raises it and ends with 0.
    Child second;
    ASSERT_TRUE(
        Spawn(&second, {"--headless", "--instance-registry", "--print-activation"}, runtime));
    EXPECT_EQ(second.Wait(60), 0);
    EXPECT_EQ(first.ReadOutLine(), "activate 1");

    // The handle found here serves SetForegroundWindow as well.
    EXPECT_TRUE(hh::SetForegroundWindow(found));

    // A killed instance leaves a socket nobody listens on: it is not taken
    // for a window and is cleared away.
    kill(first.Pid(), SIGKILL);
    first.Wait(60);
    EXPECT_GE(Sockets(), 1u);
    EXPECT_FALSE(hh::IsWindow(found));
    EXPECT_EQ(hh::FindWindowW(u"DemoWindow", u"Демо"), nullptr);
    EXPECT_EQ(Sockets(), 1u);  // only the stale "Второе" socket, never looked up, remains
}

TEST_F(WinInstance, WindowsOfThisProcessAreAnnouncedAndWithdrawn) {
    hh::HWND w = StartWithWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Sockets(), 1u);
    EXPECT_EQ(hh::FindWindowW(u"InstanceTest", u"Окно"), w);  // the local window itself
    hh::DestroyWindow(w);
    EXPECT_EQ(Sockets(), 0u);
}

TEST_F(WinInstance, RuntimeDirectoryOpenToOthersIsNotUsed) {
    fs::permissions(runtime, fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all);
    hh::HWND w = StartWithWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Sockets(), 0u);
}

}  // namespace
