// Drawing contexts, object registries, selection and saved states.


#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <unordered_map>

#include "platform/gdi/objects.h"

namespace hh::gdi {
namespace {

// One registry for contexts and objects, so that at exit the contexts (which
// hold references to objects) go first.
struct Registry {
    std::unordered_map<const Dc*, std::unique_ptr<Dc>> dcs;
    std::unordered_map<const GdiObject*, std::unique_ptr<GdiObject>> objects;
    bool closing = false;
    ~Registry() {
        closing = true;
        dcs.clear();
        objects.clear();
    }
};

Registry& Reg() {
    static Registry registry;
    return registry;
}

WindowDcProvider windowDcProvider = nullptr;
WindowDcReleaser windowDcReleaser = nullptr;

}  // namespace

void Surface::Lend(std::uint32_t* at, std::size_t pitch) {
    Settle();
    lent = at;
    lentPitch = pitch;
}

void Surface::SettleRow(int y, int x0, int x1) const {
    if (y < held_.top || y >= held_.bottom) return;
    std::uint8_t& flag = heldRow_[static_cast<std::size_t>(y - held_.top)];
    if (!flag) return;
    flag = 0;
    --heldRows_;
    std::uint32_t* row = lent + static_cast<std::size_t>(y) * lentPitch;
    // The part the caller writes next is left out.
    x0 = std::clamp(x0, held_.left, held_.right);
    x1 = std::clamp(x1, x0, held_.right);
    if (x0 > held_.left) StreamFill(row + held_.left, static_cast<std::size_t>(x0 - held_.left), heldPixel_);
    if (held_.right > x1) StreamFill(row + x1, static_cast<std::size_t>(held_.right - x1), heldPixel_);
}

void Surface::Settle() const {
    if (heldRows_ <= 0) return;
    for (int y = held_.top; y < held_.bottom && heldRows_ > 0; ++y) SettleRow(y, 0, 0);
}

void Surface::FillBoxRows(const Rect& box, std::uint32_t pixel) {
    const std::size_t n = static_cast<std::size_t>(box.right - box.left);
    if (lent && n >= 64) {
        if (heldRows_ == 0 && box.bottom - box.top >= 8) {
            held_ = box;
            heldPixel_ = pixel;
            heldRow_.assign(static_cast<std::size_t>(box.bottom - box.top), 1);
            heldRows_ = box.bottom - box.top;
            return;
        }
        for (int y = box.top; y < box.bottom; ++y)
            StreamFill(RowToOverwrite(y, box.left, box.right) + box.left, n, pixel);
        return;
    }
    for (int y = box.top; y < box.bottom; ++y)
        FillPixels(RowToOverwrite(y, box.left, box.right) + box.left, n, pixel);
}

void Surface::EndLoan(bool keep) {
    if (!lent) return;
    Settle();
    const std::uint32_t* from = lent;
    const std::size_t pitch = lentPitch;
    lent = nullptr;
    if (!keep) return;
    const std::size_t n = static_cast<std::size_t>(width);
    for (int y = 0; y < height; ++y)
        std::memcpy(pixels.data() + static_cast<std::size_t>(y) * n,
                    from + static_cast<std::size_t>(y) * pitch, n * sizeof *from);
}

void Surface::Resize(int w, int h, std::uint32_t fill) {
    lent = nullptr;
    heldRows_ = 0;
    width = std::max(w, 0);
    height = std::max(h, 0);
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const bool grows = n > pixels.capacity();
    pixels.resize(n);  // unset, then filled in one pass
    if (grows) PrefaultForWrite(pixels.data(), n * sizeof(std::uint32_t));
    FillPixels(pixels.data(), n, fill);
    damaged = false;
    Damage(0, 0, width, height);
}

void Surface::ResizeUnset(int w, int h) {
    lent = nullptr;
    heldRows_ = 0;
    width = std::max(w, 0);
    height = std::max(h, 0);
    pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    damaged = false;
    Damage(0, 0, width, height);
}

GdiObject* NewObject(GdiObject::Kind kind) {
    auto obj = std::make_unique<GdiObject>(kind);
    GdiObject* raw = obj.get();
    Reg().objects.emplace(raw, std::move(obj));
    return raw;
}

bool IsLiveObject(const GdiObject* obj) { return obj != nullptr && Reg().objects.count(obj) != 0; }

void FreeObject(GdiObject* obj) {
    Registry& reg = Reg();
    if (reg.closing) return;  // the registry frees everything itself
    reg.objects.erase(obj);
}

bool IsLiveDc(const Dc* dc) { return dc != nullptr && Reg().dcs.count(dc) != 0; }

Dc* NewDc() {
    auto dc = std::make_unique<Dc>();
    Dc* raw = dc.get();
    Reg().dcs.emplace(raw, std::move(dc));
    return raw;
}

void FreeDc(Dc* dc) {
    Registry& reg = Reg();
    if (reg.closing) return;
    reg.dcs.erase(dc);
}

ObjRef::ObjRef(GdiObject* obj) : obj_(obj) {
    if (obj_) ++obj_->refs;
}
ObjRef::ObjRef(const ObjRef& other) : obj_(other.obj_) {
    if (obj_) ++obj_->refs;
}
ObjRef& ObjRef::operator=(const ObjRef& other) {
    if (this != &other) {
        GdiObject* next = other.obj_;
        if (next) ++next->refs;
        Release();
        obj_ = next;
    }
    return *this;
}
ObjRef::~ObjRef() { Release(); }

void ObjRef::Release() {
    GdiObject* obj = obj_;
    obj_ = nullptr;
    if (!obj) return;
    --obj->refs;
    if (obj->refs == 0 && obj->deletePending && !obj->stock) FreeObject(obj);
}

namespace {

GdiObject* MakeStock(GdiObject::Kind kind, COLORREF color, bool hollow) {
    GdiObject* obj = NewObject(kind);
    obj->stock = true;
    obj->color = color;
    obj->hollow = hollow;
    return obj;
}

}  // namespace

GdiObject* StockObject(int which) {
    struct Stock {
        int which;
        GdiObject::Kind kind;
        COLORREF color;
        bool hollow;
    };
    static constexpr Stock STOCK[] = {
        {WHITE_BRUSH, GdiObject::Kind::Brush, 0xFFFFFF, false},
        {BLACK_BRUSH, GdiObject::Kind::Brush, 0, false},
        {NULL_BRUSH, GdiObject::Kind::Brush, 0, true},
        {WHITE_PEN, GdiObject::Kind::Pen, 0xFFFFFF, false},
        {BLACK_PEN, GdiObject::Kind::Pen, 0, false},
        {NULL_PEN, GdiObject::Kind::Pen, 0, true},
    };
    static GdiObject* made[std::size(STOCK)] = {};
    if (which == SYSTEM_FONT) return reinterpret_cast<GdiObject*>(DefaultFont());
    for (std::size_t i = 0; i < std::size(STOCK); ++i) {
        const Stock& stock = STOCK[i];
        if (stock.which != which) continue;
        if (!made[i]) made[i] = MakeStock(stock.kind, stock.color, stock.hollow);
        return made[i];
    }
    return nullptr;
}

GdiObject* DefaultBitmap() {
    static GdiObject* bitmap = nullptr;
    if (!bitmap) {
        bitmap = MakeStock(GdiObject::Kind::Bitmap, 0, false);
        bitmap->surface.Resize(1, 1, 0);
    }
    return bitmap;
}

bool ResolveTarget(Dc* dc, Target* out) {
    Surface* surface = DcSurface(dc);
    if (!surface) return false;
    out->surface = surface;
    out->ox = dc->state.originX;
    out->oy = dc->state.originY;
    const int s = surface->scale;
    out->scale = s;
    Rect bounds{0, 0, surface->width, surface->height};
    if (dc->state.hasClip) {
        const Rect& c = dc->state.clip;
        out->clip = Intersect(bounds, Rect{c.left * s, c.top * s, c.right * s, c.bottom * s});
    } else {
        out->clip = bounds;
    }
    return true;
}

void FillSpan(const Target& t, int y, int x0, int x1, std::uint32_t pixel) {
    if (y < t.clip.top || y >= t.clip.bottom) return;
    x0 = std::max(x0, t.clip.left);
    x1 = std::min(x1, t.clip.right);
    if (x0 >= x1) return;
    std::uint32_t* row = t.surface->Row(y);
    FillPixels(row + x0, static_cast<std::size_t>(x1 - x0), pixel);
    t.surface->Damage(x0, y, x1, y + 1);
}

void FillBox(const Target& t, int left, int top, int right, int bottom, std::uint32_t pixel) {
    const Rect box = Intersect(t.clip, Rect{left, top, right, bottom});
    if (box.left >= box.right || box.top >= box.bottom) return;
    t.surface->FillBoxRows(box, pixel);
    t.surface->Damage(box.left, box.top, box.right, box.bottom);
}

void PlotPixel(const Target& t, int x, int y, std::uint32_t pixel) {
    if (x < t.clip.left || x >= t.clip.right || y < t.clip.top || y >= t.clip.bottom) return;
    t.surface->Row(y)[x] = pixel;
    t.surface->Damage(x, y, x + 1, y + 1);
}

Surface* DcSurface(HDC handle) {
    Dc* dc = CheckDc(handle);
    if (!dc) return nullptr;
    if (!dc->memory) return dc->target;
    GdiObject* bitmap = dc->state.bitmap.get();
    if (!bitmap || bitmap == DefaultBitmap()) return nullptr;
    EnsureShownPixels(bitmap);
    return &bitmap->surface;
}

Surface* BitmapSurface(HBITMAP bitmap) {
    auto* obj = reinterpret_cast<GdiObject*>(bitmap);
    if (!IsLiveObject(obj) || obj->kind != GdiObject::Kind::Bitmap) return nullptr;
    EnsureShownPixels(obj);
    return &obj->surface;
}

namespace {

void InitState(DcState* state) {
    state->pen = ObjRef(StockObject(BLACK_PEN));
    state->brush = ObjRef(StockObject(WHITE_BRUSH));
    state->font = ObjRef(StockObject(SYSTEM_FONT));
}

}  // namespace

HDC CreateSurfaceDc(Surface* target) {
    if (!target) return nullptr;
    Dc* dc = NewDc();
    dc->target = target;
    InitState(&dc->state);
    return dc;
}

void DestroySurfaceDc(HDC dc) {
    if (IsLiveDc(dc)) FreeDc(dc);
}

void SetDcOrigin(HDC handle, int x, int y) {
    if (Dc* dc = CheckDc(handle)) {
        dc->state.originX = x;
        dc->state.originY = y;
    }
}

void SetDcClip(HDC handle, const Rect* clip) {
    if (Dc* dc = CheckDc(handle)) {
        dc->state.hasClip = clip != nullptr;
        if (clip) dc->state.clip = *clip;
    }
}

void SetWindowDcProvider(WindowDcProvider provider, WindowDcReleaser releaser) {
    windowDcProvider = provider;
    windowDcReleaser = releaser;
}

}  // namespace hh::gdi

