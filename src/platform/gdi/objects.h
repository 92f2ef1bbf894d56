// The objects behind the drawing handles, private to the gdi part.
//
// Every pen, brush, bitmap and font is a GdiObject; the handle types of the
// interface (Pen, Brush, Bitmap, Font) derive from it without adding members,
// so a handle of any kind and its HGDIOBJ are the same address. Live objects
// and contexts are kept in registries, so every handle that comes in can be
// checked before it is used.
#pragma once

#include <memory>
#include <vector>

#include "platform/gdi/internal.h"
#include "platform/gdi/resample.h"

namespace hh::gdi {
struct FontFace;  // font.h
}

namespace hh {

struct GdiObject {
    enum class Kind { Pen, Brush, Bitmap, Font };

    explicit GdiObject(Kind k) : kind(k) {}
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;

    Kind kind;
    bool stock = false;          // never deleted
    int refs = 0;                // selections in contexts' current and saved states
    bool deletePending = false;  // DeleteObject while selected: freed when deselected
    // Pens and brushes.
    COLORREF color = 0;
    bool hollow = false;  // PS_NULL pen, NULL_BRUSH
    // Bitmaps: the pixels at the device's resolution; a picture wider than
    // the device also keeps its own pixels and one copy resampled for the
    // scale last drawn at.
    gdi::Surface surface;
    std::shared_ptr<gdi::Surface> original;
    std::shared_ptr<gdi::Surface> resampled;
    // A resource bitmap's drawing at a whole multiple of its size, for
    // surfaces of a higher scale (shared by the bitmaps of one resource).
    std::shared_ptr<gdi::Companion> companion;
    // Fonts: the face is shared by every font of the same size and weight.
    std::shared_ptr<gdi::FontFace> face;
};

struct Pen : GdiObject {};
struct Brush : GdiObject {};
struct Bitmap : GdiObject {};
struct Font : GdiObject {};

}  // namespace hh

namespace hh::gdi {

// Holds one reference to a selected object; an object whose deletion was
// asked for while selected is freed when its last reference goes.
class ObjRef {
public:
    ObjRef() = default;
    explicit ObjRef(GdiObject* obj);
    ObjRef(const ObjRef& other);
    ObjRef& operator=(const ObjRef& other);
    ~ObjRef();
    GdiObject* get() const { return obj_; }
    GdiObject* operator->() const { return obj_; }
    explicit operator bool() const { return obj_ != nullptr; }

private:
    void Release();
    GdiObject* obj_ = nullptr;
};

// Everything SaveDC saves.
struct DcState {
    ObjRef pen;
    ObjRef brush;
    ObjRef bitmap;  // memory contexts only
    ObjRef font;
    COLORREF textColor = 0;
    COLORREF bkColor = 0xFFFFFF;
    int bkMode = OPAQUE;
    int originX = 0;
    int originY = 0;
    bool hasClip = false;
    Rect clip{0, 0, 0, 0};  // surface coordinates
};

}  // namespace hh::gdi

namespace hh {

struct Dc {
    Dc() = default;
    Dc(const Dc&) = delete;
    Dc& operator=(const Dc&) = delete;

    bool memory = false;
    gdi::Surface* target = nullptr;  // surface contexts: not owned
    gdi::DcState state;
    std::vector<gdi::DcState> saved;
};

}  // namespace hh

namespace hh::gdi {

// Registries. Objects are created and owned here.
GdiObject* NewObject(GdiObject::Kind kind);
bool IsLiveObject(const GdiObject* obj);
void FreeObject(GdiObject* obj);  // removes from the registry and destroys
bool IsLiveDc(const Dc* dc);
Dc* NewDc();
void FreeDc(Dc* dc);

// Stock objects (created on first use).
GdiObject* StockObject(int which);
GdiObject* DefaultBitmap();  // the 1 x 1 bitmap a new memory context holds

// A live context or null.
inline Dc* CheckDc(HDC dc) { return IsLiveDc(dc) ? dc : nullptr; }

// Where drawing through a context lands: the surface, the origin (device
// pixels), the surface's scale and the effective clip (the context's clip
// within the surface bounds, in the surface's own pixels).
struct Target {
    Surface* surface = nullptr;
    int ox = 0;
    int oy = 0;
    int scale = 1;
    Rect clip{0, 0, 0, 0};
    bool Empty() const { return clip.left >= clip.right || clip.top >= clip.bottom; }
};
// False when the context draws nowhere (a memory context without a bitmap).
bool ResolveTarget(Dc* dc, Target* out);

// Fills [x0, x1) of row y (the surface's own pixels) within the target's
// clip.
void FillSpan(const Target& t, int y, int x0, int x1, std::uint32_t pixel);
// Fills the box [left, right) x [top, bottom) of the surface's own pixels
// within the target's clip.
void FillBox(const Target& t, int left, int top, int right, int bottom, std::uint32_t pixel);
void PlotPixel(const Target& t, int x, int y, std::uint32_t pixel);
// The pixels a copy from a bitmap reads for a target of the given scale:
// the bitmap's own at scale 1, a picture's resampled ones above it (null:
// none; the copy then enlarges the device-resolution pixels).
// When the picture is resampled for the scale now, each of its rows is
// given to sink as it is made.
const Surface* PictureAtScale(GdiObject* bitmap, int scale, RowSink sink = {});
// Whether PictureAtScale would resample the picture for the scale now.
bool PictureResampledAt(const GdiObject* bitmap, int scale);
// The pixels a copy from a bitmap with a companion reads for a target of a
// higher scale: the companion itself at its own multiple, else resampled
// for the scale (with the pixels of *key left out and the key kept exact
// when key is given); null when it has none that can be used.
const Surface* CompanionAtScale(GdiObject* bitmap, int scale, const std::uint32_t* key);
// A fitted picture's pixels at the device's resolution, made on first use;
// everything that reads a bitmap's pixels asks for them first.
void EnsureShownPixels(GdiObject* bitmap);

// The font a context draws text with.
FontFace* DcFace(Dc* dc);

}  // namespace hh::gdi
