// The desktop window's placement kept between runs, in a small file of the
// platform's own in the folder the program names for its settings:
//
//   desktop-window 1
//   width W
//   height H
//   maximised 0|1
//   fullscreen 0|1
//   check XXXXXXXX
//
// The last line is the FNV-1a hash (32 bits, hexadecimal) of the lines
// before it. A file that is missing, too long, of another version, out of
// range or failing its check is ignored and written afresh at the end. It is
// written to a file of its own name in the same folder and renamed over the
// old one, so two programs ending at once leave one whole file or the other.
// The same folder holds the glyph file (platform/gdi/glyph_file.cpp).

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/gdi/glyph_file.h"
#include "platform/runtime.h"
#include "platform/sys/text.h"
#include "platform/sys/whole_file.h"
#include "platform/win/device.h"

namespace hh::win {
namespace {

constexpr char FILE_NAME[] = "desktop-window.cfg";
constexpr char MAGIC[] = "desktop-window";
constexpr int VERSION = 1;
constexpr std::size_t MAX_BYTES = 512;
constexpr int MAX_SIDE = 16384;

struct Settings {
    std::string folder;            // empty until the program names it
    bool placementLocked = false;  // --scale given: the kept size is neither used nor replaced
};

Settings& State() {
    static Settings settings;
    return settings;
}

std::uint32_t Fnv1a(const std::string& text) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : text) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

std::string PathOf(const std::string& folder) {
    return folder.empty() || folder.back() == '/' ? folder + FILE_NAME : folder + "/" + FILE_NAME;
}

}  // namespace

std::string FormatPlacement(const backend::Placement& p) {
    char body[160];
    std::snprintf(body, sizeof body, "%s %d\nwidth %d\nheight %d\nmaximised %d\nfullscreen %d\n",
                  MAGIC, VERSION, p.width, p.height, p.maximised ? 1 : 0, p.fullScreen ? 1 : 0);
    char check[32];
    std::snprintf(check, sizeof check, "check %08" PRIx32 "\n", Fnv1a(body));
    return std::string(body) + check;
}

std::optional<backend::Placement> ParsePlacement(const std::string& text) {
    if (text.size() > MAX_BYTES) return std::nullopt;
    const std::size_t checkAt = text.rfind("check ");
    if (checkAt == std::string::npos) return std::nullopt;
    const std::string body = text.substr(0, checkAt);
    char want[16];
    std::snprintf(want, sizeof want, "%08" PRIx32, Fnv1a(body));
    if (text.compare(checkAt + 6, std::string::npos, std::string(want) + "\n") != 0)
        return std::nullopt;
    backend::Placement p;
    int version = 0, maximised = 0, fullScreen = 0;
    char magic[32] = {};
    char extra = 0;
    if (std::sscanf(body.c_str(), "%31s %d\nwidth %d\nheight %d\nmaximised %d\nfullscreen %d\n%c",
                    magic, &version, &p.width, &p.height, &maximised, &fullScreen, &extra) != 6)
        return std::nullopt;
    if (std::strcmp(magic, MAGIC) != 0 || version != VERSION) return std::nullopt;
    if (p.width <= 0 || p.height <= 0 || p.width > MAX_SIDE || p.height > MAX_SIDE ||
        (maximised != 0 && maximised != 1) || (fullScreen != 0 && fullScreen != 1))
        return std::nullopt;
    // What the platform writes itself, and nothing else, is taken.
    if (FormatPlacement(backend::Placement{p.width, p.height, maximised == 1, fullScreen == 1}) !=
        text)
        return std::nullopt;
    p.maximised = maximised == 1;
    p.fullScreen = fullScreen == 1;
    return p;
}

std::optional<backend::Placement> ReadPlacement(const std::string& folder) {
    const int fd = open(PathOf(folder).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    std::string text;
    char buf[MAX_BYTES + 1];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buf, static_cast<std::size_t>(n));
        if (text.size() > MAX_BYTES) break;
    }
    close(fd);
    return ParsePlacement(text);
}

bool WritePlacement(const std::string& folder, const backend::Placement& placement) {
    const std::string path = PathOf(folder);
    const std::string text = FormatPlacement(placement);
    return sys::WriteWholeFile(path, text.data(), text.size(), true) == 0;
}

void LockPlacement(bool locked) { State().placementLocked = locked; }

void SaveHostPlacement() {
    // The glyphs this run rasterised, for the next start (glyph_file.cpp).
    gdi::SaveGlyphFile();
    Settings& s = State();
    backend::Placement placement;
    // A size given with --scale is for that run only.
    if (s.folder.empty() || s.placementLocked || !device || !device->backend ||
        !device->backend->GetPlacement(&placement))
        return;
    // Only a changed placement is written: an untouched window leaves the
    // file (and another program's newer one) as it is.
    const std::optional<backend::Placement> kept = ReadPlacement(s.folder);
    if (kept && FormatPlacement(*kept) == FormatPlacement(placement)) return;
    WritePlacement(s.folder, placement);
}

}  // namespace hh::win

namespace hh {

void SetHostSettingsFolder(const WCHAR* folder) {
    win::Settings& s = win::State();
    s.folder = folder ? sys::Utf8Of(win::FromWide(folder)) : std::string();
    gdi::SetGlyphFileFolder(s.folder);
    if (s.folder.empty() || s.placementLocked || !win::device || !win::device->backend) return;
    if (const auto placement = win::ReadPlacement(s.folder))
        win::device->backend->SetPlacement(*placement);
}

}  // namespace hh
