// Ticket grid: geometry, taps, keys, and taps beside or below the cells.
#include <memory>
#include <vector>

#include "ui/labels.h"
#include "ui/ticket_grid.h"
#include "ui_fixture.h"

using namespace uitest;

namespace {

constexpr hh::UINT MSG_TICKET = 3025;
constexpr std::uint32_t RED = 0xFF0000;  // as the screen reports 0x0000FF
constexpr hh::COLORREF LIGHT_GREEN = 0xDAFFCC;

}  // namespace

class TicketGridTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        host.arrowKeysScroll = false;
        panel.AddChild(std::make_unique<Widget>(20));  // where the one-line title stands
        grid = panel.AddChild(std::make_unique<TicketGrid>());
        Repaint();
    }
    // Centre of a cell in client coordinates.
    hh::Point Centre(int column, int row) const {
        const hh::Rect r = grid->CellRect(column, row);
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    void TapCell(int column, int row) {
        const hh::Point p = Centre(column, row);
        Tap(p.x, p.y);
    }
    TicketGrid* grid = nullptr;
};

TEST_F(TicketGridTest, FillsTheClientAreaBelowTheTitle) {
    EXPECT_EQ(grid->y, 22);
    EXPECT_EQ(grid->width, 241);
    EXPECT_EQ(grid->cellWidth, 45);
    EXPECT_EQ(grid->cellHeight, 28);
    EXPECT_EQ(grid->height, 242);
    EXPECT_EQ(grid->x, 3);
    const hh::Rect last = grid->CellRect(4, 7);
    EXPECT_EQ(last.left, 3 + 47 * 4);
    EXPECT_EQ(last.top, 22 + 30 * 7);
    EXPECT_EQ(last.right, 3 + 47 * 4 + 45);
    EXPECT_EQ(last.bottom, 22 + 30 * 7 + 28);
}

TEST_F(TicketGridTest, LayoutFollowsTheClientSize) {
    struct Case {
        hh::Rect client;
        int cellWidth, cellHeight, height, x;
    };
    const Case cases[] = {
        {{0, 0, 240, 268}, 45, 28, 242, 3},
        {{0, 0, 240, 294}, 45, 31, 266, 3},  // full work area: (295 - 24) / 8 - 2
        {{0, 0, 480, 588}, 93, 68, 562, 3},  // (481 - 2) / 5 - 2; (589 - 24) / 8 - 2
        {{0, 0, 243, 268}, 46, 28, 242, 2},  // (244 - 240) >> 1
    };
    for (const Case& c : cases) {
        host.clientRect = c.client;
        grid->Layout(nullptr);
        EXPECT_EQ(grid->cellWidth, c.cellWidth) << c.client.right << "x" << c.client.bottom;
        EXPECT_EQ(grid->cellHeight, c.cellHeight) << c.client.right << "x" << c.client.bottom;
        EXPECT_EQ(grid->height, c.height);
        EXPECT_EQ(grid->x, c.x);
    }
}

TEST_F(TicketGridTest, TitleOfOneLinePutsTheGridAt22) {
    panel.Clear();
    host.SetPanel(&panel);
    panel.AddChild(std::make_unique<TextLabel>(u"Выберите билет", 0xFF0000));
    auto* chooser = panel.AddChild(std::make_unique<TicketGrid>());
    Repaint();
    EXPECT_EQ(chooser->y, 2 + LineHeight() + 5);
}

