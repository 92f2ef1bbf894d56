// Bitmaps: creation, BMP decoding and copies between contexts.

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gdi/objects.h"

namespace hh::gdi {
namespace {

// Largest bitmap accepted from any source: a side of 16384 and 16 million
// pixels (64 MB of pixels).
constexpr int MAX_SIDE = 16384;
constexpr std::int64_t MAX_PIXELS = 16 * 1000 * 1000;

bool SizeOk(std::int64_t width, std::int64_t height) {
    return width > 0 && height > 0 && width <= MAX_SIDE && height <= MAX_SIDE &&
           width * height <= MAX_PIXELS;
}

HBITMAP NewBitmap(int width, int height, std::uint32_t fill) {
    GdiObject* obj = NewObject(GdiObject::Kind::Bitmap);
    obj->surface.Resize(width, height, fill);
    return static_cast<HBITMAP>(obj);
}

// Little-endian reads within a byte range; the caller checks the bounds.
std::uint32_t U16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
std::uint32_t U32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Position of the lowest set bit and the width of a colour mask, for
// bit-field BMPs.
struct Channel {
    int shift = 0;
    int bits = 0;
    bool Valid() const { return bits > 0; }
    std::uint32_t Extract(std::uint32_t v, std::uint32_t mask) const {
        std::uint32_t c = (v & mask) >> shift;
        if (bits >= 8) return c >> (bits - 8);
        // Widen short channels to 8 bits.
        const std::uint32_t max = (1u << bits) - 1;
        return (c * 255 + max / 2) / max;
    }
};
Channel ChannelOf(std::uint32_t mask) {
    Channel ch;
    if (mask == 0) return ch;
    while (!(mask & 1)) {
        mask >>= 1;
        ++ch.shift;
    }
    while (mask & 1) {
        mask >>= 1;
        ++ch.bits;
    }
    if (mask != 0) ch.bits = 0;  // not contiguous
    return ch;
}

}  // namespace

HBITMAP CreateBitmapForWriter(int width, int height) {
    if (!SizeOk(width, height)) return nullptr;
    GdiObject* obj = NewObject(GdiObject::Kind::Bitmap);
    obj->surface.ResizeUnset(width, height);
    return static_cast<HBITMAP>(obj);
}

}  // namespace hh::gdi

