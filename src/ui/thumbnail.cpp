#include "ui/thumbnail.h"

#include <algorithm>
#include <vector>

#include "ui/widget.h"

hh::HBITMAP MakeThumbnail(hh::HBITMAP source, std::int32_t maxWidth, std::int32_t maxHeight) {
    std::int32_t width = 0, height = 0;
    if (!BitmapSize(source, &width, &height) || width <= 0 || height <= 0 || maxWidth <= 0 ||
        maxHeight <= 0)
        return nullptr;
    // The largest size within the box, never larger than the source.
    std::int32_t w = width, h = height;
    if (w > maxWidth || h > maxHeight) {
        if (static_cast<std::int64_t>(width) * maxHeight >
            static_cast<std::int64_t>(height) * maxWidth) {
            w = maxWidth;
            h = std::max<std::int32_t>(
                1, static_cast<std::int32_t>(
                       (static_cast<std::int64_t>(height) * maxWidth + width / 2) / width));
        } else {
            h = maxHeight;
            w = std::max<std::int32_t>(
                1, static_cast<std::int32_t>(
                       (static_cast<std::int64_t>(width) * maxHeight + height / 2) / height));
        }
    }
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
    hh::HDC memory = hh::CreateCompatibleDC(nullptr);
    if (memory == nullptr) return nullptr;
    hh::HGDIOBJ previous = hh::SelectObject(memory, AsObject(source));
    {
        // Each target pixel averages the source pixels its area covers.
        for (std::int32_t ty = 0; ty < h; ++ty) {
            const std::int32_t y0 = ty * height / h, y1 = std::max(y0 + 1, (ty + 1) * height / h);
            for (std::int32_t tx = 0; tx < w; ++tx) {
                const std::int32_t x0 = tx * width / w, x1 = std::max(x0 + 1, (tx + 1) * width / w);
                // At most 4 x 4 samples of the area: enough for a small picture.
                const std::int32_t stepY = std::max(1, (y1 - y0) / 4),
                                   stepX = std::max(1, (x1 - x0) / 4);
                std::uint32_t r = 0, g = 0, b = 0, n = 0;
                for (std::int32_t sy = y0; sy < y1; sy += stepY)
                    for (std::int32_t sx = x0; sx < x1; sx += stepX) {
                        const hh::COLORREF c = hh::GetPixel(memory, sx, sy);  // 0x00BBGGRR
                        r += c & 0xFF;
                        g += (c >> 8) & 0xFF;
                        b += (c >> 16) & 0xFF;
                        ++n;
                    }
                pixels[static_cast<std::size_t>(ty) * w + tx] =
                    ((r / n) << 16) | ((g / n) << 8) | (b / n);
            }
        }
    }
    if (previous != nullptr) hh::SelectObject(memory, previous);
    hh::DeleteDC(memory);
    return hh::CreateBitmapFromPixels(w, h, pixels.data());
}
