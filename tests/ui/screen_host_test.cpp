// Screen host: layout once per page, input routing, arrow-key scrolling and
// the scroll arrow of the paint handler.
#include <memory>
#include <string>
#include <vector>

#include "ui/labels.h"
#include "ui_fixture.h"

using namespace uitest;

namespace {

class Counter : public Widget {
public:
    explicit Counter(std::int32_t h) : Widget(h) {}
    void Layout(hh::HDC) override { ++layouts; }
    void OnPenDown(hh::WPARAM, hh::Point*) override { ++downs; }
    void OnPenUp(hh::WPARAM, hh::Point*) override { ++ups; }
    bool OnKeyDown(hh::WPARAM key, hh::LPARAM) override {
        keys.push_back(static_cast<int>(key));
        return key == hh::VK_DOWN;
    }
    int layouts = 0;
    int downs = 0;
    int ups = 0;
    std::vector<int> keys;
};

}  // namespace

class ScreenHostTest : public UiTest {};

TEST_F(ScreenHostTest, ClientSizeCountsBothEdges) {
    EXPECT_EQ(host.ClientWidth(), CLIENT_WIDTH + 1);
    EXPECT_EQ(host.ClientHeight(), CLIENT_HEIGHT + 1);
    ScreenHost unbound;
    unbound.clientRect = {0, 0, 240, 268};
    EXPECT_EQ(unbound.ClientWidth(), 0);
    EXPECT_EQ(unbound.ClientHeight(), 0);
}

TEST_F(ScreenHostTest, SetWindowAndSetPanelShareTheWindowReference) {
    EXPECT_EQ(panel.windowRef, host.windowRef.get());
    EXPECT_EQ(host.windowRef->window, window);
    EXPECT_EQ(host.windowRef->host, &host);
    host.SetWindow(window);  // a fresh reference reaches the panel too
    EXPECT_EQ(panel.windowRef, host.windowRef.get());
    host.needsLayout = false;
    host.SetPanel(&panel);
    EXPECT_TRUE(host.needsLayout);
}

TEST_F(ScreenHostTest, FirstPaintLaysOutOnceLaterPaintsDoNot) {
    const hh::WCHAR* shortText = u"одна строка";
    auto* label = panel.AddChild(std::make_unique<TextLabel>(shortText, 0));
    auto* counter = panel.AddChild(std::make_unique<Counter>(10));
    EXPECT_EQ(label->height, -1);
    Repaint();
    const int measured = label->height;
    EXPECT_EQ(measured, LineHeight() + 5);
    EXPECT_EQ(counter->layouts, 1);
    label->text =
        u"длинный текст, которому не хватит одной строки на ширине экрана этого "
        u"устройства, совсем не хватит";
    Repaint();
    EXPECT_EQ(label->height, measured);
    EXPECT_EQ(counter->layouts, 1);
    host.SetPanel(&panel);  // a new page is measured again
    Repaint();
    EXPECT_GT(label->height, measured);
    EXPECT_EQ(counter->layouts, 2);
}

TEST_F(ScreenHostTest, ArrowKeysScrollATallPageAndAreConsumed) {
    panel.AddChild(std::make_unique<Counter>(600));
    Repaint();
    struct Case {
        hh::UINT key;
        int offset;
    };
    const int bottom = (CLIENT_HEIGHT + 1) - panel.TotalHeight();
    const Case cases[] = {
        {hh::VK_DOWN, -10},   {hh::VK_RIGHT, -110}, {hh::VK_UP, -100},    {hh::VK_LEFT, 0},
        {hh::VK_RIGHT, -100}, {hh::VK_RIGHT, -200}, {hh::VK_RIGHT, -300}, {hh::VK_RIGHT, bottom},
    };
    for (const Case& c : cases) {
        const int before = panel.y;
        const int paintsBefore = paints;
        Key(c.key);
        EXPECT_TRUE(lastKeyConsumed) << c.key;
        EXPECT_EQ(panel.y, c.offset) << c.key;
        EXPECT_EQ(paints > paintsBefore, panel.y != before) << c.key;  // repainted when moved
    }
    Key(hh::VK_RIGHT);  // at the end already: consumed, nothing repainted
    EXPECT_TRUE(lastKeyConsumed);
    EXPECT_EQ(panel.y, bottom);
    EXPECT_EQ(keysReachingWindow, 0);
}

