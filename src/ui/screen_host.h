// Binds the main window to the panel holding the current page: paints it,
// lays it out once per page, routes stylus and key messages to its widgets
// and scrolls it with the arrow keys.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/types.h"

class Panel;
class ScreenHost;

// How widgets reach the main window and its size: owned by the host, shared
// (not owned) by the root panel.
struct WindowRef {
    hh::HWND window = nullptr;
    ScreenHost* host = nullptr;
};

class ScreenHost {
public:
    ScreenHost() = default;
    ScreenHost(const ScreenHost&) = delete;
    ScreenHost& operator=(const ScreenHost&) = delete;

    // Replaces the window reference with one for this window and hands it to
    // the panel, if one is set.
    void SetWindow(hh::HWND window);
    // Makes the panel current and asks for a layout pass before the next paint.
    void SetPanel(Panel* newPanel);
    // Paints the current panel into the surface, laying it out first when a
    // new page has been set.
    void Paint(hh::HDC dc);
    // From clientRect (right - left + 1, bottom - top + 1), one more than the
    // pixels across and down: the width rule of ui/painter.h. 0 without a window.
    std::int32_t ClientWidth() const;
    std::int32_t ClientHeight() const;
    // Routes a window message to the page. Key down: scrolls (and consumes the
    // arrow keys) when arrowKeysScroll is set, else is offered to the widgets.
    // Stylus down: to the widget under it. Stylus up: to every widget.
    // Resize: clientRect follows the window (the message is not consumed).
    void HandleInput(hh::UINT& message, hh::WPARAM& wParam, hh::LPARAM& lParam);

    std::unique_ptr<WindowRef> windowRef;  // null until SetWindow
    Panel* panel = nullptr;                // not owned
    bool needsLayout = true;
    hh::Rect
        clientRect{};  // the main window's client rectangle, read at start-up and at each resize
    bool arrowKeysScroll = true;
};

// The window the host is bound to, or null (no host, or no window yet).
hh::HWND HostWindow(const ScreenHost* host);
// Asks for the whole client area of that window to be repainted, background
// erased first.
void InvalidateHostWindow(const ScreenHost* host);
// The main window's paint handler without the application object: paints
// the page and, when runPage is set, the scroll arrow (scrollArrow, may be
// null) while the page continues below the visible area.
void PaintHostWindow(ScreenHost& host, bool runPage, hh::HBITMAP scrollArrow);
