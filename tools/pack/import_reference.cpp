#include "import_reference.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "import_image.h"
#include "import_text.h"

namespace fs = std::filesystem;
using ojson = nlohmann::ordered_json;

namespace {

// The collection's files are some hundreds of kilobytes; pictures tens.
constexpr std::uintmax_t MAX_REFERENCE_FILE_BYTES = 16u << 20;
constexpr std::uintmax_t MAX_PICTURE_FILE_BYTES = 16u << 20;
constexpr int MAX_JSON_DEPTH = 8;

const char* const SIGNS_FILE = "signs/signs.json";
const char* const MARKUP_FILE = "markup/markup.json";
const char* const PENALTIES_FILE = "penalties/penalties.json";

bool ReadFile(const fs::path& path, std::uintmax_t bound, std::string* bytes, std::string* error) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec) {
        *error = "cannot be read";
        return false;
    }
    if (size > bound) {
        *error = "larger than " + std::to_string(bound >> 20) + " MiB";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    bytes->assign(static_cast<std::size_t>(size), '\0');
    if (!in || !in.read(bytes->data(), static_cast<std::streamsize>(size))) {
        *error = "cannot be read";
        return false;
    }
    return true;
}

// Parses JSON text, refusing documents nested deeper than the reference's.
bool ParseJson(const std::string& text, ojson* document, std::string* error) {
    bool tooDeep = false;
    try {
        *document = ojson::parse(text, [&tooDeep](int depth, ojson::parse_event_t, ojson&) {
            if (depth > MAX_JSON_DEPTH) tooDeep = true;
            return !tooDeep;
        });
    } catch (const ojson::exception& e) {
        *error = std::string("not valid JSON (") + e.what() + ")";
        return false;
    }
    if (tooDeep) {
        *error = "nested deeper than a reference file is";
        return false;
    }
    return true;
}

std::string StringField(const ojson& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// --- Texts -------------------------------------------------------------------

const std::map<std::string, std::string>& Entities() {
    static const std::map<std::string, std::string> entities = {
        {"nbsp", "\u00A0"},  {"amp", "&"},        {"quot", "\""},       {"apos", "'"},
        {"lt", "<"},         {"gt", ">"},         {"laquo", "\u00AB"},  {"raquo", "\u00BB"},
        {"mdash", "\u2014"}, {"ndash", "\u2013"}, {"hellip", "\u2026"}, {"shy", ""},
        {"deg", "\u00B0"},   {"times", "\u00D7"}, {"minus", "\u2212"},  {"thinsp", "\u2009"},
        {"bdquo", "\u201E"}, {"ldquo", "\u201C"}, {"rdquo", "\u201D"},  {"lsquo", "\u2018"},
        {"rsquo", "\u2019"}, {"sect", "\u00A7"},  {"numero", "\u2116"}};
    return entities;
}

void AppendUtf8(std::string* out, char32_t c) {
    if (c < 0x80) {
        *out += char(c);
    } else if (c < 0x800) {
        *out += char(0xC0 | (c >> 6));
        *out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out += char(0xE0 | (c >> 12));
        *out += char(0x80 | ((c >> 6) & 0x3F));
        *out += char(0x80 | (c & 0x3F));
    } else {
        *out += char(0xF0 | (c >> 18));
        *out += char(0x80 | ((c >> 12) & 0x3F));
        *out += char(0x80 | ((c >> 6) & 0x3F));
        *out += char(0x80 | (c & 0x3F));
    }
}

// "&name;", "&#NNN;" and "&#xHH;" decoded; "<br>" in any spelling becomes a
// line break; anything else is left as it stands.
std::string DecodeMarkup(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '&') {
            const std::size_t semi = text.find(';', i + 1);
            if (semi != std::string::npos && semi - i <= 10) {
                const std::string name = text.substr(i + 1, semi - i - 1);
                if (name.size() > 1 && name[0] == '#') {
                    const bool hex = name[1] == 'x' || name[1] == 'X';
                    const std::string digits = name.substr(hex ? 2 : 1);
                    char32_t value = 0;
                    bool ok = !digits.empty();
                    for (const char d : digits) {
                        const int v = d >= '0' && d <= '9'          ? d - '0'
                                      : hex && d >= 'a' && d <= 'f' ? d - 'a' + 10
                                      : hex && d >= 'A' && d <= 'F' ? d - 'A' + 10
                                                                    : -1;
                        if (v < 0 || value > 0x10FFFF) ok = false;
                        if (!ok) break;
                        value = value * (hex ? 16 : 10) + char32_t(v);
                    }
                    if (ok && value > 0 && value <= 0x10FFFF &&
                        (value < 0xD800 || value > 0xDFFF)) {
                        AppendUtf8(&out, value);
                        i = semi;
                        continue;
                    }
                } else if (const auto it = Entities().find(name); it != Entities().end()) {
                    out += it->second;
                    i = semi;
                    continue;
                }
            }
        } else if (c == '<') {
            const std::size_t close = text.find('>', i + 1);
            if (close != std::string::npos && close - i <= 8) {
                std::string tag = text.substr(i + 1, close - i - 1);
                std::transform(tag.begin(), tag.end(), tag.begin(),
                               [](char ch) { return char(std::tolower((unsigned char)ch)); });
                tag.erase(std::remove(tag.begin(), tag.end(), ' '), tag.end());
                if (tag == "br" || tag == "br/") {
                    out += '\n';
                    i = close;
                    continue;
                }
            }
        }
        out += c;
    }
    return out;
}