TEST_F(ScreenHostTest, ArrowOnAPageThatFitsIsConsumedWithoutRepaint) {
    auto* counter = panel.AddChild(std::make_unique<Counter>(100));
    Repaint();
    const int before = paints;
    hh::testing::KeyDown(hh::VK_DOWN);
    hh::testing::RunUntilIdle();
    EXPECT_TRUE(lastKeyConsumed);
    EXPECT_EQ(panel.y, 0);
    EXPECT_EQ(paints, before);  // no repaint was asked for
    EXPECT_TRUE(counter->keys.empty());
}

// Full screen makes the window taller: a page that fits the new height no
// longer scrolls, and one scrolled to its end comes back within the window.
TEST_F(ScreenHostTest, ClientHeightFollowsTheWindowWhenItIsResized) {
    panel.AddChild(std::make_unique<Counter>(CLIENT_HEIGHT + 30));
    Repaint();
    Key(hh::VK_RIGHT);
    EXPECT_EQ(panel.y, CLIENT_HEIGHT + 1 - panel.TotalHeight());
    hh::MoveWindow(window, 0, 0, CLIENT_WIDTH, 320, 1);
    hh::testing::RunUntilIdle();
    EXPECT_EQ(host.ClientHeight(), 321);
    EXPECT_EQ(panel.y, 0);
    Key(hh::VK_DOWN);
    EXPECT_TRUE(lastKeyConsumed);
    EXPECT_EQ(panel.y, 0);
    hh::MoveWindow(window, 0, WINDOW_TOP, CLIENT_WIDTH, CLIENT_HEIGHT, 1);
    hh::testing::RunUntilIdle();
    EXPECT_EQ(host.ClientHeight(), CLIENT_HEIGHT + 1);
    Key(hh::VK_DOWN);
    EXPECT_EQ(panel.y, -10);
}

TEST_F(ScreenHostTest, OtherKeysWhileScrollingReachNeitherWidgetsNorAreConsumed) {
    auto* counter = panel.AddChild(std::make_unique<Counter>(100));
    hh::testing::KeyDown(hh::VK_RETURN);
    hh::testing::RunUntilIdle();
    EXPECT_FALSE(lastKeyConsumed);
    EXPECT_EQ(keysReachingWindow, 1);
    EXPECT_TRUE(counter->keys.empty());
}

TEST_F(ScreenHostTest, WithoutArrowScrollingKeysGoToTheWidgets) {
    host.arrowKeysScroll = false;
    auto* counter = panel.AddChild(std::make_unique<Counter>(600));
    Repaint();
    hh::testing::KeyDown(hh::VK_DOWN);  // the counter handles it
    hh::testing::RunUntilIdle();
    EXPECT_TRUE(lastKeyConsumed);
    hh::testing::KeyDown(hh::VK_UP);  // the counter does not
    hh::testing::RunUntilIdle();
    EXPECT_FALSE(lastKeyConsumed);
    EXPECT_EQ(counter->keys, (std::vector<int>{hh::VK_DOWN, hh::VK_UP}));
    EXPECT_EQ(panel.y, 0);
}

TEST_F(ScreenHostTest, StylusDownGoesToTheWidgetUnderItUpToAll) {
    auto* a = panel.AddChild(std::make_unique<Counter>(20));
    auto* gap = panel.AddChild(std::make_unique<Counter>(5));
    auto* b = panel.AddChild(std::make_unique<Counter>(20));
    Repaint();  // a 2..21, gap 22..26, b 27..46
    PenDown(200, 24);
    EXPECT_EQ(a->downs + gap->downs + b->downs, 1);
    EXPECT_EQ(gap->downs, 1);
    PenUp(10, 40);
    EXPECT_EQ(a->ups, 1);
    EXPECT_EQ(gap->ups, 1);
    EXPECT_EQ(b->ups, 1);
    PenDown(10, 200);  // below every band: nobody
    EXPECT_EQ(a->downs + gap->downs + b->downs, 1);
}

