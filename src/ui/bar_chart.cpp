#include "ui/bar_chart.h"

#include <algorithm>

#include "ui/painter.h"

BarChart::BarChart(std::vector<Bar> values, std::int32_t slotCount, std::int32_t fullScale,
                   std::int32_t markValue, std::int32_t chartHeight, hh::COLORREF markColor)
    : bars(std::move(values)),
      slots(std::max<std::int32_t>(slotCount, static_cast<std::int32_t>(bars.size()))),
      scale(std::max<std::int32_t>(fullScale, 1)),
      mark(markValue) {
    height = chartHeight;
    markPen.reset(hh::CreatePen(0, 1, markColor));
}

void BarChart::Layout(hh::HDC) { width = ClientWidth(); }

hh::Rect BarChart::Inner() const {
    // Inside a one-pixel frame that keeps the text inset off the box's edges.
    return Painter::Inset(Painter::BoxOf(*this), spacing::TEXT_INSET + 1);
}

std::int32_t BarChart::BarLeft(std::size_t i) const {
    const hh::Rect in = Inner();
    const std::int64_t span = in.right - in.left;
    return in.left + static_cast<std::int32_t>(span * static_cast<std::int64_t>(i) / slots);
}

std::int32_t BarChart::BarRight(std::size_t i) const {
    // A one-pixel gap after each column, unless the columns are that narrow.
    const std::int32_t next = BarLeft(i + 1);
    return next - BarLeft(i) >= 3 ? next - 1 : next;
}

std::int32_t BarChart::BarTop(std::size_t i) const {
    const hh::Rect in = Inner();
    const std::int64_t value = std::clamp<std::int64_t>(bars[i].value, 0, scale);
    return in.bottom - static_cast<std::int32_t>((in.bottom - in.top) * value / scale);
}

std::int32_t BarChart::MarkRow() const {
    if (mark < 0) return -1;
    const hh::Rect in = Inner();
    const std::int64_t value = std::clamp<std::int64_t>(mark, 0, scale);
    return std::min<std::int32_t>(
        in.bottom - 1, in.bottom - static_cast<std::int32_t>((in.bottom - in.top) * value / scale));
}

void BarChart::Paint(hh::HDC given) {
    const Painter painter(*this, given);
    if (!painter.Ready()) return;
    hh::HDC dc = painter.Dc();
    const hh::Rect in = Inner();
    hh::SelectObject(dc, AsObject(pen.get()));
    painter.Frame(Painter::Inset(in, -1));
    for (std::size_t i = 0; i < bars.size(); ++i) {
        if (bars[i].value < 0) continue;
        const std::int32_t top = BarTop(i);
        if (top >= in.bottom) continue;  // a zero draws nothing
        GdiOwner<hh::Brush> fill(hh::CreateSolidBrush(bars[i].fill));
        const hh::Rect column =
            painter.OnSurface(hh::Rect{BarLeft(i), top, BarRight(i), in.bottom});
        hh::FillRect(dc, &column, fill.get());
    }
    if (const std::int32_t row = MarkRow(); row >= 0) {
        hh::SelectObject(dc, AsObject(markPen.get()));
        const hh::Point line[2] = {painter.OnSurface(in.left, row),
                                   painter.OnSurface(in.right, row)};
        hh::Polyline(dc, line, 2);
        hh::SelectObject(dc, AsObject(pen.get()));
    }
}
