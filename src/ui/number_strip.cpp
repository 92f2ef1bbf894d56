#include "ui/number_strip.h"

#include "platform/system.h"
#include "platform/window.h"
#include "ui/painter.h"

namespace {

constexpr std::int32_t kCellHeight = 17;

}  // namespace

NumberStrip::NumberStrip(std::string cellMarks, hh::UINT sent)
    : marks(std::move(cellMarks)), message(sent) {
    brush.reset(hh::CreateSolidBrush(palette::STRIP_ANSWERED));
    textColor = palette::TEXT;
    height = kCellHeight;
}

hh::Rect NumberStrip::CellRect(int index) const {
    const int column = index % COLUMNS;
    const int row = index / COLUMNS;
    const int left = x + spacing::CELL_GAP + (cellWidth + spacing::CELL_GAP) * column;
    const int top = y + spacing::CELL_GAP + (cellHeight + spacing::CELL_GAP) * row;
    return hh::Rect{left, top, left + cellWidth, top + cellHeight};
}

void NumberStrip::Layout(hh::HDC) {
    const std::int32_t clientWidth = ClientWidth();
    width = clientWidth;
    cellWidth = (clientWidth - spacing::CELL_GAP) / COLUMNS - spacing::CELL_GAP;
    cellHeight = kCellHeight;
    const int rows = (static_cast<int>(marks.size()) + COLUMNS - 1) / COLUMNS;
    height = rows * (cellHeight + spacing::CELL_GAP) + spacing::CELL_GAP + 1;
    x = 0;
}

void NumberStrip::Paint(hh::HDC given) {
    const Painter painter(*this, given);
    if (!painter.Ready()) return;
    hh::HDC dc = painter.Dc();
    GdiOwner<hh::Pen> framePen(hh::CreatePen(hh::PS_SOLID, 1, palette::TEXT));
    GdiOwner<hh::Pen> currentPen(hh::CreatePen(hh::PS_SOLID, 1, palette::CURSOR));
    GdiOwner<hh::Brush> currentBrush(hh::CreateSolidBrush(palette::STRIP_CURRENT));
    GdiOwner<hh::Brush> openBrush(hh::CreateSolidBrush(palette::BACKGROUND));
    hh::SetBkMode(dc, hh::TRANSPARENT);
    for (int i = 0; i < static_cast<int>(marks.size()); ++i) {
        const char mark = marks[static_cast<std::size_t>(i)];
        const hh::Rect cell = CellRect(i);
        hh::Brush* fill = mark == ANSWERED  ? brush.get()
                          : mark == CURRENT ? currentBrush.get()
                                            : openBrush.get();
        if (i == pressed) fill = currentBrush.get();
        hh::SelectObject(dc, AsObject(fill));
        hh::SelectObject(dc, AsObject(mark == CURRENT ? currentPen.get() : framePen.get()));
        painter.Rectangle(cell);
        if (mark == CURRENT) painter.Frame(Painter::Inset(cell, 1));  // a double frame
        hh::SetTextColor(dc, mark == ANSWERED ? palette::STRIP_ANSWERED_TEXT : textColor);
        hh::WCHAR number[8];
        hh::FormatW(number, sizeof number / sizeof number[0], u"%d", i + 1);
        painter.Text(number, -1, cell, hh::DT_CENTER | hh::DT_VCENTER);
    }
    // The temporary pens and brushes must not stay selected when they are deleted.
    hh::SelectObject(dc, AsObject(pen.get()));
    hh::SelectObject(dc, AsObject(brush.get()));
}

int NumberStrip::CellAt(const hh::Point& point) const {
    for (int i = 0; i < static_cast<int>(marks.size()); ++i) {
        const hh::Rect r = ToClient(CellRect(i));
        if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom)
            return i;
    }
    return -1;
}

void NumberStrip::OnPenDown(hh::WPARAM, hh::Point* point) {
    pressed = CellAt(*point);
    if (pressed >= 0) Invalidate();
}

void NumberStrip::OnPenUp(hh::WPARAM, hh::Point* point) {
    const int was = pressed;
    pressed = -1;
    if (was < 0) return;
    Invalidate();
    hh::HWND window = WindowHandle();
    // Last statement: the notification's handler may destroy this strip.
    if (window != nullptr && CellAt(*point) == was)
        hh::SendMessageW(window, message, static_cast<hh::WPARAM>(was + 1), 0);
}
