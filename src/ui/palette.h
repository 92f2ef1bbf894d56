// The colours of the program's widgets by role, and the spacing that keeps
// their text and pictures off their edges; written once here for every
// widget and page. Colours are 0x00BBGGRR.
#pragma once

#include "platform/types.h"

namespace palette {

constexpr hh::COLORREF TEXT = hh::RGB(0, 0, 0);              // ordinary text, pens, frames
constexpr hh::COLORREF BACKGROUND = hh::RGB(255, 255, 255);  // a widget's own brush
constexpr hh::COLORREF HEADING = hh::RGB(0, 0, 255);         // captions, question texts
constexpr hh::COLORREF LINK = hh::RGB(0, 0, 255);            // the site address
constexpr hh::COLORREF LINK_PRESSED = hh::RGB(0xAB, 0xC8, 0xFC);
constexpr hh::COLORREF PASSED = hh::RGB(0, 0x80, 0);  // a passed exam, the right answer
constexpr hh::COLORREF FAILED = hh::RGB(0xC0, 0, 0);  // a failed exam, the learner's mistake
constexpr hh::COLORREF CURSOR = hh::RGB(255, 0, 0);   // the ticket grid's cursor cell
// Charts: a column of counts (learned questions), and a mark across (a pass mark).
constexpr hh::COLORREF CHART_VALUE = hh::RGB(0x40, 0xA0, 0xE0);
constexpr hh::COLORREF CHART_MARK = hh::RGB(0xFF, 0x80, 0);

// Light green: a right answer or a chosen ticket or topic under the stylus;
// a statistics bar from 90 %.
constexpr hh::COLORREF GOOD = hh::RGB(0xCC, 0xFF, 0xDA);
// Pale yellow: an answer under the stylus in an exam, which tells nothing;
// a statistics bar from 70 %.
constexpr hh::COLORREF NEUTRAL = hh::RGB(0xF8, 0xFF, 0xE5);
// Pink: a wrong answer under the stylus; a statistics bar below 70 %.
constexpr hh::COLORREF POOR = hh::RGB(0xFF, 0xCC, 0xE6);

}  // namespace palette

namespace spacing {

// Between a widget's edges and its text: labels on every side, buttons above
// and below, a statistics line around its caption and above and below its bar.
constexpr int TEXT_INSET = 2;
// Labels and captions are measured this much narrower than the box they are
// drawn in, so a measured line never wraps again when it is drawn.
constexpr int MEASURE_SLACK = 2;
// A button's picture from its left edge, its text from the picture and from
// its right edge.
constexpr int BUTTON_PAD = 4;
// A statistics line's bar from the end of its caption.
constexpr int CAPTION_GAP = 2;
// Between the ticket grid's cells, and around the grid.
constexpr int CELL_GAP = 2;

}  // namespace spacing
