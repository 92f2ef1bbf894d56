// The glyph file, in the byte order of the machine that wrote it (a file of
// another order fails its version):
//
//   magic "VKGLYPHS", u32 version, u32 FreeType version (major * 10000 +
//   minor * 100 + patch), i32 load flags, i32 render mode
//   for the regular, then the bold font file: u32 path length, the path,
//   u64 size, i64 modification time in nanoseconds, u64 inode, u64 device
//   u32 face count, and per face: i32 line height, u32 bold (0 or 1),
//   i32 baseline, u32 glyph count, and per glyph, in rising code point
//   order: u32 code point,
//   i32 advance, i32 left, i32 top, u32 width, u32 height, then
//   width * height coverage bytes, rows top to bottom
//   u64 check of every byte before it (GlyphFileCheck)
//
// Every count and size is bounded where it is read; a file that is cut,
// too long, damaged, of another version, or made from other font files or
// another FreeType is ignored whole and written afresh at the end of the
// run. The file is written to a temporary name in the same folder and
// renamed over the old one, so two programs ending at once leave one whole
// file or the other.

#include "platform/gdi/glyph_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "platform/gdi/font.h"
#include "platform/sys/whole_file.h"

namespace hh::gdi {
namespace {

constexpr char MAGIC[8] = {'V', 'K', 'G', 'L', 'Y', 'P', 'H', 'S'};
constexpr std::uint32_t VERSION = 1;
constexpr std::uint32_t FREETYPE_VERSION = FREETYPE_MAJOR * 10000 + FREETYPE_MINOR * 100 + FREETYPE_PATCH;
constexpr std::size_t MAX_BYTES = 32u << 20;
constexpr std::uint32_t MAX_FACES = 256;
constexpr std::uint32_t MAX_GLYPHS = 1u << 17;
constexpr int MAX_LINE = MAX_LINE_HEIGHT * 8;
constexpr std::uint32_t MAX_SIDE = MAX_LINE * 4;
constexpr int MAX_OFFSET = MAX_LINE * 8;

// A face of the file as read: its glyphs by code point, each at the offset
// of its record in the file's bytes.
struct LoadedFace {
    int line;
    bool bold;
    int baseline;
    std::vector<std::pair<char32_t, std::size_t>> glyphs;  // sorted by code point
};

// What a glyph record holds, read from the file or from a face.
struct GlyphView {
    int advance, left, top, width, height;
    const std::uint8_t* alpha;
};

struct Store {
    std::string folder;
    bool dirty = false;  // a face rasterised glyphs the file does not hold
    std::vector<std::uint8_t> bytes;  // the file as read
    std::vector<LoadedFace> loaded;
    std::vector<const FontFace*> live;  // every face now in the program
};

// Never destroyed: faces in other static objects leave it at the very end.
Store& TheStore() {
    static Store* store = new Store;
    return *store;
}

const LoadedFace* FindLoaded(int line, bool bold) {
    for (const LoadedFace& f : TheStore().loaded)
        if (f.line == line && f.bold == bold) return &f;
    return nullptr;
}

// The fields of a glyph record whose offset Parse checked.
GlyphView ViewAt(const std::uint8_t* at) {
    std::int32_t v[5];
    std::memcpy(v, at + 4, sizeof v);
    return {v[0], v[1], v[2], v[3], v[4], at + 4 + sizeof v};
}

std::string PathOf(const std::string& folder) {
    return folder.back() == '/' ? folder + GLYPH_FILE_NAME : folder + "/" + GLYPH_FILE_NAME;
}

// The identity of one font file: its path, size, time and inode.
struct FileIdentity {
    std::string path;
    std::uint64_t size = 0;
    std::int64_t mtimeNs = 0;
    std::uint64_t inode = 0;
    std::uint64_t device = 0;
    bool operator==(const FileIdentity&) const = default;
};

bool IdentityOf(const std::string& path, FileIdentity* id) {
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0) return false;
    id->path = path;
    id->size = static_cast<std::uint64_t>(st.st_size);
    id->mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    id->inode = static_cast<std::uint64_t>(st.st_ino);
    id->device = static_cast<std::uint64_t>(st.st_dev);
    return true;
}

bool FontIdentities(FileIdentity ids[2]) {
    return IdentityOf(FindFontFile(false), &ids[0]) && IdentityOf(FindFontFile(true), &ids[1]);
}

class Writer {
public:
    template <typename T>
    void Put(T value) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
        bytes.insert(bytes.end(), p, p + sizeof value);
    }
    void Raw(const void* data, std::size_t n) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + n);
    }
    std::vector<std::uint8_t> bytes;
};

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size)
        : begin_(data), p_(data), end_(data + size) {}
    template <typename T>
    bool Get(T* value) {
        if (static_cast<std::size_t>(end_ - p_) < sizeof(T)) return false;
        std::memcpy(value, p_, sizeof(T));
        p_ += sizeof(T);
        return true;
    }
    const std::uint8_t* Take(std::size_t n) {
        if (static_cast<std::size_t>(end_ - p_) < n) return nullptr;
        const std::uint8_t* at = p_;
        p_ += n;
        return at;
    }
    bool AtEnd() const { return p_ == end_; }
    std::size_t Offset() const { return static_cast<std::size_t>(p_ - begin_); }