namespace hh {

HBITMAP CreateBitmapFromPixels(int width, int height, const std::uint32_t* xrgb) {
    if (!gdi::SizeOk(width, height) || !xrgb) return nullptr;
    HBITMAP bitmap = gdi::CreateBitmapForWriter(width, height);
    std::uint32_t* out = gdi::BitmapSurface(bitmap)->pixels.data();
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    for (std::size_t i = 0; i < count; ++i) out[i] = xrgb[i] & 0xFFFFFF;
    return bitmap;
}

HBITMAP CreateCompatibleBitmap(HDC /*dc*/, int width, int height) {
    if (!gdi::SizeOk(width, height)) return nullptr;
    return gdi::NewBitmap(width, height, 0xFFFFFF);
}

// BMP file: 14-byte file header ("BM", size, reserved, offset of the pixels),
// an information header of 12 (core) or at least 40 bytes, an optional
// colour table, then rows padded to 4 bytes, bottom-up unless the height is
// negative. Uncompressed 1, 4, 8, 24 and 32 bits, and bit fields for 16 and
// 32 bits. Every read is checked against the size given.
HBITMAP CreateBitmapFromBmp(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (!bytes || size < 14 + 12 || bytes[0] != 'B' || bytes[1] != 'M') return nullptr;
    const std::uint32_t pixelOffset = gdi::U32(bytes + 10);
    const std::uint32_t headerSize = gdi::U32(bytes + 14);
    if (headerSize < 12 || headerSize > size - 14) return nullptr;
    const std::uint8_t* h = bytes + 14;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t bpp = 0;
    std::uint32_t compression = 0;
    std::uint32_t colorsUsed = 0;
    std::size_t paletteEntry = 4;
    std::uint32_t masks[3] = {0, 0, 0};
    std::size_t paletteStart = 14 + headerSize;
    if (headerSize == 12) {  // core header: 16-bit sizes, 3-byte palette entries
        width = gdi::U16(h + 4);
        height = static_cast<std::int16_t>(gdi::U16(h + 6));
        if (gdi::U16(h + 8) != 1) return nullptr;
        bpp = gdi::U16(h + 10);
        paletteEntry = 3;
    } else {
        if (headerSize < 40) return nullptr;
        width = static_cast<std::int32_t>(gdi::U32(h + 4));
        height = static_cast<std::int32_t>(gdi::U32(h + 8));
        if (gdi::U16(h + 12) != 1) return nullptr;
        bpp = gdi::U16(h + 14);
        compression = gdi::U32(h + 16);
        colorsUsed = gdi::U32(h + 32);
        if (compression == 3) {  // bit fields: in the header or right after it
            if (headerSize >= 52) {
                masks[0] = gdi::U32(h + 40);
                masks[1] = gdi::U32(h + 44);
                masks[2] = gdi::U32(h + 48);
            } else {
                if (size < paletteStart + 12) return nullptr;
                masks[0] = gdi::U32(bytes + paletteStart);
                masks[1] = gdi::U32(bytes + paletteStart + 4);
                masks[2] = gdi::U32(bytes + paletteStart + 8);
                paletteStart += 12;
            }
        }
    }
    const bool topDown = height < 0;
    if (topDown) height = -height;
    if (!gdi::SizeOk(width, height)) return nullptr;
    const int w = static_cast<int>(width);
    const int ht = static_cast<int>(height);

    const bool indexed = bpp == 1 || bpp == 4 || bpp == 8;
    if (compression == 0) {
        if (!indexed && bpp != 24 && bpp != 32 && bpp != 16) return nullptr;
        if (bpp == 16) {  // uncompressed 16 bits is 5-5-5
            masks[0] = 0x7C00;
            masks[1] = 0x03E0;
            masks[2] = 0x001F;
        }
    } else if (compression == 3) {
        if (bpp != 16 && bpp != 32) return nullptr;
    } else {
        return nullptr;  // run-length and embedded formats are not supported
    }
    const gdi::Channel red = gdi::ChannelOf(masks[0]);
    const gdi::Channel green = gdi::ChannelOf(masks[1]);
    const gdi::Channel blue = gdi::ChannelOf(masks[2]);
    const bool fields = bpp == 16 || compression == 3;
    if (fields && (!red.Valid() || !green.Valid() || !blue.Valid())) return nullptr;

    // Colour table: colorsUsed entries, or 2^bpp when 0; an index beyond it
    // reads as black.
    std::vector<std::uint32_t> palette;
    if (indexed) {
        const std::uint32_t maxColors = 1u << bpp;
        std::uint32_t count = colorsUsed == 0 ? maxColors : std::min(colorsUsed, maxColors);
        if (paletteStart > size || (size - paletteStart) / paletteEntry < count) return nullptr;
        palette.assign(maxColors, 0);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint8_t* e = bytes + paletteStart + i * paletteEntry;
            palette[i] = (static_cast<std::uint32_t>(e[2]) << 16) | (e[1] << 8) | e[0];
        }
    }

