// Painting the host's window and reaching it.
#include "platform/window.h"
#include "ui/panel.h"
#include "ui/screen_host.h"
#include "ui/widget.h"

hh::HWND HostWindow(const ScreenHost* host) {
    if (host == nullptr || !host->windowRef) return nullptr;
    return host->windowRef->window;
}

void InvalidateHostWindow(const ScreenHost* host) {
    hh::InvalidateRect(HostWindow(host), nullptr, true);
}

void PaintHostWindow(ScreenHost& host, bool runPage, hh::HBITMAP scrollArrow) {
    if (host.windowRef == nullptr) return;
    hh::HWND window = host.windowRef->window;
    if (window == nullptr || !hh::GetUpdateRect(window, nullptr, 0)) return;
    hh::PaintStruct paint{};
    hh::HDC dc = hh::BeginPaint(window, &paint);
    if (dc == nullptr) return;
    host.Paint(dc);
    if (runPage && host.panel != nullptr && scrollArrow != nullptr) {
        hh::Rect client{};
        hh::GetClientRect(window, &client);
        const std::int32_t below =
            host.panel->y + host.panel->TotalHeight() - (client.bottom - client.top);
        if (below > 5) {
            std::int32_t width = 0;
            std::int32_t height = 0;
            BitmapSize(scrollArrow, &width, &height);
            DrawKeyedBitmap(dc, scrollArrow, client.right - width - 5, client.bottom - height - 5);
        }
    }
    hh::EndPaint(window, &paint);
}
