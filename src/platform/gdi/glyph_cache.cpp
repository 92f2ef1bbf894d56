// FreeType faces and their glyph cache (8-bit coverage, light hinting,
// whole-pixel advances, so measuring and drawing agree exactly), the
// default fonts and CreatePlatformFont. A face takes its glyphs from the
// glyph file where it holds them and opens its FreeType face only for the
// first one it lacks (glyph_file.h).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

#include "platform/gdi/font.h"
#include "platform/system.h"

namespace hh::gdi {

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

FT_Library LibraryHandle(const FtLibrary& library) { return library.get(); }

FontFace::FontFace(int line, bool isBold) : lineHeight(line), bold(isBold) {
    fallbackAdvance = std::max(1, lineHeight / 2);
    AddLiveFace(this);
}

void FontFace::Open() {
    if (opened) return;
    opened = true;
    library = Library();
    const std::string& file = FindFontFile(bold);
    if (!LibraryHandle(*library) || file.empty() ||
        FT_New_Face(LibraryHandle(*library), file.c_str(), 0, &face) != 0) {
        face = nullptr;
        std::fprintf(stderr,
                     "platform: no font found for text (DejaVu Sans, package "
                     "fonts-dejavu-core); text is measured but not drawn\n");
    }
    baseline = (lineHeight * 4 + 2) / 5;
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

std::unique_ptr<Glyph> FontFace::Make(char32_t cp) {
    if (cp < 0x20 && cp != u'\t') return std::make_unique<Glyph>();  // control characters take no room
    if (cp == u'\t') cp = u' ';
    if (!opened) {
        auto glyph = std::make_unique<Glyph>();
        if (FindKeptGlyph(lineHeight, bold, cp, glyph.get())) return glyph;
        Open();
    }
    auto glyph = Render(cp);
    if (face) NoteRasterised();
    return glyph;
}

std::unique_ptr<Glyph> FontFace::Render(char32_t cp) {
    auto glyph = std::make_unique<Glyph>();
    if (!face) {
        glyph->advance = fallbackAdvance;
        return glyph;
    }
    FT_UInt index = FT_Get_Char_Index(face, cp);
    if (index == 0) index = FT_Get_Char_Index(face, 0xFFFD);
    if (FT_Load_Glyph(face, index, GLYPH_LOAD_FLAGS) != 0) return glyph;
    FT_GlyphSlot slot = face->glyph;
    glyph->advance = static_cast<int>((slot->advance.x + 32) >> 6);
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, GLYPH_RENDER_MODE) != 0) {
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

std::shared_ptr<FontFace> FaceFor(int lineHeight, bool bold) {
    static std::map<std::pair<int, bool>, std::shared_ptr<FontFace>> faces;
    auto& face = faces[{lineHeight, bold}];
    if (!face) face = std::make_shared<FontFace>(lineHeight, bold);
    return face;
}

namespace {
GdiObject* MakeStockFont(bool bold) {
    GdiObject* font = NewObject(GdiObject::Kind::Font);
    font->stock = true;
    font->face = FaceFor(DEFAULT_LINE_HEIGHT, bold);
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

}  // namespace hh::gdi
