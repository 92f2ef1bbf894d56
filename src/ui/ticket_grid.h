// The 40 tickets as numbered cells, 5 columns by 8 rows, filling the page
// below its title; a cursor follows the stylus and the arrow keys, and the
// chosen ticket (1..40) goes to the main window as MSG_TICKET_CHOSEN.
#pragma once

#include <cstdint>

#include "ui/messages.h"
#include "ui/widget.h"

class TicketGrid : public Widget {
public:
    static constexpr hh::UINT CHOSEN_MESSAGE = MSG_TICKET_CHOSEN;
    static constexpr int COLUMNS = 5;
    static constexpr int ROWS = 8;

    TicketGrid();

    void Paint(hh::HDC dc) override;
    // Sizes the cells to the client width and the height below `y`.
    void Layout(hh::HDC dc) override;
    // A stylus-down on a cell moves the cursor there and presses it. Taps
    // beside or below the cells (no ticket 1..40 there) are ignored.
    void OnPenDown(hh::WPARAM wParam, hh::Point* point) override;
    // Unpresses; sends the ticket when lifted over the cell it went down on.
    void OnPenUp(hh::WPARAM wParam, hh::Point* point) override;
    // Enter posts the cursor's ticket; the arrows move the cursor (left and
    // right wrap within the row, up and down stop at the edges).
    bool OnKeyDown(hh::WPARAM key, hh::LPARAM lParam) override;
    // Sends the cursor's ticket to the main window.
    void OnClick(hh::WPARAM wParam, hh::Point* point) override;

    // Repaints the cell with a 2-pixel margin round it.
    void InvalidateCell(int column, int row);
    // The cell's rectangle in the parent's coordinates (right, bottom exclusive).
    hh::Rect CellRect(int column, int row) const;
    int CursorTicket() const { return cursorRow * COLUMNS + cursorColumn + 1; }

    std::int32_t cellWidth = 0;
    std::int32_t cellHeight = 0;
    std::int32_t cursorColumn = 0;
    std::int32_t cursorRow = 0;
    std::int32_t pressed = 0;

private:
    // The cell under a point given in client coordinates; false beside or
    // below the cells.
    bool CellAt(const hh::Point& point, int* column, int* row) const;
};
