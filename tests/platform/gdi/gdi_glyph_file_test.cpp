// The glyph file: glyphs taken from it are exactly the ones FreeType
// rasterises, a start whose glyphs are all in it opens no face, and a file
// that is cut, damaged, foreign, of another version or of other font files
// is ignored and written afresh.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/font.h"
#include "platform/gdi/glyph_file.h"
#include "support/temp_dir.h"

namespace {

using namespace hh::gdi;
using Bytes = std::vector<std::uint8_t>;

Bytes ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Latin, Cyrillic, digits, punctuation, blanks, and characters the font
// lacks (drawn as its replacement glyph).
const std::u32string CODE_POINTS =
    U"AaBbgjpqyWZz АБВЁЖЙЩЫЮЯабвёжйщыюя0123456789.,;:!?\"'()[]«»—–-…№%+\t\uFFFD\u4E00";

struct FaceKind {
    int line;  // line height in pixels, scale included
    bool bold;
};
// Line heights 15, 12 and 20 at scale 1, and 15 and 12 at scale 3.
const FaceKind KINDS[] = {{15, false}, {15, true}, {12, false}, {20, true},
                          {45, false}, {45, true}, {36, false}};

void ExpectSame(const Glyph& want, const Glyph& got, const std::string& what) {
    EXPECT_EQ(want.advance, got.advance) << what;
    EXPECT_EQ(want.left, got.left) << what;
    EXPECT_EQ(want.top, got.top) << what;
    EXPECT_EQ(want.width, got.width) << what;
    EXPECT_EQ(want.height, got.height) << what;
    EXPECT_EQ(want.alpha, got.alpha) << what;
}

std::string Name(const FaceKind& k, char32_t cp) {
    return "line " + std::to_string(k.line) + (k.bold ? " bold" : " regular") + " U+" +
           std::to_string(static_cast<unsigned>(cp));
}

class GlyphFile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.Made());
        if (FindFontFile(false).empty() || FindFontFile(true).empty())
            GTEST_SKIP() << "no font files";
    }
    void TearDown() override { SetGlyphFileFolder(""); }

    std::filesystem::path File() const { return dir / GLYPH_FILE_NAME; }

    // A file holding 'A' and 'я' of the regular 15-pixel face.
    Bytes WriteSmallFile() {
        SetGlyphFileFolder(dir.String());
        FontFace face(15, false);
        face.Get(U'A');
        face.Get(U'я');
        EXPECT_TRUE(SaveGlyphFile());
        return ReadAll(File());
    }

    vktest::TempDir dir{"vk-glyphs"};
};

TEST_F(GlyphFile, KeptGlyphsAreFreeTypesToTheByteAndOpenNoFace) {
    // FreeType alone, with no folder and so no file.
    SetGlyphFileFolder("");
    std::vector<std::vector<Glyph>> reference;
    std::vector<int> baselines;
    for (const FaceKind& k : KINDS) {
        FontFace face(k.line, k.bold);
        reference.emplace_back();
        for (char32_t cp : CODE_POINTS) {
            const Glyph& g = face.Get(cp);
            Glyph copy;
            copy.advance = g.advance;
            copy.left = g.left;
            copy.top = g.top;
            copy.width = g.width;
            copy.height = g.height;
            copy.alpha = g.alpha;
            reference.back().push_back(std::move(copy));
        }
        baselines.push_back(face.Baseline());
        EXPECT_TRUE(face.Opened());
    }
    EXPECT_FALSE(SaveGlyphFile()) << "no folder, no file";

    // A run that rasterises them into the folder, and writes them at its end.
    SetGlyphFileFolder(dir.String());
    {
        std::vector<std::unique_ptr<FontFace>> faces;
        for (const FaceKind& k : KINDS) {
            faces.push_back(std::make_unique<FontFace>(k.line, k.bold));
            for (char32_t cp : CODE_POINTS) faces.back()->Get(cp);
        }
        ASSERT_TRUE(SaveGlyphFile());
    }
    const Bytes written = ReadAll(File());

    // The next start takes every glyph from the file.
    SetGlyphFileFolder(dir.String());
    for (std::size_t i = 0; i < std::size(KINDS); ++i) {
        const FaceKind& k = KINDS[i];
        FontFace face(k.line, k.bold);
        for (std::size_t j = 0; j < CODE_POINTS.size(); ++j)
            ExpectSame(reference[i][j], face.Get(CODE_POINTS[j]), Name(k, CODE_POINTS[j]));
        EXPECT_EQ(face.Baseline(), baselines[i]) << k.line;
        EXPECT_FALSE(face.Opened()) << Name(k, 0);
    }
    // Nothing new: the file is left as it is.
    EXPECT_FALSE(SaveGlyphFile());
    EXPECT_EQ(ReadAll(File()), written);

    // A glyph the file lacks opens the face, and the file then gains it.
    FontFace face(15, false);
    face.Get(U'A');
    EXPECT_FALSE(face.Opened());
    face.Get(U'Ж' + 1);
    face.Get(U'ф');
    EXPECT_TRUE(face.Opened());
    ASSERT_TRUE(SaveGlyphFile());
    SetGlyphFileFolder(dir.String());
    FontFace again(15, false);
    again.Get(U'ф');
    again.Get(U'A');
    EXPECT_FALSE(again.Opened());
}

