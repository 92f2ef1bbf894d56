// System metrics, the work area and the application button's window.

#include "platform/win/device.h"

namespace hh {

using win::device;
using win::Live;

int GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXSCREEN:
            return win::ScreenWidth();
        case SM_CYSCREEN:
            return win::ScreenHeight();
        case SM_CYMENU:
            return win::BAR_HEIGHT;
        default:
            return 0;
    }
}

BOOL SystemParametersInfoW(UINT action, UINT, void* out, UINT) {
    if (action != SPI_GETWORKAREA || !out) return 0;
    *static_cast<Rect*>(out) = Rect{0, win::BAR_HEIGHT, win::ScreenWidth(), win::ScreenHeight()};
    return 1;
}

BOOL SHSetAppKeyWndAssoc(BYTE virtualKey, HWND window) {
    if (!device || virtualKey != VK_APP1) return 0;
    if (window && !Live(window)) return 0;
    device->appKeyWindow = window;
    return 1;
}

}  // namespace hh
