#include "ui/progress_bar.h"

#include "platform/system.h"
#include "ui/painter.h"

ProgressBar::ProgressBar(std::unique_ptr<hh::WCHAR[]> captionText, std::int32_t barHeight,
                         std::int32_t fullScale, std::int32_t reached)
    : total(fullScale), value(reached), caption(std::move(captionText)) {
    textColor = palette::TEXT;
    height = barHeight;
    brush.reset(hh::CreateSolidBrush(FillColorFor(value, total)));
}

hh::COLORREF ProgressBar::FillColorFor(std::int32_t reached, std::int32_t fullScale) {
    const std::int32_t percent = fullScale > 0 ? reached * 100 / fullScale : 0;
    if (percent >= 90) return palette::GOOD;
    if (percent >= 70) return palette::NEUTRAL;
    return palette::POOR;
}

std::int32_t ProgressBar::FillEnd() const {
    // A non-positive scale would divide by zero: such a bar shows nothing filled.
    if (total <= 0) return captionWidth;
    const std::int64_t span = static_cast<std::int64_t>(width) - captionWidth + x - 1;
    return captionWidth + static_cast<std::int32_t>(span * value / total);
}

void ProgressBar::Layout(hh::HDC given) {
    width = ClientWidth();
    // Measured across the caption's box, less the slack, like a label.
    const hh::Rect band = Painter::Inset(Painter::BoxOf(*this), spacing::TEXT_INSET, 0,
                                         spacing::TEXT_INSET + spacing::MEASURE_SLACK, 0);
    hh::Rect measure{band.left, 0, band.right, 100};
    if (hh::HDC dc = given != nullptr ? given : Surface(); dc != nullptr) {
        hh::DrawTextW(dc, u"88-88", -1, &measure, hh::DT_CALCRECT);
    }
    captionWidth = measure.right + spacing::CAPTION_GAP;
    // One line, its insets and the width rule's extra row.
    height = measure.bottom - measure.top + 2 * spacing::TEXT_INSET + 1;
}

void ProgressBar::Paint(hh::HDC given) {
    const Painter painter(*this, given);
    if (!painter.Ready()) return;
    hh::HDC dc = painter.Dc();
    const hh::Rect box = painter.Box();
    // The bar: from the caption's end to the right edge, inset above and below.
    const hh::Rect bar = Painter::Inset(hh::Rect{captionWidth, box.top, box.right, box.bottom}, 0,
                                        spacing::TEXT_INSET, 0, spacing::TEXT_INSET);
    hh::SelectObject(dc, AsObject(pen.get()));
    hh::SelectObject(dc, AsObject(brush.get()));
    painter.Rectangle(hh::Rect{bar.left, bar.top, FillEnd(), bar.bottom});
    painter.Frame(bar);
    if (caption != nullptr) {
        hh::SetTextColor(dc, palette::TEXT);
        hh::SetBkMode(dc, hh::TRANSPARENT);
        // The caption's box reaches down to the widget's bottom edge.
        painter.Text(
            caption.get(), static_cast<int>(hh::WideLength(caption.get())),
            Painter::Inset(box, spacing::TEXT_INSET, spacing::TEXT_INSET, spacing::TEXT_INSET, 0),
            0);
    }
}