private:
    const std::uint8_t* begin_;
    const std::uint8_t* p_;
    const std::uint8_t* end_;
};

void PutIdentity(Writer& w, const FileIdentity& id) {
    w.Put(static_cast<std::uint32_t>(id.path.size()));
    w.Raw(id.path.data(), id.path.size());
    w.Put(id.size);
    w.Put(id.mtimeNs);
    w.Put(id.inode);
    w.Put(id.device);
}

void PutHeader(Writer& w, const FileIdentity ids[2]) {
    w.Raw(MAGIC, sizeof MAGIC);
    w.Put(VERSION);
    w.Put(FREETYPE_VERSION);
    w.Put(static_cast<std::int32_t>(GLYPH_LOAD_FLAGS));
    w.Put(static_cast<std::int32_t>(GLYPH_RENDER_MODE));
    PutIdentity(w, ids[0]);
    PutIdentity(w, ids[1]);
}

// The faces of a whole file of this build and these font files; false for
// anything else.
bool Parse(const std::uint8_t* data, std::size_t size, const FileIdentity ids[2],
           std::vector<LoadedFace>* faces) {
    if (size < sizeof MAGIC + sizeof(std::uint64_t) || size > MAX_BYTES) return false;
    const std::size_t body = size - sizeof(std::uint64_t);
    std::uint64_t check = 0;
    std::memcpy(&check, data + body, sizeof check);
    if (check != GlyphFileCheck(data, size)) return false;
    Writer expected;
    PutHeader(expected, ids);
    if (body < expected.bytes.size() ||
        std::memcmp(data, expected.bytes.data(), expected.bytes.size()) != 0)
        return false;
    Reader r(data, body);
    r.Take(expected.bytes.size());
    std::uint32_t faceCount = 0;
    if (!r.Get(&faceCount) || faceCount > MAX_FACES) return false;
    std::vector<LoadedFace> read;
    read.reserve(faceCount);
    for (std::uint32_t f = 0; f < faceCount; ++f) {
        std::int32_t line = 0, baseline = 0;
        std::uint32_t bold = 0, glyphCount = 0;
        if (!r.Get(&line) || !r.Get(&bold) || !r.Get(&baseline) || !r.Get(&glyphCount))
            return false;
        if (line < 1 || line > MAX_LINE || bold > 1 || baseline < -MAX_OFFSET ||
            baseline > MAX_OFFSET || glyphCount > MAX_GLYPHS)
            return false;
        for (const LoadedFace& other : read)
            if (other.line == line && other.bold == (bold == 1)) return false;
        LoadedFace face{line, bold == 1, baseline, {}};
        face.glyphs.reserve(glyphCount);
        for (std::uint32_t g = 0; g < glyphCount; ++g) {
            const std::size_t offset = r.Offset();
            std::uint32_t cp = 0, width = 0, height = 0;
            std::int32_t advance = 0, left = 0, top = 0;
            if (!r.Get(&cp) || !r.Get(&advance) || !r.Get(&left) || !r.Get(&top) ||
                !r.Get(&width) || !r.Get(&height))
                return false;
            if (cp > 0x10FFFF || width > MAX_SIDE || height > MAX_SIDE ||
                (width == 0) != (height == 0) || advance < -MAX_OFFSET || advance > MAX_OFFSET ||
                left < -MAX_OFFSET || left > MAX_OFFSET || top < -MAX_OFFSET || top > MAX_OFFSET)
                return false;
            if (!r.Take(static_cast<std::size_t>(width) * height)) return false;
            // Written in rising order: anything else is not ours.
            if (!face.glyphs.empty() && face.glyphs.back().first >= cp) return false;
            face.glyphs.emplace_back(static_cast<char32_t>(cp), offset);
        }
        read.push_back(std::move(face));
    }
    if (!r.AtEnd()) return false;
    *faces = std::move(read);
    return true;
}

struct FormatFace {
    int baseline = -1;
    std::map<char32_t, GlyphView> glyphs;
};

