// Drawing internals shared with the rest of the platform (the window system
// and the backends). Not part of the program's interface.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/gdi.h"
#include "platform/memory_blocks.h"

namespace hh::gdi {

// The overlap of two rectangles, right and bottom exclusive. Rectangles that
// do not overlap give an empty one (right = left or bottom = top) at the
// corner where they would meet, so that it still bounds spans and loops;
// callers that keep or join rectangles test it for emptiness first.
inline Rect Intersect(const Rect& a, const Rect& b) {
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

// Every caller that grows a pixel buffer writes its pixels (a fill, or a
// decoder that writes each one), so new pixels are left unset.
using PixelVector = UnsetVector<std::uint32_t>;

// A 32-bit drawing target: 0x00RRGGBB pixels, row-major, no padding. A
// bitmap decoded from a picture may hold any fourth byte: every read of a
// surface through the drawing calls (copies, GetPixel) takes only the
// colour, so window surfaces and the screen always hold 0x00RRGGBB.
//
// Drawing is given in device pixels; a surface of scale s holds s x s of its
// pixels for each device pixel (width and height count its own pixels), so
// a window can be drawn at the resolution of the desktop window showing it.
// Text is rasterised at s times its size, lines are s pixels wide, and
// pictures that carry more pixels than the device shows use them.
//
// Every drawing call widens the damaged box (in the surface's pixels) by
// what it touched, so the screen composes only that much again.
//
// A window's surface may be drawn in pixels another owner lends (the
// desktop window's own, rows further apart than the surface is wide):
// then lent points at its first pixel and the vector is left as it was.
// Drawing reaches the pixels through Row, which serves both.
struct Surface {
    int width = 0;
    int height = 0;
    int scale = 1;
    PixelVector pixels;
    bool damaged = false;
    Rect damage{0, 0, 0, 0};
    std::uint32_t* lent = nullptr;
    std::size_t lentPitch = 0;  // pixels from one lent row to the next
    // Lent pixels are the display server's to read, so each line written
    // there costs a trip to memory: a wide fill of them is held back and
    // each of its rows made only when the row is next reached (through Row)
    // or at Settle, and not at all where a later copy covers it
    // (RowToOverwrite).
    std::uint32_t* Row(int y) const {
        if (heldRows_ > 0) SettleRow(y, 0, 0);
        return lent ? lent + static_cast<std::size_t>(y) * lentPitch
                    : const_cast<std::uint32_t*>(pixels.data()) +
                          static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    }
    // Row y, of which columns x0 to x1 are to be written whole next.
    std::uint32_t* RowToOverwrite(int y, int x0, int x1) {
        if (heldRows_ > 0) SettleRow(y, x0, x1);
        return lent ? lent + static_cast<std::size_t>(y) * lentPitch
                    : pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    }
    // Pixels from one row to the next.
    std::size_t Pitch() const { return lent ? lentPitch : static_cast<std::size_t>(width); }
    // Rows y0 to y1 (exclusive) made for any access; the first of them.
    std::uint32_t* Rows(int y0, int y1) const {
        if (heldRows_ > 0)
            for (int y = y0 + 1; y < y1; ++y) SettleRow(y, 0, 0);
        return Row(y0);
    }
    // Fills box (within the surface) with pixel; held back when lent.
    void FillBoxRows(const Rect& box, std::uint32_t pixel);
    // Makes every row of a held fill.
    void Settle() const;
    // Lent pixels from now on (they hold what the surface holds), or with
    // null its own again, after the lent ones are copied back when keep.
    void Lend(std::uint32_t* at, std::size_t pitch);
    void EndLoan(bool keep);

private:
    void SettleRow(int y, int x0, int x1) const;
    mutable int heldRows_ = 0;  // rows of the held fill not made yet
    mutable Rect held_{0, 0, 0, 0};
    mutable std::uint32_t heldPixel_ = 0;
    mutable std::vector<std::uint8_t> heldRow_;  // one flag a row of held_

public:
    // Sets the size and fills every pixel with fill (0x00RRGGBB); all of it
    // counts as damaged.
    void Resize(int w, int h, std::uint32_t fill);
    // Sets the size and leaves the pixels unset, for a writer of every one;
    // all of it counts as damaged.
    void ResizeUnset(int w, int h);
    void Damage(int left, int top, int right, int bottom) {
        if (left >= right || top >= bottom) return;
        if (!damaged) {
            damage = Rect{left, top, right, bottom};
            damaged = true;
            return;
        }
        if (left < damage.left) damage.left = left;
        if (top < damage.top) damage.top = top;
        if (right > damage.right) damage.right = right;
        if (bottom > damage.bottom) damage.bottom = bottom;
    }
    // The damaged box, emptied.
    bool TakeDamage(Rect* out) {
        if (!damaged) return false;
        *out = damage;
        damaged = false;
        return true;
    }
};

// Runs of pixels (pixel_rows.cpp), a vector at a time.
// n pixels set to one value.
void FillPixels(std::uint32_t* p, std::size_t n, std::uint32_t pixel);
// n pixels copied with stores that go past the processor's cache, for
// memory another process reads next; EndStreaming orders them before what
// follows (before that process is told).
void StreamPixels(std::uint32_t* dst, const std::uint32_t* src, std::size_t n);
// n pixels copied without their fourth byte, leaving out those whose colour
// is key (0x00RRGGBB).
void CopyKeyed(std::uint32_t* dst, const std::uint32_t* src, std::size_t n, std::uint32_t key);
// n pixels set to one value past the cache (ordered by EndStreaming too).
void StreamFill(std::uint32_t* p, std::size_t n, std::uint32_t pixel);
void EndStreaming();
// Where two runs of n pixels first differ (n: nowhere), and one past where
// they last differ at or after from (from where they do not).
std::size_t FirstDifference(const std::uint32_t* a, const std::uint32_t* b, std::size_t n);
std::size_t EndOfDifferences(const std::uint32_t* a, const std::uint32_t* b, std::size_t from,
                             std::size_t n);
// Whether the processor runs AVX2 instructions.
bool CpuHasAvx2();

// Pictures wider than this many device pixels are shown scaled to fit it
// (the device's width); their own pixels are kept for surfaces of a higher
// scale. 0: no limit.
void SetPictureFitWidth(int width);
// Called on a picture just decoded into a bitmap: a picture wider than the
// fit width keeps its pixels for higher scales and shows at the fit width,
// averaged down.
void FitPicture(HBITMAP bitmap);

// A drawing context onto a surface the caller owns (a window's surface). The
// surface must outlive the context. DestroySurfaceDc releases it (DeleteDC
// does the same).
HDC CreateSurfaceDc(Surface* target);
void DestroySurfaceDc(HDC dc);

// Offset added to every coordinate drawn through the context (the client
// origin inside the surface).
void SetDcOrigin(HDC dc, int x, int y);
// Clip rectangle in surface coordinates of device pixels (a scaled surface's
// own pixels are the clip times its scale); null: the whole surface. Every
// drawing call, text and copy stays inside it.
void SetDcClip(HDC dc, const Rect* clip);

// A bitmap whose pixels are left unset, for a writer of every one of them
// (a decoder); null for a size no bitmap may have.
HBITMAP CreateBitmapForWriter(int width, int height);

// The pixels of a bitmap (null for anything else).
Surface* BitmapSurface(HBITMAP bitmap);
// The surface a context draws into (its selected bitmap for a memory context
// that has one); null for a memory context without a bitmap.
Surface* DcSurface(HDC dc);

// Writes a surface as an 8-bit RGB PNG file. False on any failure.
bool WritePng(const char* path, const Surface& surface);
// Decodes PNG bytes into out (0x00RRGGBB, any alpha dropped). False for
// damaged bytes or a picture beyond the limits; out is then unchanged.
bool ReadPng(const void* data, std::size_t size, int maxSide, std::int64_t maxPixels,
             Surface* out);

// A resource bitmap's drawing at whole multiples of its size (the bytes of
// count PNG files, copied), decoded when a surface of a higher scale first
// draws it and shared by every bitmap made from that resource. Null when no
// file is given.
struct Companion;
std::shared_ptr<Companion> MakeCompanion(const unsigned char* const* files,
                                         const std::size_t* sizes, std::size_t count);
// Gives a bitmap its companion: copies from it to a surface of scale s read
// the smallest of the drawings at least s times its size (else the largest)
// resampled for s (keyed copies with the key colour left out) instead of
// its own pixels enlarged. A file that cannot be decoded, or whose size is
// no whole multiple (2 or more) of the bitmap's, is never used.
void AttachCompanion(HBITMAP bitmap, std::shared_ptr<Companion> companion);

// The default font (one line of text is 15 pixels high) and a bold one of
// the same size, owned by the platform: never deleted.
HFONT DefaultFont();
HFONT DefaultBoldFont();

// Colour conversions between the interface (0x00BBGGRR) and surfaces
// (0x00RRGGBB).
constexpr std::uint32_t ToPixel(COLORREF c) {
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
constexpr COLORREF FromPixel(std::uint32_t p) {
    return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
}

// GetDC(window) needs the window system: it registers a provider that
// returns a context onto the window's client area (its surface with origin
// and clip set), or null. ReleaseDC on such a context calls the releaser when
// one is set, else destroys the context. GetDC(null) gives the provider a
// null window (the whole screen).
using WindowDcProvider = HDC (*)(HWND window);
using WindowDcReleaser = void (*)(HWND window, HDC dc);
void SetWindowDcProvider(WindowDcProvider provider, WindowDcReleaser releaser = nullptr);

// Entry point of the imaging module by name, the module ("imaging.dll",
// through LoadLibraryW: "<directory of the executable>/imaging.so", or the
// directory named by the environment variable VK_MODULE_DIR when it is set)
// being opened once and kept loaded. Null when the module or the entry point
// is missing.
void* LoadImagingEntry(const char* name);

}  // namespace hh::gdi
