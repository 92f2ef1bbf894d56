#include "ui/widget.h"

#include "platform/window.h"
#include "ui/painter.h"
#include "ui/panel.h"
#include "ui/screen_host.h"

Widget::Widget()
    : pen(hh::CreatePen(hh::PS_SOLID, 0, palette::TEXT)),
      brush(hh::CreateSolidBrush(palette::BACKGROUND)) {}

Widget::Widget(std::int32_t spacerHeight) : Widget() {
    height = spacerHeight;
    width = FULL_WIDTH;
    y = 0;
}

Widget::~Widget() = default;

void Widget::Paint(hh::HDC) {}
void Widget::Layout(hh::HDC) {}

hh::HDC Widget::Surface() { return parent != nullptr ? parent->Surface() : nullptr; }

void Widget::OnPenDown(hh::WPARAM, hh::Point*) {}
void Widget::OnPenUp(hh::WPARAM, hh::Point*) {}
bool Widget::OnKeyDown(hh::WPARAM, hh::LPARAM) { return false; }
bool Widget::OnKeyUp(hh::WPARAM, hh::LPARAM) { return false; }
void Widget::OnClick(hh::WPARAM, hh::Point*) {}

void Widget::Dispatch(InputMessage* input) {
    // Every branch ends with the handler's call or with a store into the
    // message: the handler may have destroyed this widget.
    switch (input->message) {
        case hh::WM_KEYDOWN:
            if (OnKeyDown(input->wParam, input->lParam)) input->message = 0;
            break;
        case hh::WM_KEYUP:
            if (OnKeyUp(input->wParam, input->lParam)) input->message = 0;
            break;
        case hh::WM_LBUTTONDOWN: {
            hh::Point point = StylusPoint(input->lParam);
            OnPenDown(input->wParam, &point);
            break;
        }
        case hh::WM_LBUTTONUP: {
            hh::Point point = StylusPoint(input->lParam);
            OnPenUp(input->wParam, &point);
            break;
        }
        default:
            break;
    }
}

int Widget::OriginX() const { return parent != nullptr ? parent->x : 0; }
int Widget::OriginY() const { return parent != nullptr ? parent->y : 0; }

hh::Rect Widget::ToClient(const hh::Rect& r) const {
    const int ox = OriginX();
    const int oy = OriginY();
    return hh::Rect{ox + r.left, oy + r.top, ox + r.right, oy + r.bottom};
}

hh::Point Widget::ToClient(int px, int py) const {
    return hh::Point{OriginX() + px, OriginY() + py};
}

hh::HWND Widget::WindowHandle() const {
    if (parent == nullptr || parent->windowRef == nullptr) return nullptr;
    return parent->windowRef->window;
}

std::int32_t Widget::ClientWidth() const { return parent != nullptr ? parent->ClientWidth() : 0; }
std::int32_t Widget::ClientHeight() const { return parent != nullptr ? parent->ClientHeight() : 0; }

void Widget::DrawRect(int left, int top, int right, int bottom) {
    const Painter painter(*this, nullptr);
    painter.UseWidgetTools();
    painter.Rectangle(hh::Rect{left, top, right, bottom});
}

void Widget::DrawFrame(int left, int top, int right, int bottom) {
    Painter(*this, nullptr).Frame(hh::Rect{left, top, right, bottom});
}

void Widget::DrawTransparentBitmap(hh::HBITMAP bitmap, int left, int top) {
    Painter(*this, nullptr).KeyedBitmap(bitmap, left, top);
}

void Widget::Invalidate() {
    hh::HWND window = WindowHandle();
    if (window == nullptr) return;
    const hh::Rect box = ToClient(Painter::BoxOf(*this));
    hh::InvalidateRect(window, &box, 1);
}

bool BitmapSize(hh::HBITMAP bitmap, std::int32_t* width, std::int32_t* height) {
    *width = 0;
    *height = 0;
    if (bitmap == nullptr) return false;
    hh::BitmapInfo info{};
    if (hh::GetObjectW(AsObject(bitmap), sizeof info, &info) == 0) return false;
    *width = info.width;
    *height = info.height;
    return true;
}

void DrawKeyedBitmap(hh::HDC dc, hh::HBITMAP bitmap, int x, int y) {
    if (dc == nullptr || bitmap == nullptr) return;
    DrawFromBitmap(dc, bitmap, [&](hh::HDC memory, std::int32_t width, std::int32_t height) {
        const hh::COLORREF key = hh::GetPixel(memory, 0, 0);
        hh::TransparentImage(dc, x, y, width, height, memory, 0, 0, width, height, key);
    });
}
