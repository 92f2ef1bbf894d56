// The numbers of a run's questions in a strip of cells, ten to a row, each
// marked answered, current or not yet; a number tapped goes to the main
// window as the strip's message with the number (1-based).
#pragma once

#include <cstdint>
#include <string>

#include "ui/widget.h"

class NumberStrip : public Widget {
public:
    // The marks of the cells, one character per question.
    static constexpr char NOT_YET = '-';
    static constexpr char ANSWERED = 'a';
    static constexpr char CURRENT = 'c';
    static constexpr int COLUMNS = 10;

    NumberStrip(std::string marks, hh::UINT message);

    void Paint(hh::HDC dc) override;
    // Ten cells across the client width, as many rows as the marks need.
    void Layout(hh::HDC dc) override;
    // A stylus-down on a cell presses it; beside the cells it is ignored.
    void OnPenDown(hh::WPARAM wParam, hh::Point* point) override;
    // Sends the pressed cell's number when lifted over the same cell.
    void OnPenUp(hh::WPARAM wParam, hh::Point* point) override;

    // The cell's rectangle in the parent's coordinates (right, bottom exclusive).
    hh::Rect CellRect(int index) const;

    const std::string marks;
    const hh::UINT message;
    std::int32_t cellWidth = 0;
    std::int32_t cellHeight = 0;
    int pressed = -1;  // the cell under the stylus, -1 for none

private:
    // The cell under a point in client coordinates, or -1.
    int CellAt(const hh::Point& point) const;
};