// The check recomputed after a change, so that only the change is judged.
void Reseal(Bytes& b) {
    const std::uint64_t check = GlyphFileCheck(b.data(), b.size());
    std::memcpy(b.data() + b.size() - 8, &check, 8);
}

void PutU32(Bytes& b, std::size_t at, std::uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
std::uint32_t GetU32(const Bytes& b, std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

TEST_F(GlyphFile, DamagedForeignOrStaleFilesAreIgnoredAndReplaced) {
    const Bytes good = WriteSmallFile();
    ASSERT_GT(good.size(), 100u);
    // Offsets of the header: the regular font's path starts at 28, its
    // size, time, inode and device follow it; the faces follow both files.
    const std::uint32_t pathLength = GetU32(good, 24);
    ASSERT_LT(pathLength, 4096u);
    const std::size_t regularStat = 28 + pathLength;
    const std::size_t boldAt = regularStat + 32;
    const std::size_t facesAt = boldAt + 4 + GetU32(good, boldAt) + 32;
    const std::size_t firstGlyph = facesAt + 4 + 16;
    ASSERT_LT(firstGlyph + 24, good.size());

    struct Case {
        const char* what;
        void (*damage)(Bytes&, std::size_t regularStat, std::size_t facesAt, std::size_t glyph);
    };
    const Case cases[] = {
        {"empty", [](Bytes& b, std::size_t, std::size_t, std::size_t) { b.clear(); }},
        {"cut in half", [](Bytes& b, std::size_t, std::size_t, std::size_t) { b.resize(b.size() / 2); }},
        {"last byte cut", [](Bytes& b, std::size_t, std::size_t, std::size_t) { b.pop_back(); }},
        {"a coverage byte changed",
         [](Bytes& b, std::size_t, std::size_t, std::size_t) { b[b.size() - 12] ^= 0x40; }},
        {"another program's file",
         [](Bytes& b, std::size_t, std::size_t, std::size_t) {
             const std::string text = "desktop-window 1\nwidth 240\n";
             b.assign(text.begin(), text.end());
         }},
        {"another version",
         [](Bytes& b, std::size_t, std::size_t, std::size_t) { PutU32(b, 8, 2); Reseal(b); }},
        {"another FreeType",
         [](Bytes& b, std::size_t, std::size_t, std::size_t) {
             PutU32(b, 12, GetU32(b, 12) + 1);
             Reseal(b);
         }},
        {"other load flags",
         [](Bytes& b, std::size_t, std::size_t, std::size_t) {
             PutU32(b, 16, GetU32(b, 16) ^ 0x2);
             Reseal(b);
         }},
        {"another font path",
         [](Bytes& b, std::size_t stat, std::size_t, std::size_t) {
             b[stat - 5] ^= 0x20;
             Reseal(b);
         }},
        {"another font size",
         [](Bytes& b, std::size_t stat, std::size_t, std::size_t) { b[stat] ^= 1; Reseal(b); }},
        {"another font time",
         [](Bytes& b, std::size_t stat, std::size_t, std::size_t) { b[stat + 8] ^= 1; Reseal(b); }},
        {"another font inode",
         [](Bytes& b, std::size_t stat, std::size_t, std::size_t) { b[stat + 16] ^= 1; Reseal(b); }},
        {"a glyph count past the end",
         [](Bytes& b, std::size_t, std::size_t faces, std::size_t) {
             PutU32(b, faces + 16, GetU32(b, faces + 16) + 1);
             Reseal(b);
         }},
        {"a face count beyond the limit",
         [](Bytes& b, std::size_t, std::size_t faces, std::size_t) {
             PutU32(b, faces, 0xFFFFFFFFu);
             Reseal(b);
         }},
        {"a glyph wider than any",
         [](Bytes& b, std::size_t, std::size_t, std::size_t glyph) {
             PutU32(b, glyph + 16, 0x10000000u);
             Reseal(b);
         }},
        {"a byte more before the check",
         [](Bytes& b, std::size_t, std::size_t, std::size_t) {
             b.insert(b.end() - 8, 0);
             Reseal(b);
         }},
    };
    for (const Case& c : cases) {
        Bytes bad = good;
        c.damage(bad, regularStat, facesAt, firstGlyph);
        WriteAll(File(), bad);
        SetGlyphFileFolder(dir.String());
        FontFace face(15, false);
        face.Get(U'A');
        EXPECT_TRUE(face.Opened()) << c.what << ": taken";
        // Written whole at the end, and taken by the next start.
        EXPECT_TRUE(SaveGlyphFile()) << c.what;
        SetGlyphFileFolder(dir.String());
        FontFace next(15, false);
        next.Get(U'A');
        EXPECT_FALSE(next.Opened()) << c.what << ": not replaced";
    }
    // The offsets above are where the fields are: the good file unchanged
    // but resealed is still taken.
    Bytes same = good;
    Reseal(same);
    WriteAll(File(), same);
    SetGlyphFileFolder(dir.String());
    FontFace face(15, false);
    face.Get(U'я');
    EXPECT_FALSE(face.Opened());
}

}  // namespace
