// Fonts and text: FreeType faces (DejaVu Sans at its Debian path, else found
// through fontconfig), a glyph cache, and DrawTextW's layout (line feeds,
// word wrapping, alignment) and drawing.
//
// A font is described by its line height in pixels: every line of text is
// exactly that tall, and the face is scaled so that its ascent plus descent
// fill the line, with the baseline at the ascent. The default font has
// 15-pixel lines (DejaVu Sans at about 12.9 pixels to the em, baseline 12
// pixels below the line's top), so descenders and Cyrillic capitals with
// marks stay inside the line.
//
// Glyphs are anti-aliased (8-bit coverage, light hinting) and blended in
// the text colour; advances are whole pixels, so measuring and drawing agree
// exactly.

#include <fontconfig/fontconfig.h>
#include <unistd.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/gdi/objects.h"
#include "platform/sys/text.h"
#include "platform/system.h"

namespace hh::gdi {
namespace {

constexpr int kDefaultLineHeight = 15;
constexpr int kMaxLineHeight = 512;

class FtLibrary {
public:
    FtLibrary() {
        if (FT_Init_FreeType(&lib_) != 0) lib_ = nullptr;
    }
    ~FtLibrary() {
        if (lib_) FT_Done_FreeType(lib_);
    }
    FtLibrary(const FtLibrary&) = delete;
    FtLibrary& operator=(const FtLibrary&) = delete;
    FT_Library get() const { return lib_; }

private:
    FT_Library lib_ = nullptr;
};

std::shared_ptr<FtLibrary> Library() {
    static std::shared_ptr<FtLibrary> library = std::make_shared<FtLibrary>();
    return library;
}

// The file of the platform's font family in one weight, from a loaded
// fontconfig configuration; empty when none is found.
std::string MatchFontFile(FcConfig* config, bool bold) {
    std::string result;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("DejaVu Sans"));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult status = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &status);
    if (match) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
            result = reinterpret_cast<const char*>(file);
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return result;
}

struct FontFiles {
    std::string regular;
    std::string bold;
};

// Where Debian's fonts-dejavu-core puts the family.
constexpr const char* KNOWN_REGULAR = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* KNOWN_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

bool Readable(const char* path) { return access(path, R_OK) == 0; }

// The family's files at their known place; only when they are not there is
// fontconfig asked (loading its configuration parses dozens of files). Done
// once, on first use, for both weights.
const std::string& FindFontFile(bool bold) {
    static const FontFiles files = [] {
        FontFiles found;
        if (Readable(KNOWN_REGULAR) && Readable(KNOWN_BOLD)) {
            found.regular = KNOWN_REGULAR;
            found.bold = KNOWN_BOLD;
        } else if (FcConfig* config = FcInitLoadConfigAndFonts()) {
            found.regular = MatchFontFile(config, false);
            found.bold = MatchFontFile(config, true);
            FcConfigDestroy(config);
        }
        return found;
    }();
    return bold ? files.bold : files.regular;
}

}  // namespace

struct Glyph {
    int advance = 0;
    int left = 0;  // bitmap offset from the pen position
    int top = 0;   // rows of the bitmap above the baseline
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> alpha;
};

struct FontFace {
    FontFace(int line, bool bold) : lineHeight(line) {
        library = Library();
        const std::string& file = FindFontFile(bold);
        if (!library->get() || file.empty() ||
            FT_New_Face(library->get(), file.c_str(), 0, &face) != 0) {
            face = nullptr;
            std::fprintf(stderr,
                         "platform: no font found for text (DejaVu Sans, package "
                         "fonts-dejavu-core); text is measured but not drawn\n");
        }
        baseline = (lineHeight * 4 + 2) / 5;
        fallbackAdvance = std::max(1, lineHeight / 2);
        if (!face) return;
        const int ascent = face->ascender;
        const int descent = -face->descender;
        if (FT_IS_SCALABLE(face) && ascent > 0 && ascent + descent > 0) {
            const double em = static_cast<double>(lineHeight) * face->units_per_EM / (ascent + descent);
            FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(em * 64)), 72, 72);
            baseline = static_cast<int>(
                std::lround(static_cast<double>(lineHeight) * ascent / (ascent + descent)));
        } else {
            FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(lineHeight));
        }
    }
    ~FontFace() {
        if (face) FT_Done_Face(face);
    }
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    const Glyph& Get(char32_t cp) {
        if (cp < kDirect) {
            auto& slot = direct[cp];
            if (!slot) slot = Render(cp);
            return *slot;
        }
        auto& slot = others[cp];
        if (!slot) slot = Render(cp);
        return *slot;
    }

    int Advance(char32_t cp) { return Get(cp).advance; }

    std::shared_ptr<FtLibrary> library;  // outlives the face
    FT_Face face = nullptr;
    int lineHeight;
    int baseline = 0;
    int fallbackAdvance = 0;