namespace hh {

using gdi::CheckDc;
using gdi::IsLiveObject;
using gdi::ObjRef;

HPEN CreatePen(int style, int /*width*/, COLORREF color) {
    // Every pen is one device pixel wide (the scale's pixels on a scaled
    // surface); only solid and null styles exist.
    GdiObject* obj = gdi::NewObject(GdiObject::Kind::Pen);
    obj->color = color & 0xFFFFFF;
    obj->hollow = style == PS_NULL;
    return static_cast<HPEN>(obj);
}

HBRUSH CreateSolidBrush(COLORREF color) {
    GdiObject* obj = gdi::NewObject(GdiObject::Kind::Brush);
    obj->color = color & 0xFFFFFF;
    return static_cast<HBRUSH>(obj);
}

HGDIOBJ GetStockObject(int which) { return gdi::StockObject(which); }

HGDIOBJ SelectObject(HDC handle, HGDIOBJ obj) {
    Dc* dc = CheckDc(handle);
    if (!dc || !IsLiveObject(obj) || obj->deletePending) return nullptr;
    ObjRef* slot = nullptr;
    switch (obj->kind) {
        case GdiObject::Kind::Pen:
            slot = &dc->state.pen;
            break;
        case GdiObject::Kind::Brush:
            slot = &dc->state.brush;
            break;
        case GdiObject::Kind::Font:
            slot = &dc->state.font;
            break;
        case GdiObject::Kind::Bitmap:
            if (!dc->memory) return nullptr;  // only memory contexts hold bitmaps
            slot = &dc->state.bitmap;
            break;
    }
    ObjRef previous = *slot;
    *slot = ObjRef(obj);
    // The previous object stays alive while the caller holds its handle: it
    // is freed here only if its deletion was already asked for.
    return previous.get();
}

BOOL DeleteObject(HGDIOBJ obj) {
    if (!IsLiveObject(obj) || obj->deletePending) return 0;
    if (obj->stock) return 1;  // stock objects are never deleted
    if (obj->refs > 0) {
        obj->deletePending = true;
        return 1;
    }
    gdi::FreeObject(obj);
    return 1;
}

int GetObjectW(HGDIOBJ obj, int size, void* out) {
    if (!IsLiveObject(obj) || obj->kind != GdiObject::Kind::Bitmap) return 0;
    if (!out) return static_cast<int>(sizeof(BitmapInfo));
    if (size < static_cast<int>(sizeof(BitmapInfo))) return 0;
    BitmapInfo info{};
    info.type = 0;
    info.width = obj->surface.width;
    info.height = obj->surface.height;
    info.widthBytes = obj->surface.width * 4;
    info.planes = 1;
    info.bitsPixel = 32;
    // Null also for a wide picture whose pixels at the device's resolution
    // are not made yet (nothing drew it at scale 1).
    info.bits = obj->surface.pixels.empty() ? nullptr : obj->surface.pixels.data();
    std::memcpy(out, &info, sizeof info);
    return static_cast<int>(sizeof(BitmapInfo));
}

HDC CreateCompatibleDC(HDC /*dc*/) {
    Dc* dc = gdi::NewDc();
    dc->memory = true;
    gdi::InitState(&dc->state);
    dc->state.bitmap = ObjRef(gdi::DefaultBitmap());
    return dc;
}

BOOL DeleteDC(HDC handle) {
    if (!CheckDc(handle)) return 0;
    gdi::FreeDc(handle);
    return 1;
}

int SaveDC(HDC handle) {
    Dc* dc = CheckDc(handle);
    if (!dc) return 0;
    dc->saved.push_back(dc->state);
    return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC handle, int saved) {
    Dc* dc = CheckDc(handle);
    if (!dc || dc->saved.empty()) return 0;
    const int count = static_cast<int>(dc->saved.size());
    int index = saved < 0 ? count + saved : saved - 1;  // -1: the most recent
    if (index < 0 || index >= count) return 0;
    dc->state = dc->saved[static_cast<std::size_t>(index)];
    dc->saved.resize(static_cast<std::size_t>(index));
    return 1;
}

HDC GetDC(HWND window) { return gdi::windowDcProvider ? gdi::windowDcProvider(window) : nullptr; }

int ReleaseDC(HWND window, HDC dc) {
    if (!CheckDc(dc)) return 0;
    if (gdi::windowDcReleaser) {
        gdi::windowDcReleaser(window, dc);
    } else {
        gdi::FreeDc(dc);
    }
    return 1;
}

COLORREF SetTextColor(HDC handle, COLORREF color) {
    Dc* dc = CheckDc(handle);
    if (!dc) return CLR_INVALID;
    COLORREF previous = dc->state.textColor;
    dc->state.textColor = color & 0xFFFFFF;
    return previous;
}

COLORREF SetBkColor(HDC handle, COLORREF color) {
    Dc* dc = CheckDc(handle);
    if (!dc) return CLR_INVALID;
    COLORREF previous = dc->state.bkColor;
    dc->state.bkColor = color & 0xFFFFFF;
    return previous;
}

int SetBkMode(HDC handle, int mode) {
    Dc* dc = CheckDc(handle);
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    int previous = dc->state.bkMode;
    dc->state.bkMode = mode;
    return previous;
}

}  // namespace hh
