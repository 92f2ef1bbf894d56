// Widget base and panel: stacking, layout, hit testing, scrolling, message
// routing and the safety of a broadcast whose handler replaces the page.
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/button.h"
#include "ui_fixture.h"

using namespace uitest;

namespace {

// A spacer that records what reaches it.
class Probe : public Widget {
public:
    Probe(std::int32_t h, std::vector<std::string>* log, std::string name)
        : Widget(h), log_(log), name_(std::move(name)) {}
    ~Probe() override {
        if (log_ != nullptr) log_->push_back("~" + name_);
    }
    void Paint(hh::HDC) override { log_->push_back("paint " + name_); }
    void OnPenDown(hh::WPARAM, hh::Point* p) override {
        log_->push_back("down " + name_ + " " + std::to_string(p->x) + "," + std::to_string(p->y));
    }
    void OnPenUp(hh::WPARAM, hh::Point* p) override {
        log_->push_back("up " + name_ + " " + std::to_string(p->x) + "," + std::to_string(p->y));
        if (throwOnUp) throw std::runtime_error("failing child");
    }
    bool OnKeyDown(hh::WPARAM key, hh::LPARAM) override {
        log_->push_back("key " + name_ + " " + std::to_string(key));
        return key == handledKey;
    }
    bool OnKeyUp(hh::WPARAM key, hh::LPARAM) override {
        log_->push_back("keyup " + name_ + " " + std::to_string(key));
        return false;
    }
    hh::WPARAM handledKey = 0;
    bool throwOnUp = false;

private:
    std::vector<std::string>* log_;
    std::string name_;
};

}  // namespace

class PanelTest : public UiTest {
protected:
    Probe* Add(std::int32_t h, const std::string& name) {
        return panel.AddChild(std::make_unique<Probe>(h, &log, name));
    }
    std::vector<std::string> log;
};

TEST_F(PanelTest, EmptyPanelHasNoHeightHitsNothingAndDoesNotScroll) {
    EXPECT_EQ(panel.TotalHeight(), 0);
    EXPECT_EQ(panel.HitTest({10, 10}), nullptr);
    EXPECT_FALSE(panel.Scroll(-10));
    EXPECT_FALSE(panel.Scroll(10));
    EXPECT_EQ(panel.y, 0);
    Repaint();  // nothing to paint, nothing to crash
}

TEST_F(PanelTest, ChildrenStackInOrderFromTwoPixelsDown) {
    Probe* a = Add(20, "a");
    Probe* b = Add(30, "b");
    // Provisional positions: one plus the heights of the children before.
    EXPECT_EQ(a->y, 1);
    EXPECT_EQ(b->y, 21);
    EXPECT_EQ(panel.firstChild, a);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(b->prev, a);
    EXPECT_EQ(a->prev, nullptr);
    EXPECT_EQ(b->next, nullptr);
    EXPECT_EQ(a->parent, &panel);
    Repaint();  // the first paint lays the page out
    EXPECT_EQ(a->y, 2);
    EXPECT_EQ(b->y, 22);
    EXPECT_EQ(panel.TotalHeight(), 51);
}

TEST_F(PanelTest, FullWidthBecomesClientWidthOtherWidthsStay) {
    Probe* full = Add(10, "full");
    auto narrow = std::make_unique<Probe>(10, &log, "narrow");
    narrow->width = 50;
    Probe* kept = panel.AddChild(std::move(narrow));
    EXPECT_EQ(full->width, CLIENT_WIDTH + 1);  // right - left + 1
    EXPECT_EQ(kept->width, 50);

    Panel unbound;  // no window: client width 0
    auto* orphan = unbound.AddChild(std::make_unique<Widget>(10));
    EXPECT_EQ(orphan->width, 0);
}

TEST_F(PanelTest, UnmeasuredChildCountsAsMinusOne) {
    auto label = std::make_unique<Widget>();
    label->height = -1;
    panel.AddChild(std::move(label));
    Probe* after = Add(10, "after");
    EXPECT_EQ(panel.TotalHeight(), 10);  // -1 + 10 + 1
    EXPECT_EQ(after->y, 0);
}