// The file of the glyphs read and of those of the faces now in the program.
std::vector<std::uint8_t> Format(const Store& store, const FileIdentity ids[2]) {
    std::map<std::pair<int, bool>, FormatFace> faces;
    for (const LoadedFace& f : store.loaded) {
        FormatFace& out = faces[{f.line, f.bold}];
        out.baseline = f.baseline;
        for (const auto& [cp, offset] : f.glyphs) out.glyphs[cp] = ViewAt(store.bytes.data() + offset);
    }
    for (const FontFace* face : store.live) {
        if (face->Opened() && !face->face) continue;  // no font: nothing to keep
        FormatFace& out = faces[{face->lineHeight, face->bold}];
        if (face->KnownBaseline() >= 0) out.baseline = face->KnownBaseline();
        face->ForEachGlyph([&out](char32_t cp, const Glyph& g) {
            out.glyphs[cp] = {g.advance, g.left, g.top, g.width, g.height, g.alpha.data()};
        });
    }
    Writer w;
    PutHeader(w, ids);
    std::uint32_t faceCount = 0;
    for (const auto& [key, face] : faces) faceCount += face.baseline >= 0 ? 1 : 0;
    w.Put(faceCount);
    for (const auto& [key, face] : faces) {
        if (face.baseline < 0) continue;
        w.Put(static_cast<std::int32_t>(key.first));
        w.Put(static_cast<std::uint32_t>(key.second ? 1 : 0));
        w.Put(static_cast<std::int32_t>(face.baseline));
        w.Put(static_cast<std::uint32_t>(face.glyphs.size()));
        for (const auto& [cp, g] : face.glyphs) {
            w.Put(static_cast<std::uint32_t>(cp));
            w.Put(static_cast<std::int32_t>(g.advance));
            w.Put(static_cast<std::int32_t>(g.left));
            w.Put(static_cast<std::int32_t>(g.top));
            w.Put(static_cast<std::uint32_t>(g.width));
            w.Put(static_cast<std::uint32_t>(g.height));
            w.Raw(g.alpha, static_cast<std::size_t>(g.width) * g.height);
        }
    }
    w.Put(GlyphFileCheck(w.bytes.data(), w.bytes.size() + sizeof(std::uint64_t)));
    return w.bytes;
}

// The whole file in one read; empty when it is missing or too long.
std::vector<std::uint8_t> ReadWhole(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return bytes;
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
        static_cast<std::uint64_t>(st.st_size) <= MAX_BYTES) {
        // One byte more than the size: a file that grew meanwhile is seen
        // as too long rather than cut.
        bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
        std::size_t done = 0;
        for (;;) {
            const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
            if (done == bytes.size()) break;
        }
        bytes.resize(done);
    }
    close(fd);
    return bytes;
}


}  // namespace

std::uint64_t GlyphFileCheck(const std::uint8_t* bytes, std::size_t size) {
    // A multiply-and-rotate hash over 8-byte words, then the tail.
    const std::size_t n = size < sizeof(std::uint64_t) ? 0 : size - sizeof(std::uint64_t);
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes + i, 8);
        h = (h ^ word) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 29;
    }
    for (; i < n; ++i) h = (h ^ bytes[i]) * 0x100000001B3ull;
    h ^= h >> 32;
    return h * 0xC4CEB9FE1A85EC53ull;
}

void SetGlyphFileFolder(const std::string& folder) {
    Store& s = TheStore();
    s.folder = folder;
    s.loaded.clear();
    s.bytes.clear();
    s.dirty = false;
    if (folder.empty()) return;
    FileIdentity ids[2];
    if (!FontIdentities(ids)) return;
    s.bytes = ReadWhole(PathOf(folder));
    if (!Parse(s.bytes.data(), s.bytes.size(), ids, &s.loaded)) {
        s.loaded.clear();
        s.bytes.clear();
    }
}

bool SaveGlyphFile() {
    Store& s = TheStore();
    if (s.folder.empty() || !s.dirty) return false;
    FileIdentity ids[2];
    if (!FontIdentities(ids)) return false;
    const std::vector<std::uint8_t> bytes = Format(s, ids);
    // A cache that rebuilds itself: not flushed to the disk.
    if (sys::WriteWholeFile(PathOf(s.folder), bytes.data(), bytes.size(), false) != 0)
        return false;
    s.dirty = false;
    return true;
}

bool FindKeptBaseline(int lineHeight, bool bold, int* baseline) {
    const LoadedFace* face = FindLoaded(lineHeight, bold);
    if (!face) return false;
    *baseline = face->baseline;
    return true;
}

bool FindKeptGlyph(int lineHeight, bool bold, char32_t cp, Glyph* glyph) {
    const LoadedFace* face = FindLoaded(lineHeight, bold);
    if (!face) return false;
    const auto at = std::lower_bound(face->glyphs.begin(), face->glyphs.end(), cp,
                                     [](const auto& entry, char32_t c) { return entry.first < c; });
    if (at == face->glyphs.end() || at->first != cp) return false;
    const GlyphView v = ViewAt(TheStore().bytes.data() + at->second);
    glyph->advance = v.advance;
    glyph->left = v.left;
    glyph->top = v.top;
    glyph->width = v.width;
    glyph->height = v.height;
    glyph->alpha.assign(v.alpha, v.alpha + static_cast<std::size_t>(v.width) * v.height);
    return true;
}

void NoteRasterised() { TheStore().dirty = true; }

void AddLiveFace(const FontFace* face) {
    Store& s = TheStore();
    if (s.live.capacity() == 0) s.live.reserve(32);
    s.live.push_back(face);
}

void RemoveLiveFace(const FontFace* face) {
    auto& live = TheStore().live;
    live.erase(std::remove(live.begin(), live.end(), face), live.end());
}

}  // namespace hh::gdi