    const std::uint64_t stride = ((static_cast<std::uint64_t>(w) * bpp + 31) / 32) * 4;
    if (pixelOffset > size || (size - pixelOffset) / stride < static_cast<std::uint64_t>(ht)) {
        return nullptr;
    }
    // Every pixel is written below, so the bitmap is not filled first; the
    // format is chosen once a row rather than once a pixel.
    HBITMAP bitmap = gdi::CreateBitmapForWriter(static_cast<int>(w), static_cast<int>(ht));
    std::uint32_t* out = gdi::BitmapSurface(bitmap)->pixels.data();
    for (int row = 0; row < ht; ++row) {
        const std::uint8_t* src = bytes + pixelOffset + stride * static_cast<std::uint64_t>(row);
        const int y = topDown ? row : ht - 1 - row;
        std::uint32_t* dst = out + static_cast<std::size_t>(y) * w;
        if (indexed) {
            for (int x = 0; x < w; ++x) {
                const int bitPos = x * static_cast<int>(bpp);
                const std::uint8_t byte = src[bitPos / 8];
                const int shift = 8 - static_cast<int>(bpp) - bitPos % 8;
                dst[x] = palette[(byte >> shift) & ((1u << bpp) - 1)];
            }
        } else if (bpp == 24) {
            for (int x = 0; x < w; ++x) {
                const std::uint8_t* p = src + x * 3;
                dst[x] = (static_cast<std::uint32_t>(p[2]) << 16) | (p[1] << 8) | p[0];
            }
        } else if (!fields) {  // 32 bits, B G R X
            for (int x = 0; x < w; ++x) {
                const std::uint8_t* p = src + x * 4;
                dst[x] = (static_cast<std::uint32_t>(p[2]) << 16) | (p[1] << 8) | p[0];
            }
        } else {
            for (int x = 0; x < w; ++x) {
                const std::uint32_t v = bpp == 16 ? gdi::U16(src + x * 2) : gdi::U32(src + x * 4);
                dst[x] = (red.Extract(v, masks[0]) << 16) | (green.Extract(v, masks[1]) << 8) |
                         blue.Extract(v, masks[2]);
            }
        }
    }
    return bitmap;
}

namespace {

// Source pixels of a context: its surface, its scale and origin (no clip: a
// copy reads whatever of the source exists).
struct Source {
    const gdi::Surface* surface = nullptr;
    int scale = 1;
    int ox = 0;
    int oy = 0;
};

// For a target of a higher scale a picture gives its own pixels resampled
// for that scale, a resource bitmap its companion's (keyed by key when the
// copy is); everything else its pixels as they are.
bool ResolveSource(HDC handle, int targetScale, const std::uint32_t* key, Source* out) {
    Dc* dc = gdi::CheckDc(handle);
    if (!dc) return false;
    const gdi::Surface* own = nullptr;
    if (dc->memory && targetScale > 1) {
        own = gdi::PictureAtScale(dc->state.bitmap.get(), targetScale);
        if (!own) own = gdi::CompanionAtScale(dc->state.bitmap.get(), targetScale, key);
    }
    if (own) {
        out->surface = own;
        out->scale = targetScale;
    } else {
        const gdi::Surface* surface = gdi::DcSurface(handle);
        if (!surface) return false;
        out->surface = surface;
        out->scale = surface->scale;
    }
    out->ox = dc->state.originX;
    out->oy = dc->state.originY;
    return true;
}

// n pixels copied without their fourth byte (a decoded picture's may be
// set), four at a time; source and destination do not overlap.
void CopyColours(std::uint32_t* dst, const std::uint32_t* src, std::size_t n) {
    typedef std::uint32_t Quad __attribute__((vector_size(16)));
    const Quad mask = {0xFFFFFFu, 0xFFFFFFu, 0xFFFFFFu, 0xFFFFFFu};
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        Quad quad;
        std::memcpy(&quad, src + i, sizeof quad);
        quad &= mask;
        std::memcpy(dst + i, &quad, sizeof quad);
    }
    for (; i < n; ++i) dst[i] = src[i] & 0xFFFFFFu;
}

// n pixels of line laid onto dst where mask is set, the rest kept.
void LayMasked(std::uint32_t* dst, const std::uint32_t* line, const std::uint32_t* mask,
               std::size_t n) {
    typedef std::uint32_t Quad __attribute__((vector_size(16)));
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        Quad d, l, m;
        std::memcpy(&d, dst + i, sizeof d);
        std::memcpy(&l, line + i, sizeof l);
        std::memcpy(&m, mask + i, sizeof m);
        d = (l & m) | (d & ~m);
        std::memcpy(dst + i, &d, sizeof d);
    }
    for (; i < n; ++i) dst[i] = (line[i] & mask[i]) | (dst[i] & ~mask[i]);
}

