// Drawing text: the glyphs of each line blended in the text colour, lines
// aligned as DrawTextW's format asks, everything clipped.

#include <algorithm>

#include "platform/gdi/font.h"
#include "platform/system.h"

namespace hh::gdi {
namespace {

inline std::uint32_t Blend(std::uint32_t dst, std::uint32_t src, std::uint32_t a) {
    if (a == 255) return src;
    const std::uint32_t na = 255 - a;
    // Red and blue together, then green; each channel as (s*a + d*(255-a)) / 255.
    std::uint32_t rb = (src & 0xFF00FF) * a + (dst & 0xFF00FF) * na + 0x800080;
    rb = ((rb + ((rb >> 8) & 0xFF00FF)) >> 8) & 0xFF00FF;
    std::uint32_t g = (src & 0x00FF00) * a + (dst & 0x00FF00) * na + 0x008000;
    g = ((g + ((g >> 8) & 0x00FF00)) >> 8) & 0x00FF00;
    return rb | g;
}

void DrawGlyph(const Target& t, const Rect& clip, const Glyph& glyph, int x, int y,
               std::uint32_t color) {
    const int x0 = std::max(x, clip.left);
    const int x1 = std::min(x + glyph.width, clip.right);
    const int y0 = std::max(y, clip.top);
    const int y1 = std::min(y + glyph.height, clip.bottom);
    if (x0 >= x1 || y0 >= y1) return;
    for (int row = y0; row < y1; ++row) {
        const std::uint8_t* src = glyph.alpha.data() +
                                  static_cast<std::size_t>(row - y) * glyph.width + (x0 - x);
        std::uint32_t* dst = t.surface->pixels.data() + static_cast<std::size_t>(row) * t.surface->width;
        for (int col = x0; col < x1; ++col, ++src) {
            if (*src) dst[col] = Blend(dst[col], color, *src);
        }
    }
}

}  // namespace

}  // namespace hh::gdi

namespace hh {

HFONT CreatePlatformFont(int pixelHeight, bool bold) {
    if (pixelHeight < 0 || pixelHeight > gdi::MAX_LINE_HEIGHT) return nullptr;
    if (pixelHeight == 0) pixelHeight = gdi::DEFAULT_LINE_HEIGHT;
    GdiObject* font = gdi::NewObject(GdiObject::Kind::Font);
    font->face = gdi::FaceFor(pixelHeight, bold);
    return static_cast<HFONT>(font);
}

int DrawTextW(HDC handle, const WCHAR* text, int length, Rect* rect, UINT format) {
    Dc* dc = gdi::CheckDc(handle);
    if (!dc || !rect) return 0;
    gdi::FontFace* face = gdi::DcFace(dc);
    const bool single = (format & DT_SINGLELINE) != 0;
    const bool wrap = !single && (format & DT_WORDBREAK) != 0;
    std::vector<char32_t> chars = gdi::Decode(text, length);
    // Carriage returns are ignored; on a single line, line feeds too.
    std::erase_if(chars, [single](char32_t c) { return c == u'\r' || (single && c == u'\n'); });
    const std::vector<gdi::Line> lines =
        gdi::LayOut(face, chars, wrap, rect->right - rect->left);
    const int lineHeight = face->lineHeight;
    const int textHeight = static_cast<int>(lines.size()) * lineHeight;

    if (format & DT_CALCRECT) {
        if (!wrap) {
            int widest = 0;
            for (const gdi::Line& line : lines) widest = std::max(widest, line.width);
            rect->right = rect->left + widest;
        }
        rect->bottom = rect->top + textHeight;
        return textHeight;
    }

    gdi::Target t;
    if (!gdi::ResolveTarget(dc, &t)) return textHeight;
    Rect clip = t.clip;
    if (!(format & DT_NOCLIP)) {
        clip = gdi::Intersect(clip, Rect{rect->left + t.ox, rect->top + t.oy, rect->right + t.ox,
                                         rect->bottom + t.oy});
    }
    if (clip.left >= clip.right || clip.top >= clip.bottom) return textHeight;

    // Vertical placement: only a single line can be centred or put at the
    // bottom; several lines always start at the top.
    int y = rect->top;
    if (single && (format & DT_VCENTER)) {
        y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
    } else if (single && (format & DT_BOTTOM)) {
        y = rect->bottom - lineHeight;
    }
    const std::uint32_t color = gdi::ToPixel(dc->state.textColor);
    const bool opaque = dc->state.bkMode == OPAQUE;
    const std::uint32_t background = gdi::ToPixel(dc->state.bkColor);
    for (const gdi::Line& line : lines) {
        int x = rect->left;
        if (format & DT_CENTER) {
            x = rect->left + (rect->right - rect->left - line.width) / 2;
        } else if (format & DT_RIGHT) {
            x = rect->right - line.width;
        }
        const int sx = x + t.ox;
        const int sy = y + t.oy;
        if (sy < clip.bottom && sy + lineHeight > clip.top) {
            if (opaque) {
                gdi::Target box = t;
                box.clip = clip;
                for (int row = sy; row < sy + lineHeight; ++row) {
                    gdi::FillSpan(box, row, sx, sx + line.width, background);
                }
            }
            int pen = sx;
            const int baseline = sy + face->baseline;
            for (std::size_t i = line.start; i < line.end; ++i) {
                const gdi::Glyph& glyph = face->Get(chars[i]);
                if (!glyph.alpha.empty()) {
                    gdi::DrawGlyph(t, clip, glyph, pen + glyph.left, baseline - glyph.top, color);
                }
                pen += glyph.advance;
                if (pen >= clip.right + 4) break;  // the rest lies right of the clip
            }
        }
        y += lineHeight;
    }
    return textHeight;
}

}  // namespace hh