TEST_F(PanelTest, ScrollStaysWithinThePage) {
    Add(499, "tall");  // total 500 on a client height of 269
    const int client = CLIENT_HEIGHT + 1;
    struct Step {
        int delta;
        bool moved;
        int offset;
    };
    const Step steps[] = {
        {10, false, 0},  // the top cannot move down
        {-10, true, -10},
        {-100, true, -110},
        {-100, true, -210},
        {-100, true, client - 500},  // stops at the last row
        {-10, false, client - 500},
        {100, true, client - 500 + 100},
        {100, true, client - 500 + 200},
        {100, true, 0},  // stops at the top
        {10, false, 0},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(panel.Scroll(step.delta), step.moved) << "delta " << step.delta;
        EXPECT_EQ(panel.y, step.offset) << "delta " << step.delta;
    }
}

TEST_F(PanelTest, PageShorterThanClientNeverScrolls) {
    Add(100, "short");
    for (int delta : {-10, 10, -100, 100, -1000}) {
        EXPECT_FALSE(panel.Scroll(delta));
        EXPECT_EQ(panel.y, 0);
    }
}

// A scrolled page whose client area has grown to exactly the page's height
// goes back to the top at the next scroll, whichever way it is asked.
TEST_F(PanelTest, PageAsTallAsTheGrownClientReturnsToTheTop) {
    Add(499, "tall");  // total 500
    const hh::Rect normal = host.clientRect;
    for (const int delta : {-10, 10}) {
        host.clientRect = normal;
        ASSERT_TRUE(panel.Scroll(-100));
        ASSERT_EQ(panel.y, -100);
        host.clientRect.bottom = host.clientRect.top + 499;  // client height 500
        EXPECT_TRUE(panel.Scroll(delta)) << delta;
        EXPECT_EQ(panel.y, 0) << delta;
        EXPECT_FALSE(panel.Scroll(-10));
        EXPECT_EQ(panel.y, 0);
    }
}

TEST_F(PanelTest, ClearDestroysChildrenInOrderAndReturnsToTop) {
    Add(200, "a");
    Add(200, "b");
    Add(200, "c");
    ASSERT_TRUE(panel.Scroll(-100));
    const auto generation = panel.Generation();
    panel.Clear();
    EXPECT_EQ(log, (std::vector<std::string>{"~a", "~b", "~c"}));
    EXPECT_EQ(panel.firstChild, nullptr);
    EXPECT_EQ(panel.ChildCount(), 0u);
    EXPECT_EQ(panel.y, 0);
    EXPECT_NE(panel.Generation(), generation);
}

TEST_F(PanelTest, HitTestLooksAtYOnly) {
    auto narrow = std::make_unique<Probe>(20, &log, "narrow");
    narrow->width = 30;
    Probe* a = panel.AddChild(std::move(narrow));
    Probe* b = Add(30, "b");
    Repaint();                              // a at 2..21, b at 22..51
    EXPECT_EQ(panel.HitTest({200, 2}), a);  // far right of a 30-pixel widget
    EXPECT_EQ(panel.HitTest({0, 21}), a);
    EXPECT_EQ(panel.HitTest({0, 22}), b);
    EXPECT_EQ(panel.HitTest({0, 51}), b);
    EXPECT_EQ(panel.HitTest({0, 52}), nullptr);
    EXPECT_EQ(panel.HitTest({0, 1}), nullptr);
}

TEST_F(PanelTest, ChildrenOffScreenAreNeitherPaintedNorHit) {
    Add(400, "top");                     // 2..401
    Probe* bottom = Add(100, "bottom");  // 402..501, below the 320-pixel screen
    Repaint();
    EXPECT_EQ(panel.HitTest({0, 410}), nullptr);
    auto paintsOf = [&](const std::string& name) {
        return std::count(log.begin(), log.end(), "paint " + name);
    };
    EXPECT_EQ(paintsOf("top"), 1);
    EXPECT_EQ(paintsOf("bottom"), 0);

    // Scrolled to the end: the first band now ends above the top and is skipped.
    panel.y = -410;
    log.clear();
    panel.Paint(panel.dc);
    EXPECT_EQ(paintsOf("top"), 0);
    EXPECT_EQ(paintsOf("bottom"), 1);
    EXPECT_EQ(panel.HitTest({0, 0}), bottom);  // "top" ends above the screen at -9
}

