#include "ui/ticket_grid.h"

#include "platform/system.h"
#include "platform/window.h"
#include "ui/painter.h"
#include "ui/panel.h"

TicketGrid::TicketGrid() {
    brush.reset(hh::CreateSolidBrush(palette::GOOD));  // the cell under the stylus
    textColor = palette::TEXT;
    height = 240;
}

hh::Rect TicketGrid::CellRect(int column, int row) const {
    const int left = x + (cellWidth + spacing::CELL_GAP) * column;
    const int top = y + (cellHeight + spacing::CELL_GAP) * row;
    return hh::Rect{left, top, left + cellWidth, top + cellHeight};
}

void TicketGrid::Layout(hh::HDC) {
    const std::int32_t clientWidth = ClientWidth();
    const std::int32_t clientHeight = ClientHeight();
    cellWidth = (clientWidth - spacing::CELL_GAP) / COLUMNS - spacing::CELL_GAP;
    cellHeight = (clientHeight - y - spacing::CELL_GAP) / ROWS - spacing::CELL_GAP;
    height = cellHeight * ROWS + 18;
    width = clientWidth;
    x = (clientWidth - (cellWidth + spacing::CELL_GAP) * COLUMNS) >> 1;
}

void TicketGrid::Paint(hh::HDC given) {
    const Painter painter(*this, given);
    if (!painter.Ready()) return;
    hh::HDC dc = painter.Dc();
    hh::SetBkMode(dc, hh::TRANSPARENT);
    GdiOwner<hh::Pen> cursorPen(hh::CreatePen(hh::PS_SOLID, 1, palette::CURSOR));
    GdiOwner<hh::Pen> cellPen(hh::CreatePen(hh::PS_SOLID, 1, palette::TEXT));
    for (int column = 0; column < COLUMNS; ++column) {
        for (int row = 0; row < ROWS; ++row) {
            const bool cursor = column == cursorColumn && row == cursorRow;
            hh::SelectObject(dc, AsObject(cursor ? cursorPen.get() : cellPen.get()));
            hh::SetTextColor(dc, textColor);
            const hh::Rect cell = CellRect(column, row);
            if (pressed == 1 && cursor) {
                painter.UseWidgetTools();
                painter.Rectangle(cell);
            } else {
                painter.Frame(cell);
            }
            hh::WCHAR number[8];
            hh::FormatW(number, sizeof number / sizeof number[0], u"%d",
                        row * COLUMNS + column + 1);
            painter.Text(number, -1, cell, hh::DT_CENTER | hh::DT_VCENTER);
        }
    }
    // The temporary pens must not stay selected when they are deleted.
    hh::SelectObject(dc, AsObject(pen.get()));
}

void TicketGrid::InvalidateCell(int column, int row) {
    hh::HWND window = WindowHandle();
    if (window == nullptr) return;
    // The cell and the gap around it, where the cursor's frame is drawn.
    const hh::Rect box = ToClient(Painter::Inset(CellRect(column, row), -spacing::CELL_GAP));
    hh::InvalidateRect(window, &box, 1);
}

bool TicketGrid::CellAt(const hh::Point& point, int* column, int* row) const {
    const int stepX = cellWidth + spacing::CELL_GAP;
    const int stepY = cellHeight + spacing::CELL_GAP;
    if (stepX <= 0 || stepY <= 0) return false;  // not laid out for a real window
    const hh::Point corner = ToClient(x, y);
    const int gridX = point.x - x;
    const int gridY = point.y - corner.y;
    // Truncation towards zero: a point less than one cell above or left of
    // the grid still counts as row or column 0.
    const int c = gridX / stepX;
    const int r = gridY / stepY;
    // Beside the last column or below the last row there is no ticket.
    if (c < 0 || c >= COLUMNS || r < 0 || r >= ROWS) return false;
    *column = c;
    *row = r;
    return true;
}

void TicketGrid::OnPenDown(hh::WPARAM, hh::Point* point) {
    const hh::Rect box = ToClient(Painter::BoxOf(*this));
    const int top = box.top;
    if (point->y < top || point->y > box.bottom) return;
    int column = 0;
    int row = 0;
    if (!CellAt(*point, &column, &row)) return;
    pressed = 1;
    const int previousColumn = cursorColumn;
    const int previousRow = cursorRow;
    cursorColumn = column;
    cursorRow = row;
    point->x -= x;
    point->y -= top;
    InvalidateCell(cursorColumn, cursorRow);
    InvalidateCell(previousColumn, previousRow);
}

void TicketGrid::OnPenUp(hh::WPARAM wParam, hh::Point* point) {
    const bool wasPressed = pressed == 1;
    pressed = 0;
    if (!wasPressed) return;
    InvalidateCell(cursorColumn, cursorRow);
    int column = 0;
    int row = 0;
    const bool onCell = CellAt(*point, &column, &row);
    point->x -= x;
    point->y -= ToClient(x, y).y;
    // Last statement: the notification's handler may destroy this grid.
    if (onCell && column == cursorColumn && row == cursorRow) OnClick(wParam, point);
}

void TicketGrid::OnClick(hh::WPARAM, hh::Point*) {
    hh::HWND window = WindowHandle();
    if (window == nullptr) return;
    hh::SendMessageW(window, CHOSEN_MESSAGE, static_cast<hh::WPARAM>(CursorTicket()), 0);
}

bool TicketGrid::OnKeyDown(hh::WPARAM key, hh::LPARAM) {
    const int previousColumn = cursorColumn;
    const int previousRow = cursorRow;
    switch (key) {
        case hh::VK_RETURN:
            if (hh::HWND window = WindowHandle(); window != nullptr) {
                hh::PostMessageW(window, CHOSEN_MESSAGE, static_cast<hh::WPARAM>(CursorTicket()),
                                 0);
            }
            return true;
        case hh::VK_LEFT:
            cursorColumn = cursorColumn == 0 ? COLUMNS - 1 : cursorColumn - 1;
            break;
        case hh::VK_RIGHT:
            cursorColumn = cursorColumn == COLUMNS - 1 ? 0 : cursorColumn + 1;
            break;
        case hh::VK_UP: {
            const int index = (cursorRow - 1) * COLUMNS + cursorColumn;
            if (index < 0 || index >= COLUMNS * ROWS) return true;
            --cursorRow;
            break;
        }
        case hh::VK_DOWN: {
            const int index = (cursorRow + 1) * COLUMNS + cursorColumn;
            if (index < 0 || index >= COLUMNS * ROWS) return true;
            ++cursorRow;
            break;
        }
        default:
            return false;
    }
    InvalidateCell(cursorColumn, cursorRow);
    InvalidateCell(previousColumn, previousRow);
    return true;
}