TEST_F(TicketGridTest, TappingSeventeenPressesItAndSendsSeventeen) {
    const hh::Rect cell = grid->CellRect(1, 3);
    const hh::Point p = Centre(1, 3);
    PenDown(p.x, p.y);
    EXPECT_EQ(grid->pressed, 1);
    EXPECT_EQ(grid->CursorTicket(), 17);
    const int insideX = cell.left + 3;
    const int insideY = cell.bottom - 3;
    EXPECT_EQ(Pixel(insideX, insideY), ScreenColor(LIGHT_GREEN));
    EXPECT_EQ(Pixel(cell.left, cell.top), BLACK);  // pressed cell: black border
    EXPECT_TRUE(sent.empty());
    PenUp(p.x, p.y);
    EXPECT_EQ(sent, (std::vector<SentMessage>{{MSG_TICKET, 17}}));
    EXPECT_EQ(grid->pressed, 0);
    EXPECT_EQ(Pixel(insideX, insideY), WHITE);
    EXPECT_EQ(Pixel(cell.left, cell.top), RED);  // the cursor's frame
    EXPECT_EQ(Pixel(cell.right - 1, cell.bottom - 1), RED);
    const hh::Rect first = grid->CellRect(0, 0);
    EXPECT_EQ(Pixel(first.left, first.top), BLACK);  // the old cursor lost its red
    EXPECT_EQ(Pixel(cell.right, cell.top), WHITE);   // the 2-pixel gap stays blank
}

TEST_F(TicketGridTest, EveryCellSendsItsOwnTicket) {
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 5; ++column) TapCell(column, row);
    ASSERT_EQ(sent.size(), 40u);
    for (std::size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(sent[i].wParam, i + 1);
}

TEST_F(TicketGridTest, DownOnOneCellUpOnAnotherMovesTheCursorOnly) {
    const hh::Point a = Centre(2, 1);
    const hh::Point b = Centre(3, 4);
    PenDown(a.x, a.y);
    PenUp(b.x, b.y);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(grid->cursorColumn, 2);
    EXPECT_EQ(grid->cursorRow, 1);
    const hh::Rect cell = grid->CellRect(2, 1);
    EXPECT_EQ(Pixel(cell.left, cell.top), RED);
}

TEST_F(TicketGridTest, ReleaseJustAboveOrLeftOfTheGridStillCountsAsTheFirstRowAndColumn) {
    const hh::Point p = Centre(0, 0);
    PenDown(p.x, p.y);
    PenUp(p.x, grid->y - 10);  // over the title, less than one cell above
    PenDown(p.x, p.y);
    PenUp(1, p.y);  // left of the grid's x of 3
    EXPECT_EQ(sent, (std::vector<SentMessage>{{MSG_TICKET, 1}, {MSG_TICKET, 1}}));
}

TEST_F(TicketGridTest, TapsBesideOrBelowTheCellsChooseNothing) {
    TapCell(2, 2);  // cursor on 13
    sent.clear();
    const int lastRowBottom = grid->CellRect(0, 7).top + grid->cellHeight + 2;  // row 8 starts
    const hh::Point outside[] = {
        {239, Centre(0, 0).y},  // right of the last column: column 5
        {238, Centre(4, 7).y},
        {Centre(1, 0).x, lastRowBottom},  // the 2-pixel strip below row 7: row 8
        {Centre(4, 0).x, grid->y + grid->height - 1},
        {239, grid->y + grid->height - 1},
    };
    for (const hh::Point& p : outside) {
        PenDown(p.x, p.y);
        EXPECT_EQ(grid->pressed, 0) << p.x << "," << p.y;
        PenUp(p.x, p.y);
        EXPECT_EQ(grid->CursorTicket(), 13) << p.x << "," << p.y;
    }
    EXPECT_TRUE(sent.empty());
    // A press on a cell released beside the cells sends nothing either.
    const hh::Point inside = Centre(4, 7);
    PenDown(inside.x, inside.y);
    PenUp(239, inside.y);
    PenDown(inside.x, inside.y);
    PenUp(inside.x, lastRowBottom);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(grid->CursorTicket(), 40);
}

TEST_F(TicketGridTest, StylusUpElsewhereWhileNotPressedDoesNothing) {
    PenUp(Centre(3, 3).x, Centre(3, 3).y);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(grid->CursorTicket(), 1);
    EXPECT_EQ(grid->pressed, 0);
}

