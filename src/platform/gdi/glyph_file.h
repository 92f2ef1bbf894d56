// The glyph file: the glyphs FreeType rasterised for the program's faces,
// kept between runs in the platform's settings folder so that a start whose
// glyphs are all there never opens a face (glyph_file.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace hh::gdi {

struct Glyph;
struct FontFace;

// The file's name in the settings folder.
constexpr char GLYPH_FILE_NAME[] = "glyph-cache.bin";

// Names the folder of the file (empty: none, and no file is used) and takes
// the glyphs of the file there when it is whole and made from the same font
// files, FreeType and load flags; what was kept before is dropped.
void SetGlyphFileFolder(const std::string& folder);
// Writes the file when this run rasterised glyphs it did not hold, from the
// glyphs it held and those of the faces now in the program; false when there
// was nothing to write or the write failed.
bool SaveGlyphFile();

// The baseline and glyphs the file holds for the face of one line height
// and weight.
bool FindKeptBaseline(int lineHeight, bool bold, int* baseline);
bool FindKeptGlyph(int lineHeight, bool bold, char32_t cp, Glyph* glyph);
// A face rasterised a glyph with FreeType: the file is written at the end.
void NoteRasterised();
// The faces whose glyphs the file is written from (every face from its
// creation to its end), beside those it held.
void AddLiveFace(const FontFace* face);
void RemoveLiveFace(const FontFace* face);

// The file's check: a hash of its bytes before the last eight, which hold it.
std::uint64_t GlyphFileCheck(const std::uint8_t* bytes, std::size_t size);

}  // namespace hh::gdi