// One paragraph: ordinary blanks made one and trimmed; a no-break space
// beside a blank stands for both; one at either end goes.
std::string TidyParagraph(const std::string& text) {
    static const std::string nbsp = "\u00A0";
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const bool blank = text[i] == ' ';
        const bool hard = text.compare(i, 2, nbsp) == 0;
        if (!blank && !hard) {
            out += text[i++];
            continue;
        }
        bool anyHard = false;
        while (i < text.size() && (text[i] == ' ' || text.compare(i, 2, nbsp) == 0)) {
            if (text[i] == ' ') {
                ++i;
            } else {
                anyHard = true;
                i += 2;
            }
        }
        if (!out.empty() && i < text.size()) out += anyHard ? nbsp : " ";
    }
    return out;
}

// --- Pictures ----------------------------------------------------------------

bool LooksLikeSvg(const std::uint8_t* data, std::size_t size, const std::string& name) {
    std::string ext = fs::path(name).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](char ch) { return char(std::tolower((unsigned char)ch)); });
    if (ext == ".svg" || ext == ".svgz") return true;
    const std::string_view head(reinterpret_cast<const char*>(data),
                                std::min<std::size_t>(size, 512));
    return head.find("<svg") != std::string_view::npos;
}

bool LooksLikeGif(const std::uint8_t* data, std::size_t size) {
    return size >= 6 && std::memcmp(data, "GIF8", 4) == 0;
}

struct GObjectUnref {
    void operator()(void* object) const {
        if (object) g_object_unref(object);
    }
};

bool DecodeGif(const std::uint8_t* data, std::size_t size, RgbImage* image, std::string* error) {
    GError* gerror = nullptr;
    std::unique_ptr<GdkPixbufLoader, GObjectUnref> loader(
        gdk_pixbuf_loader_new_with_type("gif", &gerror));
    if (!loader) {
        *error = gerror ? gerror->message : "no GIF decoder";
        if (gerror) g_error_free(gerror);
        return false;
    }
    const bool written = gdk_pixbuf_loader_write(loader.get(), data, size, &gerror) &&
                         gdk_pixbuf_loader_close(loader.get(), &gerror);
    GdkPixbuf* pixbuf = written ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;
    if (!pixbuf) {
        *error = gerror ? gerror->message : "cannot be decoded";
        if (gerror) g_error_free(gerror);
        if (!written) gdk_pixbuf_loader_close(loader.get(), nullptr);
        return false;
    }
    const int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    if (gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || channels < 3 || w <= 0 || h <= 0 ||
        static_cast<long long>(w) * h > MAX_PICTURE_PIXELS) {
        *error = "a GIF of an unusable size or kind";
        return false;
    }
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
    image->width = w;
    image->height = h;
    image->pixels.resize(std::size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const guchar* p = pixels + std::size_t(y) * stride + std::size_t(x) * channels;
            const int a = channels == 4 ? p[3] : 255;
            for (int k = 0; k < 3; ++k)
                image->pixels[(std::size_t(y) * w + x) * 3 + k] =
                    std::uint8_t((p[k] * a + 255 * (255 - a) + 127) / 255);
        }
    return true;
}

