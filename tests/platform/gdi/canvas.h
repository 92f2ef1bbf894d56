// A surface of w x h device pixels at a given scale, filled with one colour,
// and a drawing context on it: what the scaled-drawing tests draw into.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gdi/internal.h"

namespace gdi_test {

template <std::uint32_t Fill>
struct FilledCanvas {
    FilledCanvas(int w, int h, int scale) {
        surface.scale = scale;
        surface.Resize(w * scale, h * scale, Fill);
        dc = hh::gdi::CreateSurfaceDc(&surface);
    }
    ~FilledCanvas() { hh::gdi::DestroySurfaceDc(dc); }
    FilledCanvas(const FilledCanvas&) = delete;
    FilledCanvas& operator=(const FilledCanvas&) = delete;
    std::uint32_t At(int x, int y) const {
        return surface.pixels[static_cast<std::size_t>(y) * surface.width + x];
    }
    hh::gdi::Surface surface;
    hh::HDC dc = nullptr;
};

}  // namespace gdi_test