// Copies, with scaling by nearest neighbour when the sizes (or the scales of
// the two surfaces) differ and leaving out source pixels equal to *key when
// it is given. Sizes and places are in device pixels.
// A straight copy of a picture being resampled for the target's scale:
// each row goes to the target as the resampler makes it. Places in the
// surfaces' own pixels.
struct FreshRows {
    gdi::Surface* target;
    Rect box;
    int x, y, srcX, srcY, srcWidth;
    static void Row(void* context, int sy, const std::uint32_t* pixels) {
        const auto* c = static_cast<const FreshRows*>(context);
        const int dy = c->y + (sy - c->srcY);
        if (dy < c->box.top || dy >= c->box.bottom) return;
        const int from = std::max(c->box.left, c->x - c->srcX);
        const int to = std::min(c->box.right, c->x + (c->srcWidth - c->srcX));
        if (from >= to) return;
        // Lent pixels (the display server's to read next) are written past
        // the cache.
        std::uint32_t* dst = c->target->RowToOverwrite(dy, from, to) + from;
        const std::uint32_t* src = pixels + (c->srcX + from - c->x);
        const std::size_t n = static_cast<std::size_t>(to - from);
        if (c->target->lent) gdi::StreamPixels(dst, src, n);
        else std::memcpy(dst, src, n * 4);
    }
};

// Copies a picture that is resampled for the target's scale now, row by
// row as it is made; false for any other copy.
bool CopyFreshPicture(HDC src, const gdi::Target& t, int x, int y, int width, int height,
                      int srcX, int srcY) {
    Dc* dc = gdi::CheckDc(src);
    if (!dc || !dc->memory || t.scale <= 1) return false;
    GdiObject* picture = dc->state.bitmap.get();
    if (!gdi::PictureResampledAt(picture, t.scale)) return false;
    const int s = t.scale;
    FreshRows rows{t.surface, Rect{}, (x + t.ox) * s, (y + t.oy) * s,
                   (srcX + dc->state.originX) * s, (srcY + dc->state.originY) * s,
                   picture->surface.width * s};
    rows.box = gdi::Intersect(t.clip, Rect{rows.x, rows.y, rows.x + width * s, rows.y + height * s});
    if (rows.box.left >= rows.box.right || rows.box.top >= rows.box.bottom) return true;
    gdi::PictureAtScale(picture, s, gdi::RowSink{&FreshRows::Row, &rows});
    t.surface->Damage(rows.box.left, rows.box.top, rows.box.right, rows.box.bottom);
    return true;
}

