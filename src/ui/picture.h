// A bitmap at its natural size, centred across the page, and a dividing
// line across the page.
#pragma once

#include <cstdint>

#include "ui/widget.h"

class PictureWidget : public Widget {
public:
    // Takes over the bitmap (deleted with the widget while ownsBitmap is set).
    // Height: the bitmap's height, 0 for a null handle.
    explicit PictureWidget(hh::HBITMAP bitmapHandle);
    // Loads the image file (JPEG) now; height 0 when it cannot be decoded.
    // The path is not copied.
    explicit PictureWidget(const hh::WCHAR* imagePath);
    ~PictureWidget() override;

    void Paint(hh::HDC dc) override;

    const hh::WCHAR* path = nullptr;
    hh::HBITMAP bitmap = nullptr;
    std::int32_t align = 1;  // 1: centred across the client width; else at x
    bool ownsBitmap = true;
};

constexpr std::int32_t SHAPE_LINE = 0;

class ShapeWidget : public Widget {
public:
    ShapeWidget(std::int32_t shapeHeight, std::int32_t shapeKind);

    void Paint(hh::HDC dc) override;

    std::int32_t kind = SHAPE_LINE;  // other values draw nothing
};