TEST_F(TicketGridTest, ArrowKeysMoveTheCursorWrappingLeftAndRightStoppingUpAndDown) {
    struct Step {
        hh::UINT key;
        int column, row;
    };
    const Step steps[] = {
        {hh::VK_LEFT, 4, 0},  {hh::VK_RIGHT, 0, 0}, {hh::VK_RIGHT, 1, 0}, {hh::VK_UP, 1, 0},
        {hh::VK_DOWN, 1, 1},  {hh::VK_DOWN, 1, 2},  {hh::VK_DOWN, 1, 3},  {hh::VK_DOWN, 1, 4},
        {hh::VK_DOWN, 1, 5},  {hh::VK_DOWN, 1, 6},  {hh::VK_DOWN, 1, 7},  {hh::VK_DOWN, 1, 7},
        {hh::VK_RIGHT, 2, 7}, {hh::VK_RIGHT, 3, 7}, {hh::VK_RIGHT, 4, 7}, {hh::VK_RIGHT, 0, 7},
        {hh::VK_UP, 0, 6},    {hh::VK_UP, 0, 5},    {hh::VK_UP, 0, 4},    {hh::VK_UP, 0, 3},
        {hh::VK_UP, 0, 2},    {hh::VK_UP, 0, 1},    {hh::VK_UP, 0, 0},    {hh::VK_UP, 0, 0},
        {hh::VK_DOWN, 0, 1},  {hh::VK_DOWN, 0, 2},  {hh::VK_DOWN, 0, 3},  {hh::VK_DOWN, 0, 4},
        {hh::VK_DOWN, 0, 5},  {hh::VK_DOWN, 0, 6},
    };
    for (const Step& step : steps) {
        Key(step.key);
        EXPECT_TRUE(lastKeyConsumed) << step.key;
        EXPECT_EQ(grid->cursorColumn, step.column) << step.key;
        EXPECT_EQ(grid->cursorRow, step.row) << step.key;
    }
    const hh::Rect cursor = grid->CellRect(0, 6);
    EXPECT_EQ(Pixel(cursor.left, cursor.top), RED);
    EXPECT_EQ(keysReachingWindow, 0);
    EXPECT_TRUE(sent.empty());
}

TEST_F(TicketGridTest, EnterPostsTheCursorsTicket) {
    Key(hh::VK_RETURN);  // no tap yet: ticket 1
    EXPECT_TRUE(lastKeyConsumed);
    Key(hh::VK_DOWN);
    Key(hh::VK_LEFT);
    Key(hh::VK_RETURN);
    EXPECT_EQ(sent, (std::vector<SentMessage>{{MSG_TICKET, 1}, {MSG_TICKET, 10}}));
}

TEST_F(TicketGridTest, EnterArrivesAfterTheKeyIsHandledATapDuringIt) {
    Key(hh::VK_RETURN);
    TapCell(0, 0);
    EXPECT_EQ(sent, (std::vector<SentMessage>{{MSG_TICKET, 1}, {MSG_TICKET, 1}}));
    EXPECT_EQ(sentDuringKey, (std::vector<bool>{false, false}));  // posted, then sent
}

TEST_F(TicketGridTest, OtherKeysAreNotTaken) {
    for (hh::UINT key : {hh::UINT{'A'}, hh::UINT{'5'}, hh::VK_ESCAPE}) {
        Key(key);
        EXPECT_FALSE(lastKeyConsumed) << key;
    }
    EXPECT_EQ(grid->CursorTicket(), 1);
}

// The chosen ticket's handler builds the question page on the same panel.
TEST_F(TicketGridTest, TicketHandlerThatReplacesThePageIsSafe) {
    onAppMessage = [&](hh::UINT, hh::WPARAM) {
        panel.Clear();
        host.SetPanel(&panel);
        panel.AddChild(std::make_unique<TextLabel>(u"Вопрос 23-1", 0xFF0000));
        panel.AddChild(std::make_unique<TicketGrid>());
        hh::InvalidateRect(window, nullptr, 1);
    };
    TapCell(2, 4);
    EXPECT_EQ(sent, (std::vector<SentMessage>{{MSG_TICKET, 23}}));
    ASSERT_EQ(panel.ChildCount(), 2u);
    auto* fresh = static_cast<TicketGrid*>(panel.firstChild->next);
    EXPECT_EQ(fresh->pressed, 0);
    EXPECT_EQ(fresh->CursorTicket(), 1);
}