BOOL Copy(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
          int srcHeight, const std::uint32_t* key) {
    Dc* dstDc = gdi::CheckDc(dst);
    gdi::Target t;
    if (!dstDc || !gdi::ResolveTarget(dstDc, &t)) return 0;
    if (!key && width == srcWidth && height == srcHeight && width > 0 && height > 0 &&
        CopyFreshPicture(src, t, x, y, width, height, srcX, srcY))
        return 1;
    Source s;
    if (!ResolveSource(src, t.scale, key, &s)) return 0;
    if (width <= 0 || height <= 0 || srcWidth <= 0 || srcHeight <= 0) return 1;
    // Everything from here on in the surfaces' own pixels.
    const int ts = t.scale;
    const int ss = s.scale;
    x = (x + t.ox) * ts;
    y = (y + t.oy) * ts;
    srcX = (srcX + s.ox) * ss;
    srcY = (srcY + s.oy) * ss;
    width *= ts;
    height *= ts;
    srcWidth *= ss;
    srcHeight *= ss;
    const Rect box = gdi::Intersect(t.clip, Rect{x, y, x + width, y + height});
    if (box.left >= box.right || box.top >= box.bottom) return 1;
    // A copy within one surface reads a snapshot of the source rows.
    const bool same = s.surface == t.surface;
    gdi::PixelVector snapshot;
    if (same) {
        const std::size_t w = static_cast<std::size_t>(s.surface->width);
        snapshot.resize(w * static_cast<std::size_t>(s.surface->height));
        for (int sy = 0; sy < s.surface->height; ++sy)
            std::memcpy(snapshot.data() + static_cast<std::size_t>(sy) * w, s.surface->Row(sy),
                        w * sizeof(std::uint32_t));
    }
    const auto SourceRow = [&](int sy) -> const std::uint32_t* {
        return same ? snapshot.data() + static_cast<std::size_t>(sy) * s.surface->width
                    : s.surface->Row(sy);
    };
    const bool scaled = width != srcWidth || height != srcHeight;
    // Scaled: each column's source pixel found once, and each source row
    // made once into the row of pixels it gives (with the mask of those the
    // key leaves out), then laid onto every row it covers.
    const std::size_t n = static_cast<std::size_t>(box.right - box.left);
    std::vector<int> columns;
    std::vector<std::uint32_t> line, mask;
    if (scaled) {
        columns.resize(n);
        line.resize(n);
        mask.resize(n);
        for (int dx = box.left; dx < box.right; ++dx) {
            const std::int64_t colOffset = dx - x;
            const int sx =
                srcX + static_cast<int>(scaled ? colOffset * srcWidth / width : colOffset);
            columns[static_cast<std::size_t>(dx - box.left)] =
                sx >= 0 && sx < s.surface->width ? sx : -1;
        }
    }
    int lineRow = -1;
    bool lineWhole = false;  // every pixel of the line is written
    for (int dy = box.top; dy < box.bottom; ++dy) {
        const std::int64_t rowOffset = dy - y;
        const int sy = srcY + static_cast<int>(scaled ? rowOffset * srcHeight / height : rowOffset);
        if (sy < 0 || sy >= s.surface->height) continue;
        const std::uint32_t* srcRow = SourceRow(sy);
        std::uint32_t* dstRow = t.surface->Row(dy);
        if (!scaled) {
            // Straight copy of the part of the row that exists in the source
            // (keyed: its pixels of the key's colour left out).
            int from = std::max(box.left, x + (0 - srcX));
            int to = std::min(box.right, x + (s.surface->width - srcX));
            if (from < to) {
                if (key)
                    gdi::CopyKeyed(dstRow + from, srcRow + (srcX + from - x),
                                   static_cast<std::size_t>(to - from), *key);
                else
                    CopyColours(dstRow + from, srcRow + (srcX + from - x),
                                static_cast<std::size_t>(to - from));
            }
            continue;
        }
        if (sy != lineRow) {
            lineRow = sy;
            lineWhole = true;
            for (std::size_t i = 0; i < n; ++i) {
                const int sx = columns[i];
                const std::uint32_t p = sx >= 0 ? srcRow[sx] & 0xFFFFFF : 0;
                const bool write = sx >= 0 && !(key && p == *key);
                line[i] = p;
                mask[i] = write ? ~0u : 0u;
                lineWhole = lineWhole && write;
            }
        }
        if (lineWhole) {
            std::memcpy(dstRow + box.left, line.data(), n * sizeof line[0]);
        } else {
            LayMasked(dstRow + box.left, line.data(), mask.data(), n);
        }
    }
    t.surface->Damage(box.left, box.top, box.right, box.bottom);
    return 1;
}

}  // namespace

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop) {
    if (rop != SRCCOPY) return 0;
    return Copy(dst, x, y, width, height, src, srcX, srcY, width, height, nullptr);
}

BOOL TransparentImage(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY,
                      int srcWidth, int srcHeight, COLORREF key) {
    const std::uint32_t keyPixel = gdi::ToPixel(key & 0xFFFFFF);
    return Copy(dst, x, y, width, height, src, srcX, srcY, srcWidth, srcHeight, &keyPixel);
}

}  // namespace hh
