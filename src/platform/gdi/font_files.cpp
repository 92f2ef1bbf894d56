// The font files: DejaVu Sans (regular and bold) at its Debian path, and
// through fontconfig only when it is not there. fontconfig is loaded with
// dlopen for that case, so a normal start maps neither it nor libexpat.

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include "platform/gdi/font.h"

namespace hh::gdi {
namespace {

// The fontconfig calls used, resolved from the library loaded at run time.
struct Fontconfig {
    decltype(&::FcInitLoadConfigAndFonts) InitLoadConfigAndFonts = nullptr;
    decltype(&::FcConfigDestroy) ConfigDestroy = nullptr;
    decltype(&::FcPatternCreate) PatternCreate = nullptr;
    decltype(&::FcPatternDestroy) PatternDestroy = nullptr;
    decltype(&::FcPatternAddString) PatternAddString = nullptr;
    decltype(&::FcPatternAddInteger) PatternAddInteger = nullptr;
    decltype(&::FcPatternGetString) PatternGetString = nullptr;
    decltype(&::FcConfigSubstitute) ConfigSubstitute = nullptr;
    decltype(&::FcDefaultSubstitute) DefaultSubstitute = nullptr;
    decltype(&::FcFontMatch) FontMatch = nullptr;
};

template <typename F>
bool Resolve(void* lib, const char* name, F& slot) {
    slot = reinterpret_cast<F>(dlsym(lib, name));
    return slot != nullptr;
}

// Loads fontconfig and resolves its calls; false when the library or one of
// the calls is missing. The library stays loaded for the rest of the run.
bool LoadFontconfig(Fontconfig& fc) {
    void* lib = dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return false;
    bool ok = Resolve(lib, "FcInitLoadConfigAndFonts", fc.InitLoadConfigAndFonts) &&
              Resolve(lib, "FcConfigDestroy", fc.ConfigDestroy) &&
              Resolve(lib, "FcPatternCreate", fc.PatternCreate) &&
              Resolve(lib, "FcPatternDestroy", fc.PatternDestroy) &&
              Resolve(lib, "FcPatternAddString", fc.PatternAddString) &&
              Resolve(lib, "FcPatternAddInteger", fc.PatternAddInteger) &&
              Resolve(lib, "FcPatternGetString", fc.PatternGetString) &&
              Resolve(lib, "FcConfigSubstitute", fc.ConfigSubstitute) &&
              Resolve(lib, "FcDefaultSubstitute", fc.DefaultSubstitute) &&
              Resolve(lib, "FcFontMatch", fc.FontMatch);
    if (!ok) dlclose(lib);
    return ok;
}

// The file of the platform's font family in one weight, from a loaded
// fontconfig configuration; empty when none is found.
std::string MatchFontFile(const Fontconfig& fc, FcConfig* config, bool bold) {
    std::string result;
    FcPattern* pattern = fc.PatternCreate();
    if (!pattern) return result;
    fc.PatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("DejaVu Sans"));
    fc.PatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    fc.PatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    fc.ConfigSubstitute(config, pattern, FcMatchPattern);
    fc.DefaultSubstitute(pattern);
    FcResult status = FcResultNoMatch;
    FcPattern* match = fc.FontMatch(config, pattern, &status);
    if (match) {
        FcChar8* file = nullptr;
        if (fc.PatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
            result = reinterpret_cast<const char*>(file);
        }
        fc.PatternDestroy(match);
    }
    fc.PatternDestroy(pattern);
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

}  // namespace

// The family's files at their known place; only when they are not there is
// fontconfig asked (loading its configuration parses dozens of files). Done
// once, on first use, for both weights.
const std::string& FindFontFile(bool bold) {
    static const FontFiles files = [] {
        FontFiles found;
        if (Readable(KNOWN_REGULAR) && Readable(KNOWN_BOLD)) {
            found.regular = KNOWN_REGULAR;
            found.bold = KNOWN_BOLD;
        } else if (Fontconfig fc; LoadFontconfig(fc)) {
            if (FcConfig* config = fc.InitLoadConfigAndFonts()) {
                found.regular = MatchFontFile(fc, config, false);
                found.bold = MatchFontFile(fc, config, true);
                fc.ConfigDestroy(config);
            }
        }
        return found;
    }();
    return bold ? files.bold : files.regular;
}

}  // namespace hh::gdi