// Bilinear enlargement (gdk-pixbuf) of a picture smaller than its box.
bool Enlarge(const RgbImage& source, int width, int height, RgbImage* out, std::string* error) {
    std::unique_ptr<GdkPixbuf, GObjectUnref> from(
        gdk_pixbuf_new_from_data(source.pixels.data(), GDK_COLORSPACE_RGB, FALSE, 8, source.width,
                                 source.height, source.width * 3, nullptr, nullptr));
    std::unique_ptr<GdkPixbuf, GObjectUnref> to(
        from ? gdk_pixbuf_scale_simple(from.get(), width, height, GDK_INTERP_BILINEAR) : nullptr);
    if (!to) {
        *error = "cannot be enlarged";
        return false;
    }
    const int stride = gdk_pixbuf_get_rowstride(to.get());
    const int channels = gdk_pixbuf_get_n_channels(to.get());
    const guchar* pixels = gdk_pixbuf_read_pixels(to.get());
    out->width = width;
    out->height = height;
    out->pixels.resize(std::size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::memcpy(&out->pixels[(std::size_t(y) * width + x) * 3],
                        pixels + std::size_t(y) * stride + std::size_t(x) * channels, 3);
    return true;
}

// The picture centred on a white band of the full width: every reference
// picture is as wide as the box, so the program shows each at the same
// scale (a sign as high as a marking is wide would otherwise fill the page).
RgbImage Centred(const RgbImage& image, int width) {
    if (image.width >= width) return image;
    RgbImage out;
    out.width = width;
    out.height = image.height;
    out.pixels.assign(std::size_t(width) * image.height * 3, 255);
    const int left = (width - image.width) / 2;
    for (int y = 0; y < image.height; ++y)
        std::memcpy(&out.pixels[(std::size_t(y) * width + left) * 3],
                    &image.pixels[std::size_t(y) * image.width * 3], std::size_t(image.width) * 3);
    return out;
}

// A picture entry's bytes: the picture made as large as fits within the
// box, on a white band of the box's width; false with a reason.
bool MakeReferencePicture(const std::uint8_t* data, std::size_t size, const std::string& name,
                          int maxWidth, int maxHeight, bool* fromSvg,
                          std::vector<std::uint8_t>* jpeg, std::string* error) {
    RgbImage image;
    *fromSvg = false;
    if (LooksLikeSvg(data, size, name)) {
        *fromSvg = true;
        if (!RasteriseSvg(data, size, maxWidth, maxHeight, &image, error)) return false;
    } else {
        const bool decoded = LooksLikeGif(data, size) ? DecodeGif(data, size, &image, error)
                                                      : DecodePicture(data, size, &image, error);
        if (!decoded) return false;
        const double scale =
            std::min(double(maxWidth) / image.width, double(maxHeight) / image.height);
        const int w = std::clamp(int(std::lround(image.width * scale)), 1, maxWidth);
        const int h = std::clamp(int(std::lround(image.height * scale)), 1, maxHeight);
        if (scale < 1.0) {
            image = ScaleArea(image, w, h);
        } else if (w != image.width || h != image.height) {
            RgbImage larger;
            if (!Enlarge(image, w, h, &larger, error)) return false;
            image = std::move(larger);
        }
    }
    return EncodeBaselineJpeg(Centred(image, maxWidth), PICTURE_JPEG_QUALITY, jpeg, error);
}

// --- Reading the three files ---------------------------------------------------

class Importer {
public:
    Importer(const std::string& root, int maxWidth, const std::vector<std::string>& reserved,
             ReferenceImport* out)
        : root_(root), maxWidth_(maxWidth), maxHeight_(std::max(1, maxWidth * 2 / 3)), out_(out) {
        for (const std::string& name : reserved) used_.insert(name);
    }

    void Run(int workers) {
        ReadGrouped(SIGNS_FILE, ReferenceKind::Sign);
        ReadGrouped(MARKUP_FILE, ReferenceKind::Marking);
        ReadPenalties();
        ConvertPictures(workers);
    }

private:
    void Warn(const char* kind, const std::string& text) { out_->warnings.push_back({kind, text}); }

    bool Open(const char* file, std::string* text) {
        const fs::path path = fs::path(root_) / file;
        std::error_code ec;
        if (!fs::exists(path, ec)) return false;
        out_->found = true;
        std::string error;
        if (!ReadFile(path, MAX_REFERENCE_FILE_BYTES, text, &error)) {
            Warn("reference file or group left out",
                 std::string(file) + ": " + error + "; left out");
            return false;
        }
        return true;
    }

    bool Room() {
        if (out_->items.size() < MAX_REFERENCE_ITEMS) return true;
        if (!full_)
            Warn("reference entries beyond the bound left out",
                 "more reference entries than the program keeps; the rest left out");
        full_ = true;
        return false;
    }

    void ReadGrouped(const char* file, ReferenceKind kind) {
        std::string text, error;
        if (!Open(file, &text)) return;
        ojson document;
        if (!ParseJson(text, &document, &error) || !document.is_object()) {
            Warn("reference file or group left out",
                 std::string(file) + ": " + (error.empty() ? "not an object of groups" : error) +
                     "; left out");
            return;
        }
        for (const auto& [groupKey, group] : document.items()) {
            const std::string groupTitle =
                Field(CleanReferenceText(groupKey), MAX_REFERENCE_NAME_BYTES);
            if (!group.is_object() || groupTitle.empty()) {
                Warn("reference file or group left out",
                     std::string(file) + ": group \"" + groupKey + "\" is not an object; left out");
                continue;
            }
            for (const auto& [key, entry] : group.items()) {
                if (!Room()) return;
                const std::string place = std::string(file) + ", " + key;
                if (!entry.is_object()) {
                    Warn("reference entry left out", place + ": not an object; left out");
                    ++out_->stats.skipped;
                    continue;
                }
                ReferenceItem item;
                item.kind = kind;
                item.group = groupTitle;
                std::string number = StringField(entry, "number");
                if (number.empty()) number = key;
                item.number = Field(CleanReferenceText(number), 64);
                if (item.number.empty()) {
                    Warn("reference entry left out", place + ": no number; left out");
                    ++out_->stats.skipped;
                    continue;
                }
                if (kind == ReferenceKind::Sign)
                    item.title = Field(CleanReferenceText(StringField(entry, "title")),
                                       MAX_REFERENCE_TEXT_BYTES);
                item.text = Field(CleanReferenceText(StringField(entry, "description")),
                                  MAX_REFERENCE_TEXT_BYTES);
                const std::string image = StringField(entry, "image");
                if (!image.empty()) item.picture = Picture(image, kind, item.number, place);
                ++(kind == ReferenceKind::Sign ? out_->stats.signs : out_->stats.markings);
                out_->items.push_back(std::move(item));
            }
        }
    }

    void ReadPenalties() {
        std::string text;
        if (!Open(PENALTIES_FILE, &text)) return;
        std::vector<ReferenceItem> fines;
        std::size_t start = 0;
        int line = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::string record = text.substr(start, end - start);
            start = end + 1;
            ++line;
            if (record.find_first_not_of(" \t\r") == std::string::npos) continue;
            const std::string place =
                std::string(PENALTIES_FILE) + ", line " + std::to_string(line);
            ojson document;
            std::string error;
            if (!ParseJson(record, &document, &error) || !document.is_object()) {
                Warn("reference entry left out",
                     place + ": " + (error.empty() ? "not an object" : error) + "; left out");
                ++out_->stats.skipped;
                continue;
            }
            ReferenceItem item;
            item.kind = ReferenceKind::Fine;
            item.number = Field(
                NormalFineNumber(CleanReferenceText(StringField(document, "article_part"))), 64);
            item.title =
                Field(CleanReferenceText(StringField(document, "text")), MAX_REFERENCE_TEXT_BYTES);
            item.text = Field(CleanReferenceText(StringField(document, "penalty")),
                              MAX_REFERENCE_TEXT_BYTES);
            if (item.number.empty() || (item.title.empty() && item.text.empty())) {
                Warn("reference entry left out", place + ": no article or no text; left out");
                ++out_->stats.skipped;
                continue;
            }
            item.group = FineGroup(item.number);
            fines.push_back(std::move(item));
        }
        // Shown by chapter, the criminal code last, then by article and part.
        std::stable_sort(fines.begin(), fines.end(),
                         [](const ReferenceItem& a, const ReferenceItem& b) {
                             return FineOrder(a.number) < FineOrder(b.number);
                         });
        for (ReferenceItem& fine : fines) {
            if (!Room()) return;
            ++out_->stats.fines;
            out_->items.push_back(std::move(fine));
        }
    }

    // The code's chapters that the collection's articles come from.
    static std::string FineGroup(const std::string& number) {
        if (number.find("УК") != std::string::npos) return "Уголовный кодекс";
        const std::string article = FineArticle(number);
        const std::string chapter = article.substr(0, article.find('.'));
        static const std::map<std::string, std::string> names = {
            {"11", "на транспорте"},
            {"12", "в области дорожного движения"},
            {"19", "против порядка управления"},
            {"20", "посягающие на общественный порядок и общественную безопасность"}};
        const auto it = names.find(chapter);
        return "Глава " + chapter + " КоАП" +
               (it == names.end() ? std::string() : ": правонарушения " + it->second);
    }

    // Sort key: code (0 administrative, 1 criminal), then every number of
    // the article and the part.
    static std::pair<int, std::vector<long>> FineOrder(const std::string& number) {
        std::vector<long> numbers;
        long value = -1;
        for (const char c : number) {
            if (c >= '0' && c <= '9') {
                value = (value < 0 ? 0 : value) * 10 + (c - '0');
                if (value > 1000000) value = 1000000;
            } else if (value >= 0) {
                numbers.push_back(value);
                value = -1;
            }
        }
        if (value >= 0) numbers.push_back(value);
        return {number.find("УК") != std::string::npos ? 1 : 0, numbers};
    }

    static std::string Field(std::string text, std::size_t bound) {
        if (text.size() <= bound) return text;
        std::size_t cut = bound;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        text.resize(cut);
        return text;
    }

    // Converts the picture an entry names; its entry name, or "" when it
    // cannot be used (reported).
    std::string Picture(const std::string& image, ReferenceKind kind, const std::string& number,
                        const std::string& place) {
        const fs::path relative = fs::path(image).lexically_normal();
        if (relative.is_absolute() || relative.empty() || *relative.begin() == "..") {
            Warn("reference picture unusable, its entry kept without it",
                 place + ": picture \"" + image + "\" lies outside the collection; left out");
            ++out_->stats.refused;
            return {};
        }
        // The same file named by two entries is stored once.
        const std::string key = relative.string();
        if (const auto it = converted_.find(key); it != converted_.end()) return it->second;
        const fs::path path = fs::path(root_) / relative;
        std::string bytes, error;
        std::error_code ec;
        if (!fs::is_regular_file(path, ec)) {
            Warn("reference picture missing",
                 place + ": picture " + relative.string() + " is missing");
            ++out_->stats.missing;
            return {};
        }
        if (!ReadFile(path, MAX_PICTURE_FILE_BYTES, &bytes, &error)) {
            Warn("reference picture unusable, its entry kept without it",
                 place + ": picture " + relative.string() + " " + error + "; left out");
            ++out_->stats.refused;
            return {};
        }
        // Converted once every file is read (ConvertPictures), on several threads.
        const std::string name = EntryName(kind, number);
        Job job;
        job.key = key;
        job.place = place;
        job.name = name;
        job.bytes = std::move(bytes);
        jobs_.push_back(std::move(job));
        converted_[key] = name;
        return name;
    }

    // Converts the pictures read; an entry whose picture cannot be used is
    // kept without it.
    void ConvertPictures(int workers) {
        std::atomic<std::size_t> next{0};
        auto work = [&] {
            for (std::size_t i = next++; i < jobs_.size(); i = next++) {
                Job& job = jobs_[i];
                job.ok = MakeReferencePicture(
                    reinterpret_cast<const std::uint8_t*>(job.bytes.data()), job.bytes.size(),
                    job.key, maxWidth_, maxHeight_, &job.fromSvg, &job.jpeg, &job.error);
                job.bytes.clear();
                job.bytes.shrink_to_fit();
            }
        };
        std::vector<std::thread> threads;
        for (int t = 1; t < workers && std::size_t(t) < jobs_.size(); ++t)
            threads.emplace_back(work);
        work();
        for (std::thread& t : threads) t.join();
        std::set<std::string> refused;
        for (Job& job : jobs_) {
            if (!job.ok) {
                Warn("reference picture unusable, its entry kept without it",
                     job.place + ": picture " + job.key + " cannot be used (" + job.error +
                         "); the entry is kept without it");
                ++out_->stats.refused;
                refused.insert(job.name);
                continue;
            }
            ++out_->stats.pictures;
            if (job.fromSvg) ++out_->stats.rasterised;
            out_->pictures.push_back({job.name, std::move(job.jpeg)});
        }
        for (ReferenceItem& item : out_->items)
            if (refused.count(item.picture)) item.picture.clear();
        jobs_.clear();
    }

    // "ref-sign-3.24.j": printable ASCII, clear of every other entry.
    std::string EntryName(ReferenceKind kind, const std::string& number) {
        std::string stem = kind == ReferenceKind::Sign ? "ref-sign-" : "ref-mark-";
        for (const char c : number)
            stem += (std::isalnum(static_cast<unsigned char>(c)) || c == '.') &&
                            static_cast<unsigned char>(c) < 0x80
                        ? c
                        : '_';
        std::string name = stem + ".j";
        for (int n = 2; used_.count(name); ++n) name = stem + "-" + std::to_string(n) + ".j";
        used_.insert(name);
        return name;
    }

    std::string root_;
    int maxWidth_, maxHeight_;
    ReferenceImport* out_;
    std::set<std::string> used_;
    std::map<std::string, std::string> converted_;  // picture path -> its entry's name
    struct Job {
        std::string key, place, name;
        std::string bytes;  // the file, until converted
        bool ok = false, fromSvg = false;
        std::vector<std::uint8_t> jpeg;
        std::string error;
    };
    std::vector<Job> jobs_;
    bool full_ = false;
};

}  // namespace

