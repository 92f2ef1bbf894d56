// A bar chart across the page: one column per slot, filled from the
// baseline in proportion value / scale, each in its own colour, and an
// optional mark drawn across as a line (a pass mark). Slots without a value
// stay empty, so a chart of few values keeps the scale of a full one.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/palette.h"
#include "ui/widget.h"

class BarChart : public Widget {
public:
    struct Bar {
        std::int32_t value = -1;  // below 0: an empty slot
        hh::COLORREF fill = 0;
    };
    // slots: the columns across (at least the bars given); scale: the value
    // of a full column (above 0); mark: the value the line marks, below 0
    // for none; chartHeight: the widget's height in pixels.
    BarChart(std::vector<Bar> bars, std::int32_t slots, std::int32_t scale, std::int32_t mark,
             std::int32_t chartHeight, hh::COLORREF markColor);

    void Paint(hh::HDC dc) override;
    // Full width; the height stays the one given.
    void Layout(hh::HDC dc) override;

    // Pixel geometry, in the parent's coordinates: the box inside the frame,
    // bar i's left and right (exclusive) edges and the top of its fill, and
    // the mark's row (-1 without a mark).
    hh::Rect Inner() const;
    std::int32_t BarLeft(std::size_t i) const;
    std::int32_t BarRight(std::size_t i) const;
    std::int32_t BarTop(std::size_t i) const;
    std::int32_t MarkRow() const;

    std::vector<Bar> bars;
    std::int32_t slots = 0;
    std::int32_t scale = 1;
    std::int32_t mark = -1;
    GdiOwner<hh::Pen> markPen;
};
