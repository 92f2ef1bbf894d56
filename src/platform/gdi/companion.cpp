// Resource bitmaps drawn again at whole multiples of their size. A bitmap
// keeps its device-size pixels for everything that reads them (scale 1,
// GetPixel, the size it reports); a copy to a surface of a higher scale
// reads one of its companion's drawings instead: the smallest at least as
// large as the scale needs (else the largest), as it is when its multiple is
// the scale, else averaged down (or spread up) to the scale. A keyed copy
// needs the key colour exact where the bitmap is transparent and nowhere
// else, so for it each output pixel averages only the drawing's pixels that
// are not the key, and is the key when they cover less than half of it.
// The surface made last is kept with the companion, so a bitmap loaded again
// from the same resource draws without decoding or resampling.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/gdi/objects.h"
#include "platform/gdi/resample.h"

namespace hh::gdi {

struct Companion {
    struct File {
        std::vector<unsigned char> png;
        int width = 0;  // from the file's header
        int height = 0;
        bool broken = false;  // not decoded
    };
    std::vector<File> files;
    // The surface made last: for one scale, opaque or keyed by one colour.
    // exact: a decoded drawing itself, good for both.
    struct Made {
        int scale = 0;
        bool exact = false;
        bool keyed = false;
        std::uint32_t key = 0;
        std::shared_ptr<Surface> pixels;
    } made;
};

namespace {

// The largest companion decoded: a side of 16384 and 16 million pixels.
constexpr int MAX_SIDE = 16384;
constexpr std::int64_t MAX_PIXELS = 16 * 1000 * 1000;

// What one output pixel of an axis reads: the source pixels its span
// covers, each weighted by the length covered.
struct Tap {
    int index;
    double weight;
};
std::vector<std::vector<Tap>> Taps(int from, int to) {
    std::vector<std::vector<Tap>> taps(static_cast<std::size_t>(to));
    const double step = static_cast<double>(from) / to;
    for (int i = 0; i < to; ++i) {
        const double a = i * step;
        const double b = (i + 1) * step;
        const int first = std::max(0, static_cast<int>(std::floor(a)));
        const int last = std::min(from - 1, static_cast<int>(std::ceil(b)) - 1);
        for (int j = first; j <= last; ++j) {
            const double w = std::min(b, j + 1.0) - std::max(a, static_cast<double>(j));
            if (w > 0) taps[static_cast<std::size_t>(i)].push_back({j, w});
        }
    }
    return taps;
}

// src resampled into dst (already sized) leaving out pixels equal to key:
// an output pixel is the average of the others when they cover at least
// half of it, else the key. An average that comes out equal to the key is
// moved off it by one level of red.
void ResampleKeyed(const Surface& src, Surface* dst, std::uint32_t key) {
    const auto columns = Taps(src.width, dst->width);
    const auto rows = Taps(src.height, dst->height);
    for (int y = 0; y < dst->height; ++y) {
        std::uint32_t* out = dst->pixels.data() + static_cast<std::size_t>(y) * dst->width;
        for (int x = 0; x < dst->width; ++x) {
            double total = 0, kept = 0, r = 0, g = 0, b = 0;
            for (const Tap& ty : rows[static_cast<std::size_t>(y)]) {
                const std::uint32_t* line =
                    src.pixels.data() + static_cast<std::size_t>(ty.index) * src.width;
                for (const Tap& tx : columns[static_cast<std::size_t>(x)]) {
                    const double w = ty.weight * tx.weight;
                    total += w;
                    const std::uint32_t p = line[tx.index] & 0xFFFFFFu;
                    if (p == key) continue;
                    kept += w;
                    r += w * static_cast<double>(p >> 16);
                    g += w * static_cast<double>((p >> 8) & 0xFF);
                    b += w * static_cast<double>(p & 0xFF);
                }
            }
            if (kept * 2 < total || kept <= 0) {
                out[x] = key;
                continue;
            }
            auto level = [kept](double sum) {
                return static_cast<std::uint32_t>(std::clamp(std::lround(sum / kept), 0L, 255L));
            };
            std::uint32_t p = (level(r) << 16) | (level(g) << 8) | level(b);
            if (p == key) p ^= 0x010000u;
            out[x] = p;
        }
    }
}

// Width and height from the header of PNG bytes; false when they are not
// a PNG file's.
bool PngSize(const std::vector<unsigned char>& png, int* width, int* height) {
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (png.size() < 24 || std::memcmp(png.data(), kSignature, 8) != 0 ||
        std::memcmp(png.data() + 12, "IHDR", 4) != 0)
        return false;
    auto big = [&png](std::size_t at) {
        return std::uint32_t(png[at]) << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
    };
    const std::uint32_t w = big(16), h = big(20);
    if (w == 0 || h == 0 || w > MAX_SIDE || h > MAX_SIDE) return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

// The multiple of the bitmap's size a drawing has; 0 when its size is no
// whole multiple of at least 2.
int MultipleOf(const Companion::File& f, const Surface& shown) {
    if (f.broken || shown.width <= 0 || shown.height <= 0 || f.width % shown.width != 0) return 0;
    const int k = f.width / shown.width;
    return k >= 2 && f.height == k * shown.height ? k : 0;
}

// The drawing for the scale, decoded now: the smallest multiple at least
// the scale, else the largest; a drawing that cannot be decoded is marked
// and the next chosen. Null when none is left.
std::shared_ptr<Surface> Decode(Companion& c, const Surface& shown, int scale, int* multiple) {
    for (;;) {
        Companion::File* best = nullptr;
        int bestK = 0;
        for (Companion::File& f : c.files) {
            const int k = MultipleOf(f, shown);
            if (k == 0) continue;
            const bool better = bestK == 0 || (k >= scale ? (bestK < scale || k < bestK) : k > bestK);
            if (better) {
                best = &f;
                bestK = k;
            }
        }
        if (!best) return nullptr;
        auto decoded = std::make_shared<Surface>();
        if (ReadPng(best->png.data(), best->png.size(), MAX_SIDE, MAX_PIXELS, decoded.get()) &&
            decoded->width == best->width && decoded->height == best->height) {
            *multiple = bestK;
            decoded->scale = bestK;
            return decoded;
        }
        best->broken = true;
    }
}

}  // namespace

std::shared_ptr<Companion> MakeCompanion(const unsigned char* const* files,
                                         const std::size_t* sizes, std::size_t count) {
    if (!files || !sizes || count == 0) return nullptr;
    auto c = std::make_shared<Companion>();
    for (std::size_t i = 0; i < count; ++i) {
        Companion::File f;
        if (files[i]) f.png.assign(files[i], files[i] + sizes[i]);
        f.broken = !PngSize(f.png, &f.width, &f.height);
        c->files.push_back(std::move(f));
    }
    return c;
}

void AttachCompanion(HBITMAP bitmap, std::shared_ptr<Companion> companion) {
    auto* obj = reinterpret_cast<GdiObject*>(bitmap);
    if (!IsLiveObject(obj) || obj->kind != GdiObject::Kind::Bitmap) return;
    obj->companion = std::move(companion);
}

const Surface* CompanionAtScale(GdiObject* bitmap, int scale, const std::uint32_t* key) {
    if (!bitmap || !bitmap->companion || scale <= 1) return nullptr;
    Companion& c = *bitmap->companion;
    const Surface& shown = bitmap->surface;
    const int w = shown.width * scale;
    const int h = shown.height * scale;
    // A copy at a scale beyond what any bitmap may have enlarges instead.
    if (w > MAX_SIDE || h > MAX_SIDE || static_cast<std::int64_t>(w) * h > MAX_PIXELS)
        return nullptr;
    const std::uint32_t keyPixel = key ? (*key & 0xFFFFFFu) : 0;
    Companion::Made& m = c.made;
    if (m.pixels && m.scale == scale && m.pixels->width == w && m.pixels->height == h &&
        (m.exact || (m.keyed == (key != nullptr) && (!key || m.key == keyPixel))))
        return m.pixels.get();
    int multiple = 0;
    std::shared_ptr<Surface> decoded = Decode(c, shown, scale, &multiple);
    if (!decoded) return nullptr;
    Companion::Made made;
    made.scale = scale;
    made.keyed = key != nullptr;
    made.key = keyPixel;
    if (multiple == scale) {
        made.exact = true;
        made.pixels = std::move(decoded);
    } else {
        made.pixels = std::make_shared<Surface>();
        made.pixels->ResizeUnset(w, h);
        made.pixels->scale = scale;
        if (key) {
            ResampleKeyed(*decoded, made.pixels.get(), keyPixel);
        } else {
            ResampleFast(decoded->pixels.data(), decoded->width, decoded->height,
                         made.pixels->pixels.data(), w, h);
        }
    }
    m = std::move(made);
    return m.pixels.get();
}

}  // namespace hh::gdi