std::string CleanReferenceText(const std::string& utf8) {
    const std::string decoded = DecodeMarkup(utf8);
    std::string out;
    std::size_t start = 0;
    TextReport report;
    while (start <= decoded.size()) {
        std::size_t end = decoded.find_first_of("\r\n", start);
        if (end == std::string::npos) end = decoded.size();
        // Through code page 1251 and back: the program's texts are in it,
        // and the replacements are the questions'.
        const std::string paragraph = TidyParagraph(
            Cp1251ToUtf8(ToQuestionFileText(decoded.substr(start, end - start), &report, "")));
        if (!paragraph.empty()) {
            if (!out.empty()) out += '\n';
            out += paragraph;
        }
        if (end < decoded.size() && decoded[end] == '\r' && end + 1 < decoded.size() &&
            decoded[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return out;
}

std::string NormalFineNumber(const std::string& articlePart) {
    static const std::string mark = " ч. ";
    const std::size_t at = articlePart.find(mark);
    if (at == std::string::npos) return articlePart;
    std::string part = articlePart.substr(at + mark.size());
    // The collection writes part 3.1 as "31": two digits without a point.
    if (part.size() == 2 && std::isdigit((unsigned char)part[0]) &&
        std::isdigit((unsigned char)part[1]))
        part = part.substr(0, 1) + "." + part.substr(1);
    return articlePart.substr(0, at) + mark + part;
}

bool RasteriseSvg(const std::uint8_t* data, std::size_t size, int maxWidth, int maxHeight,
                  RgbImage* image, std::string* error) {
    GError* gerror = nullptr;
    // From memory, without a base file: the picture can refer to no other file.
    std::unique_ptr<RsvgHandle, GObjectUnref> handle(
        rsvg_handle_new_from_data(data, size, &gerror));
    if (!handle) {
        *error = gerror ? gerror->message : "not an SVG document";
        if (gerror) g_error_free(gerror);
        return false;
    }
    double width = 0, height = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &width, &height)) {
        gboolean hasWidth = false, hasHeight = false, hasViewBox = false;
        RsvgLength w{}, h{};
        RsvgRectangle box{};
        rsvg_handle_get_intrinsic_dimensions(handle.get(), &hasWidth, &w, &hasHeight, &h,
                                             &hasViewBox, &box);
        if (hasViewBox) {
            width = box.width;
            height = box.height;
        }
    }
    if (!(width > 0 && height > 0 && std::isfinite(width) && std::isfinite(height))) {
        *error = "an SVG document without a size";
        return false;
    }
    const double scale = std::min(maxWidth / width, maxHeight / height);
    const int w = std::clamp(int(std::lround(width * scale)), 1, maxWidth);
    const int h = std::clamp(int(std::lround(height * scale)), 1, maxHeight);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);  // transparent parts over the page's white
    cairo_paint(cr);
    const RsvgRectangle viewport{0, 0, double(w), double(h)};
    const bool drawn = rsvg_handle_render_document(handle.get(), cr, &viewport, &gerror);
    const bool ok = drawn && cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    if (!ok) *error = gerror ? gerror->message : "cannot be drawn";
    if (gerror) g_error_free(gerror);
    if (ok) {
        cairo_surface_flush(surface);
        const unsigned char* pixels = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        image->width = w;
        image->height = h;
        image->pixels.resize(std::size_t(w) * h * 3);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::uint32_t px;
                std::memcpy(&px, pixels + std::size_t(y) * stride + std::size_t(x) * 4, 4);
                std::uint8_t* out = &image->pixels[(std::size_t(y) * w + x) * 3];
                out[0] = std::uint8_t(px >> 16);
                out[1] = std::uint8_t(px >> 8);
                out[2] = std::uint8_t(px);
            }
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return ok;
}

