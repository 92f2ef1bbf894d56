// The glyph file: the glyphs FreeType rasterised for the program's faces,
// kept between runs in the platform's settings folder so that a start whose
// glyphs are all there never opens a face (glyph_file.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace hh::gdi {

struct Glyph;

// The file's name in the settings folder.
constexpr char GLYPH_FILE_NAME[] = "glyph-cache.bin";

// Names the folder of the file (empty: none, and no file is used) and takes
// the glyphs of the file there when it is whole and made from the same font
// files, FreeType and load flags; what was kept before is dropped.
void SetGlyphFileFolder(const std::string& folder);
// Writes the file when this run rasterised glyphs it did not hold; false
// when there was nothing to write or the write failed.
bool SaveGlyphFile();

// The kept baseline and glyphs of the face of one line height and weight.
bool FindKeptBaseline(int lineHeight, bool bold, int* baseline);
bool FindKeptGlyph(int lineHeight, bool bold, char32_t cp, Glyph* glyph);
// What FreeType made, kept for the file (nothing when no folder is named).
void KeepBaseline(int lineHeight, bool bold, int baseline);
void KeepGlyph(int lineHeight, bool bold, int baseline, char32_t cp, const Glyph& glyph);

// The file's check: a hash of its bytes before the last eight, which hold it.
std::uint64_t GlyphFileCheck(const std::uint8_t* bytes, std::size_t size);

}  // namespace hh::gdi