TEST_F(PanelTest, StylusHalvesAreUnsignedAndNeverConsumed) {
    Probe* p = Add(10, "p");
    hh::UINT message = hh::WM_LBUTTONDOWN;
    hh::WPARAM wParam = 0;
    hh::LPARAM lParam = hh::MAKELPARAM(0xFFFF, 0x8001);
    InputMessage input{message, wParam, lParam};
    p->Dispatch(&input);
    EXPECT_EQ(message, hh::WM_LBUTTONDOWN);
    message = hh::WM_LBUTTONUP;
    p->Dispatch(&input);
    EXPECT_EQ(message, hh::WM_LBUTTONUP);
    EXPECT_EQ(log, (std::vector<std::string>{"down p 65535,32769", "up p 65535,32769"}));
}

TEST_F(PanelTest, HandledKeyReachesNoLaterChild) {
    Probe* a = Add(10, "a");
    Add(10, "b");
    a->handledKey = hh::VK_RETURN;
    for (hh::UINT key : {hh::VK_RETURN, hh::VK_ESCAPE}) {
        hh::UINT message = hh::WM_KEYDOWN;
        hh::WPARAM wParam = key;
        hh::LPARAM lParam = 0;
        InputMessage input{message, wParam, lParam};
        panel.Broadcast(&input);
        EXPECT_EQ(message, key == hh::VK_RETURN ? 0u : hh::WM_KEYDOWN);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"key a 13", "key a 27", "key b 27"}));
}

TEST_F(PanelTest, StylusUpReachesEveryChildOtherMessagesNone) {
    Add(10, "a");
    Add(10, "b");
    for (hh::UINT number : {hh::WM_LBUTTONUP, hh::WM_CHAR, hh::WM_TIMER}) {
        hh::UINT message = number;
        hh::WPARAM wParam = 0;
        hh::LPARAM lParam = hh::MAKELPARAM(5, 7);
        InputMessage input{message, wParam, lParam};
        panel.Broadcast(&input);
        EXPECT_EQ(message, number);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"up a 5,7", "up b 5,7"}));
}

TEST_F(PanelTest, FailingChildEndsTheBroadcastQuietly) {
    Add(10, "a")->throwOnUp = true;
    Add(10, "b");
    hh::UINT message = hh::WM_LBUTTONUP;
    hh::WPARAM wParam = 0;
    hh::LPARAM lParam = 0;
    InputMessage input{message, wParam, lParam};
    EXPECT_NO_THROW(panel.Broadcast(&input));
    EXPECT_EQ(log, (std::vector<std::string>{"up a 0,0"}));
}

// The stylus-up on an answer sends a notification whose handler builds the
// next page on the same panel while the broadcast is still running. Run under
// AddressSanitizer, any touch of the old page's widgets fails the test.
TEST_F(PanelTest, NotificationThatReplacesThePageEndsTheBroadcast) {
    auto build = [&](int first) {
        panel.Clear();
        host.SetPanel(&panel);
        for (int i = 0; i < 3; ++i) {
            auto button =
                std::make_unique<Button>(u"answer", nullptr, first + i, 0, 0xDAFFCC, 3024);
            button->minHeight = 40;
            panel.AddChild(std::move(button));
        }
        Add(20, "new-page-probe");
    };
    build(1);
    Repaint();
    int pages = 0;
    onAppMessage = [&](hh::UINT, hh::WPARAM wParam) {
        ++pages;
        build(static_cast<int>(wParam) * 10);
        hh::InvalidateRect(window, nullptr, 1);
    };
    log.clear();
    Tap(100, 2 + 40 + 10);  // the second answer
    EXPECT_EQ(sent, (std::vector<SentMessage>{{3024, 2}}));
    EXPECT_EQ(pages, 1);
    // The new page's widgets saw nothing of the old page's stylus-up.
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& s) { return s.rfind("up ", 0) == 0; }),
              0);
    auto* first = static_cast<Button*>(panel.firstChild);
    EXPECT_EQ(first->param, 20);
    EXPECT_EQ(first->pressed, 0);
    // The new page works as usual.
    onAppMessage = nullptr;
    Tap(100, 2 + 10);
    EXPECT_EQ(sent.back(), (SentMessage{3024, 20}));
}