void ImportReference(const std::string& root, int maxWidth,
                     const std::vector<std::string>& reservedNames, ReferenceImport* out,
                     int workers) {
    Importer(root, maxWidth, reservedNames, out).Run(std::max(1, workers));
}

std::vector<ContainerInput> ReferenceEntries(const ReferenceImport& reference) {
    std::vector<ContainerInput> entries;
    if (!reference.found) return entries;
    const std::string index = ReferenceIndexText(reference.items);
    entries.push_back(
        {REFERENCE_ENTRY_NAME, std::vector<std::uint8_t>(index.begin(), index.end())});
    for (const ContainerInput& picture : reference.pictures) entries.push_back(picture);
    return entries;
}

std::string ReferenceSummary(const ReferenceImport& reference) {
    const ReferenceImportStats& s = reference.stats;
    std::string line =
        "reference: " + std::to_string(s.signs) + " signs, " + std::to_string(s.markings) +
        " markings, " + std::to_string(s.fines) + " fines; " + std::to_string(s.pictures) +
        " pictures (" + std::to_string(s.rasterised) + " rasterised from SVG), " +
        std::to_string(s.refused) + " refused, " + std::to_string(s.missing) + " missing";
    if (s.skipped) line += ", " + std::to_string(s.skipped) + " entries left out";
    return line;
}

bool ReferenceArchivePath(const std::vector<std::string>& parts, std::size_t* rootParts,
                          std::string* relative) {
    const std::size_t n = parts.size();
    auto tail = [&](std::size_t k) {
        *rootParts = n - k;
        relative->clear();
        for (std::size_t i = n - k; i < n; ++i) *relative += (i > n - k ? "/" : "") + parts[i];
        return true;
    };
    if (n >= 2 && ((parts[n - 2] == "signs" && parts[n - 1] == "signs.json") ||
                   (parts[n - 2] == "markup" && parts[n - 1] == "markup.json") ||
                   (parts[n - 2] == "penalties" && parts[n - 1] == "penalties.json")))
        return tail(2);
    if (n >= 3 && parts[n - 3] == "images" && (parts[n - 2] == "signs" || parts[n - 2] == "markup"))
        return tail(3);
    return false;
}
