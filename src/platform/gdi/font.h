// Fonts inside the gdi part: a face of one line height and weight with its
// glyph cache, the font files, and the layout of text into lines.
//
// A font is described by its line height in pixels: every line of text is
// exactly that tall, and the face is scaled so that its ascent plus descent
// fill the line, with the baseline at the ascent. The default font has
// 15-pixel lines (DejaVu Sans at about 12.9 pixels to the em, baseline 12
// pixels below the line's top), so descenders and Cyrillic capitals with
// marks stay inside the line.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gdi/glyph_file.h"
#include "platform/gdi/objects.h"

namespace hh::gdi {

constexpr int DEFAULT_LINE_HEIGHT = 15;
constexpr int MAX_LINE_HEIGHT = 512;
// How glyphs are loaded and rendered (light hinting, 8-bit coverage).
constexpr FT_Int32 GLYPH_LOAD_FLAGS = FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT;
constexpr FT_Render_Mode GLYPH_RENDER_MODE = FT_RENDER_MODE_LIGHT;

// The file of the platform's font family in one weight; empty when there is
// none (font_files.cpp).
const std::string& FindFontFile(bool bold);

// The FreeType library, shared by the faces (glyph_cache.cpp).
class FtLibrary;
std::shared_ptr<FtLibrary> Library();
FT_Library LibraryHandle(const FtLibrary& library);

struct Glyph {
    int advance = 0;
    int left = 0;  // bitmap offset from the pen position
    int top = 0;   // rows of the bitmap above the baseline
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> alpha;
    // The glyph already blended onto one background in one colour, for the
    // pixels of the text that still hold that background (draw_text.cpp).
    struct Tint {
        std::uint32_t color = 0;
        std::uint32_t back = 0;
        std::vector<std::uint32_t> pixels;
    };
    mutable Tint tints[2];
    mutable int nextTint = 0;
};

// A face of one line height and weight. Its glyphs and baseline come from
// the glyph file where it holds them (glyph_file.h); the FreeType face is
// opened only when one is missing.
struct FontFace {
    FontFace(int line, bool bold);
    ~FontFace() {
        RemoveLiveFace(this);
        if (face) FT_Done_Face(face);
    }
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    const Glyph& Get(char32_t cp) {
        if (cp < DIRECT) {
            auto& slot = direct[cp];
            if (!slot) slot = Make(cp);
            return *slot;
        }
        auto& slot = others[cp];
        if (!slot) slot = Make(cp);
        return *slot;
    }

    int Advance(char32_t cp) { return Get(cp).advance; }
    // Rows from the line's top to the baseline.
    int Baseline() {
        if (baseline < 0 && !FindKeptBaseline(lineHeight, bold, &baseline)) Open();
        return baseline;
    }
    // Whether the FreeType face was opened (tried) for this face.
    bool Opened() const { return opened; }
    // The baseline when it is known, else -1.
    int KnownBaseline() const { return baseline; }
    // Every glyph made so far, by code point (control characters left out).
    template <typename F>
    void ForEachGlyph(F&& f) const {
        for (char32_t cp = 0x20; cp < DIRECT; ++cp)
            if (direct[cp]) f(cp, *direct[cp]);
        for (const auto& [cp, glyph] : others)
            if (glyph) f(cp, *glyph);
    }

    std::shared_ptr<FtLibrary> library;  // outlives the face
    FT_Face face = nullptr;
    int lineHeight;
    bool bold;
    int fallbackAdvance = 0;

private:
    // Latin, Greek and Cyrillic in a flat table; everything else in a map.
    static constexpr char32_t DIRECT = 0x500;

    // Opens the FreeType face and sets the baseline from it (once).
    void Open();
    std::unique_ptr<Glyph> Make(char32_t cp);
    std::unique_ptr<Glyph> Render(char32_t cp);

    bool opened = false;
    int baseline = -1;
    std::unique_ptr<Glyph> direct[DIRECT];
    std::unordered_map<char32_t, std::unique_ptr<Glyph>> others;
};

// Faces by line height and weight, shared by every font of that kind.
std::shared_ptr<FontFace> FaceFor(int lineHeight, bool bold);
// The face of the context's font.
FontFace* DcFace(Dc* dc);

// Line layout (text_layout.cpp).
struct Line {
    std::size_t start;
    std::size_t end;  // exclusive; trailing blanks of a wrapped line left out
    int width;
};
// UTF-16 to code points; an unpaired surrogate becomes U+FFFD.
std::vector<char32_t> Decode(const WCHAR* text, int length);
// Breaks the text into lines: line feeds separate paragraphs; with wrap,
// lines break at blanks to fit maxWidth, and a word wider than the line is
// broken inside it.
std::vector<Line> LayOut(FontFace* face, const std::vector<char32_t>& chars, bool wrap,
                         int maxWidth);

}  // namespace hh::gdi
