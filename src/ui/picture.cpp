#include "ui/picture.h"

#include "platform/window.h"

PictureWidget::PictureWidget(hh::HBITMAP bitmapHandle) : bitmap(bitmapHandle) {
    std::int32_t bitmapWidth = 0;
    BitmapSize(bitmap, &bitmapWidth, &height);
}

PictureWidget::PictureWidget(const hh::WCHAR* imagePath)
    : path(imagePath), bitmap(imagePath != nullptr ? hh::SHLoadImageFile(imagePath) : nullptr) {
    std::int32_t bitmapWidth = 0;
    BitmapSize(bitmap, &bitmapWidth, &height);
}

PictureWidget::~PictureWidget() {
    if (ownsBitmap && bitmap != nullptr) hh::DeleteObject(AsObject(bitmap));
}

void PictureWidget::Paint(hh::HDC given) {
    hh::HDC dc = given != nullptr ? given : Surface();
    if (dc == nullptr || bitmap == nullptr) return;
    DrawFromBitmap(dc, bitmap,
                   [&](hh::HDC memory, std::int32_t bitmapWidth, std::int32_t bitmapHeight) {
                       // Halving by a shift rounds towards minus infinity, as a wide picture needs.
                       const int left = align == 1 ? x + ((ClientWidth() - bitmapWidth) >> 1) : x;
                       hh::BitBlt(dc, OriginX() + left, OriginY() + y, bitmapWidth, bitmapHeight,
                                  memory, 0, 0, hh::SRCCOPY);
                   });
}

ShapeWidget::ShapeWidget(std::int32_t shapeHeight, std::int32_t shapeKind) : kind(shapeKind) {
    width = FULL_WIDTH;
    height = shapeHeight;
}

void ShapeWidget::Paint(hh::HDC given) {
    hh::HDC dc = given != nullptr ? given : Surface();
    if (dc == nullptr) return;
    hh::SelectObject(dc, AsObject(pen.get()));
    hh::SelectObject(dc, AsObject(brush.get()));
    const int ox = OriginX();
    const int oy = OriginY();
    switch (kind) {
        case SHAPE_LINE: {
            const int middle = height >> 1;
            hh::Rectangle(dc, ox + x, oy + y + middle, ox + x + width - 1, oy + y + middle + 1);
            break;
        }
        case SHAPE_FRAME:
            DrawRect(x, y, x + width - 1, y + height - 1);
            break;
        case SHAPE_ELLIPSE:
            hh::Ellipse(dc, ox + x, oy + y, ox + x + width - 1, oy + y + height - 1);
            break;
        default:
            break;
    }
}