TEST_F(ScreenHostTest, WithoutPanelNothingHappens) {
    ScreenHost bare;
    hh::UINT message = hh::WM_KEYDOWN;
    hh::WPARAM wParam = hh::VK_DOWN;
    hh::LPARAM lParam = 0;
    bare.HandleInput(message, wParam, lParam);
    EXPECT_EQ(message, hh::WM_KEYDOWN);
    bare.Paint(nullptr);
}

// The arrow: 23 x 14, magenta background (keyed out), a green body.
class ScrollArrowTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        std::vector<std::uint32_t> pixels(23 * 14, 0xFF00FF);
        for (int y = 3; y < 11; ++y)
            for (int x = 4; x < 19; ++x) pixels[y * 23 + x] = 0x00C000;
        scrollArrow = hh::CreateBitmapFromPixels(23, 14, pixels.data());
        ASSERT_NE(scrollArrow, nullptr);
    }
    void TearDown() override {
        hh::DeleteObject(AsObject(scrollArrow));
        UiTest::TearDown();
    }
    // Page height so that it continues `overflow` pixels below the client area.
    void BuildPage(int overflow) {
        panel.Clear();
        host.SetPanel(&panel);
        panel.AddChild(std::make_unique<Widget>(CLIENT_HEIGHT + overflow - 1));
        Repaint();
    }
    // The arrow's body in client coordinates: right - 23 - 5 + 4 and so on.
    bool ArrowShown() const {
        const int left = CLIENT_WIDTH - 23 - 5;
        const int top = CLIENT_HEIGHT - 14 - 5;
        return Pixel(left + 10, top + 6) == 0x00C000 && Pixel(left, top) == WHITE;
    }
};

TEST_F(ScrollArrowTest, ShownOnRunPagesContinuingMoreThanFivePixels) {
    for (Mode m : {MODE_TRAINING, MODE_LEARNING, MODE_EXAM}) {
        mode = m;
        BuildPage(6);
        EXPECT_TRUE(ArrowShown()) << "mode " << m;
        BuildPage(5);
        EXPECT_FALSE(ArrowShown()) << "mode " << m;
    }
}

TEST_F(ScrollArrowTest, GoesAwayOnceScrolledToTheEnd) {
    mode = MODE_TRAINING;
    BuildPage(150);
    EXPECT_TRUE(ArrowShown());
    Key(hh::VK_RIGHT);  // -100
    EXPECT_TRUE(ArrowShown());
    Key(hh::VK_RIGHT);  // to the end
    EXPECT_FALSE(ArrowShown());
}

TEST_F(ScrollArrowTest, NeverShownOutsideRuns) {
    for (Mode m : {MODE_IDLE, MODE_HELP, MODE_STATISTICS, MODE_OTHER_PROGRAMS}) {
        mode = m;
        BuildPage(200);
        EXPECT_FALSE(ArrowShown()) << "mode " << m;
    }
}

TEST_F(ScreenHostTest, StylusMessagesAreNeverConsumed) {
    auto* a = panel.AddChild(std::make_unique<Counter>(20));
    Repaint();
    for (hh::UINT number : {hh::WM_LBUTTONDOWN, hh::WM_LBUTTONUP, hh::WM_KEYUP}) {
        hh::UINT message = number;
        hh::WPARAM wParam = 0;
        hh::LPARAM lParam = hh::MAKELPARAM(10, 5);
        host.HandleInput(message, wParam, lParam);
        EXPECT_EQ(message, number);
    }
    EXPECT_EQ(a->downs, 1);
    EXPECT_EQ(a->ups, 1);
}
