// The font files: DejaVu Sans (regular and bold) at its Debian path, and
// through fontconfig only when it is not there.

#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include "platform/gdi/font.h"

namespace hh::gdi {
namespace {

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
        } else if (FcConfig* config = FcInitLoadConfigAndFonts()) {
            found.regular = MatchFontFile(config, false);
            found.bold = MatchFontFile(config, true);
            FcConfigDestroy(config);
        }
        return found;
    }();
    return bold ? files.bold : files.regular;
}

}  // namespace hh::gdi
