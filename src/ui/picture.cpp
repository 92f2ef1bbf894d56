#include "ui/picture.h"

#include "platform/window.h"
#include "ui/painter.h"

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
    const Painter painter(*this, given);
    if (!painter.Ready() || bitmap == nullptr) return;
    DrawFromBitmap(painter.Dc(), bitmap,
                   [&](hh::HDC memory, std::int32_t bitmapWidth, std::int32_t bitmapHeight) {
                       // Halving by a shift rounds towards minus infinity, as a wide picture needs.
                       const int left = align == 1 ? x + ((ClientWidth() - bitmapWidth) >> 1) : x;
                       painter.Copy(memory, left, y, bitmapWidth, bitmapHeight);
                   });
}

ShapeWidget::ShapeWidget(std::int32_t shapeHeight, std::int32_t shapeKind) : kind(shapeKind) {
    width = FULL_WIDTH;
    height = shapeHeight;
}

void ShapeWidget::Paint(hh::HDC given) {
    const Painter painter(*this, given);
    if (!painter.Ready()) return;
    hh::SelectObject(painter.Dc(), AsObject(pen.get()));
    hh::SelectObject(painter.Dc(), AsObject(brush.get()));
    if (kind != SHAPE_LINE) return;
    // One row across the box, halfway down.
    hh::Rect line = painter.Box();
    line.top = y + (height >> 1);
    line.bottom = line.top + 1;
    painter.Rectangle(line);
}
