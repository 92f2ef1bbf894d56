// Word-wrapped text across the page, and the question page's header, which
// shows its caption at the left and the run clock at the right.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "ui/run_clock.h"
#include "ui/widget.h"

class TextLabel : public Widget {
public:
    // The text is not copied and must outlive the label.
    TextLabel(const hh::WCHAR* text, hh::COLORREF color);
    ~TextLabel() override;

    void Paint(hh::HDC dc) override;
    // Measures the wrapped text in the client width: height = text height + 5.
    void Layout(hh::HDC dc) override;

    const hh::WCHAR* text = nullptr;
    std::int32_t align = ALIGN_LEFT;  // 0 left, 1 centre, anything else right

protected:
    // Text colour, brush, pen and transparent background into the surface.
    void PrepareText(hh::HDC dc);
    // The painted text's rectangle: the box inset by 2 (3 at right and bottom),
    // offset by the parent's origin.
    hh::Rect TextBox() const;
};

// Writes the time a clock label shows into buffer (capacity in UTF-16 units).
using ClockText = std::function<void(hh::WCHAR* buffer, std::size_t capacity)>;

// The time elapsed on clock (observed, must outlive the label), "HH:MM:SS".
ClockText ElapsedText(const RunClock& clock);

class ClockLabel : public TextLabel {
public:
    // Takes ownership of the caption; time gives the text at the right,
    // read at every paint.
    ClockLabel(std::unique_ptr<hh::WCHAR[]> caption, hh::COLORREF color, ClockText time);
    ~ClockLabel() override;

    void Paint(hh::HDC dc) override;

    // Whether the time is short (drawn in the countdown's warning colour),
    // asked at every paint; null: never.
    std::function<bool()> timeShort;

private:
    std::unique_ptr<hh::WCHAR[]> ownedText;
    ClockText time;
};