private:
    // Latin, Greek and Cyrillic in a flat table; everything else in a map.
    static constexpr char32_t kDirect = 0x500;

    std::unique_ptr<Glyph> Render(char32_t cp) {
        auto glyph = std::make_unique<Glyph>();
        if (cp < 0x20 && cp != u'\t') return glyph;  // control characters take no room
        if (cp == u'\t') cp = u' ';
        if (!face) {
            glyph->advance = fallbackAdvance;
            return glyph;
        }
        FT_UInt index = FT_Get_Char_Index(face, cp);
        if (index == 0) index = FT_Get_Char_Index(face, 0xFFFD);
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) != 0) return glyph;
        FT_GlyphSlot slot = face->glyph;
        glyph->advance = static_cast<int>((slot->advance.x + 32) >> 6);
        if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
            FT_Render_Glyph(slot, FT_RENDER_MODE_LIGHT) != 0) {
            return glyph;
        }
        const FT_Bitmap& bitmap = slot->bitmap;
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.width == 0 || bitmap.rows == 0) {
            return glyph;
        }
        glyph->left = slot->bitmap_left;
        glyph->top = slot->bitmap_top;
        glyph->width = static_cast<int>(bitmap.width);
        glyph->height = static_cast<int>(bitmap.rows);
        glyph->alpha.resize(static_cast<std::size_t>(glyph->width) * glyph->height);
        for (int y = 0; y < glyph->height; ++y) {
            const unsigned char* src = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
            std::copy(src, src + glyph->width,
                      glyph->alpha.begin() + static_cast<std::ptrdiff_t>(y) * glyph->width);
        }
        return glyph;
    }

    std::unique_ptr<Glyph> direct[kDirect];
    std::unordered_map<char32_t, std::unique_ptr<Glyph>> others;
};

namespace {

// Faces by line height and weight, shared by every font of that kind.
std::shared_ptr<FontFace> FaceFor(int lineHeight, bool bold) {
    static std::map<std::pair<int, bool>, std::shared_ptr<FontFace>> faces;
    auto& face = faces[{lineHeight, bold}];
    if (!face) face = std::make_shared<FontFace>(lineHeight, bold);
    return face;
}

GdiObject* MakeStockFont(bool bold) {
    GdiObject* font = NewObject(GdiObject::Kind::Font);
    font->stock = true;
    font->face = FaceFor(kDefaultLineHeight, bold);
    return font;
}

}  // namespace

HFONT DefaultFont() {
    static GdiObject* font = nullptr;
    if (!font) font = MakeStockFont(false);
    return static_cast<HFONT>(font);
}

HFONT DefaultBoldFont() {
    static GdiObject* font = nullptr;
    if (!font) font = MakeStockFont(true);
    return static_cast<HFONT>(font);
}

FontFace* DcFace(Dc* dc) {
    // Every context holds a font from its creation on, and every font has a
    // face.
    return dc->state.font->face.get();
}

namespace {

bool IsBlank(char32_t c) { return c == u' ' || c == u'\t'; }

// UTF-16 to code points; an unpaired surrogate becomes U+FFFD.
std::vector<char32_t> Decode(const WCHAR* text, int length) {
    std::vector<char32_t> out;
    if (!text) return out;
    const std::size_t n = length < 0 ? WideLength(text) : static_cast<std::size_t>(length);
    out.reserve(n);
    for (std::size_t i = 0; i < n;) out.push_back(sys::NextCodePoint(text, n, &i));
    return out;
}

struct Line {
    std::size_t start;
    std::size_t end;  // exclusive; trailing blanks of a wrapped line left out
    int width;
};

// Breaks the text into lines. chars has no carriage returns; line feeds
// separate paragraphs unless single is set (then they were removed).
std::vector<Line> LayOut(FontFace* face, const std::vector<char32_t>& chars, bool wrap, int maxWidth) {
    const std::size_t n = chars.size();
    // prefix[i]: width of chars[0, i).
    std::vector<int> prefix(n + 1, 0);
    for (std::size_t i = 0; i < n; ++i) {
        prefix[i + 1] = prefix[i] + (chars[i] == u'\n' ? 0 : face->Advance(chars[i]));
    }
    auto width = [&prefix](std::size_t a, std::size_t b) { return prefix[b] - prefix[a]; };
    std::vector<Line> lines;
    std::size_t paragraph = 0;
    for (;;) {
        std::size_t pe = paragraph;
        while (pe < n && chars[pe] != u'\n') ++pe;
        if (!wrap) {
            lines.push_back({paragraph, pe, width(paragraph, pe)});
        } else {
            std::size_t s = paragraph;
            bool first = true;
            for (;;) {
                std::size_t pos = s;
                std::size_t lineEnd = s;
                bool hasWord = false;
                bool broken = false;
                for (;;) {
                    std::size_t b = pos;
                    while (b < pe && IsBlank(chars[b])) ++b;
                    if (b == pe) break;
                    std::size_t we = b;
                    while (we < pe && !IsBlank(chars[we])) ++we;
                    if (width(s, we) <= maxWidth) {
                        lineEnd = we;
                        pos = we;
                        hasWord = true;
                        continue;
                    }
                    if (!hasWord) {
                        // The word alone is wider than the line: break it
                        // after as many characters as fit (at least one).
                        std::size_t k = b + 1;
                        while (k < we && width(s, k + 1) <= maxWidth) ++k;
                        lineEnd = k;
                        hasWord = true;
                        broken = true;
                    }
                    break;
                }
                if (!hasWord) {
                    // Only blanks left: an empty paragraph still is one line.
                    if (first) lines.push_back({s, s, 0});
                    break;
                }
                lines.push_back({s, lineEnd, width(s, lineEnd)});
                first = false;
                s = lineEnd;
                if (!broken) {
                    while (s < pe && IsBlank(chars[s])) ++s;
                }
                if (s >= pe) break;
            }
        }
        if (pe >= n) break;
        paragraph = pe + 1;
        if (paragraph >= n) break;  // a final line feed ends the last line
    }
    if (lines.empty()) lines.push_back({0, 0, 0});
    return lines;
}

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
    if (pixelHeight < 0 || pixelHeight > gdi::kMaxLineHeight) return nullptr;
    if (pixelHeight == 0) pixelHeight = gdi::kDefaultLineHeight;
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
