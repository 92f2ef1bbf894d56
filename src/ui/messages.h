// The program's own messages to the main window, sent by its widgets.
#pragma once

#include "platform/types.h"

constexpr hh::UINT MSG_ANSWER_CHOSEN = 3024;   // wParam: answer position 1..6
constexpr hh::UINT MSG_TICKET_CHOSEN = 3025;   // wParam: ticket 1..40
constexpr hh::UINT MSG_LINK_ACTIVATED = 3027;  // wParam: link number (2: the web site)
// Messages of a mode's own page, handed to its row's pageMessage hook.
constexpr hh::UINT MSG_PAGE_FIRST = 3030;
constexpr hh::UINT MSG_TOPIC_CHOSEN = 3030;  // wParam: topic number (1-based)
constexpr hh::UINT MSG_QUESTION_NUMBER = 3031;    // wParam: a number of the strip (1-based)
constexpr hh::UINT MSG_WEAK_POINT_CHOSEN = 3034;  // wParam: group number (1-based)
constexpr hh::UINT MSG_PAGE_LAST = 3039;
// The reference's pages, on screen in any mode: handled by the engine.
constexpr hh::UINT MSG_REFERENCE_OPEN = 3050;  // wParam: the button's row param
constexpr hh::UINT MSG_REFERENCE_BACK = 3051;  // the "‹ Назад" button
