// The glyph file's reader on any body behind a header of this build and
// these font files, its check made right so that the body is what is read:
// it either takes the faces, whose glyphs then lie within the lines they
// claim, or ignores the file; the next save writes a file it takes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz_support.h"
#include "platform/gdi/font.h"
#include "platform/gdi/glyph_file.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The header of a file this build writes: everything before the face count.
Bytes MakeHeader(const std::string& dir) {
    hh::gdi::SetGlyphFileFolder(dir);
    hh::gdi::FontFace face(15, false);
    face.Get(U'A');
    hh::gdi::SaveGlyphFile();
    Bytes file = ReadAll(dir + hh::gdi::GLYPH_FILE_NAME);
    std::size_t at = 24;
    for (int i = 0; i < 2 && at + 4 <= file.size(); ++i) {
        std::uint32_t length = 0;
        std::memcpy(&length, file.data() + at, 4);
        at += 4 + length + 32;
    }
    file.resize(std::min(at, file.size()));
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string dir = fuzz::Scratch() + "glyphs/";
    static const Bytes header = [&] {
        std::filesystem::create_directory(dir);
        return MakeHeader(dir);
    }();
    if (header.empty()) return 0;
    Bytes file = header;
    file.insert(file.end(), data, data + size);
    file.resize(file.size() + 8);
    const std::uint64_t check = hh::gdi::GlyphFileCheck(file.data(), file.size());
    std::memcpy(file.data() + file.size() - 8, &check, 8);
    const std::string path = dir + hh::gdi::GLYPH_FILE_NAME;
    if (!fuzz::WriteInput(path, file.data(), file.size())) return 0;

    hh::gdi::SetGlyphFileFolder(dir);
    hh::gdi::FontFace face(15, size % 2 == 1);
    for (char32_t cp : {U'A', U'я', U'1'}) {
        const hh::gdi::Glyph& g = face.Get(cp);
        fuzz::Check(g.alpha.size() == static_cast<std::size_t>(g.width) * g.height,
                    "coverage as large as the glyph");
    }
    face.Get(static_cast<char32_t>(0x400 + size % 64));
    if (face.Opened()) {
        // Something was missing: the file is written afresh and taken next.
        fuzz::Check(hh::gdi::SaveGlyphFile(), "a file is written");
        hh::gdi::SetGlyphFileFolder(dir);
        hh::gdi::FontFace again(15, size % 2 == 1);
        again.Get(U'A');
        fuzz::Check(!again.Opened(), "the written file is taken");
    }
    return 0;
}
