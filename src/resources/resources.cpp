#include "resources/resources.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

extern const EmbeddedFile kEmbeddedFiles[];

const EmbeddedFile* FindEmbeddedFile(const char* name) {
    for (const EmbeddedFile* f = kEmbeddedFiles; f->name != nullptr; ++f) {
        if (std::strcmp(f->name, name) == 0) return f;
    }
    return nullptr;
}

std::vector<unsigned char> MakeBmp(int width, int height, const std::uint32_t* pixels) {
    const int rowBytes = (width * 3 + 3) & ~3;
    const std::uint32_t imageSize = static_cast<std::uint32_t>(rowBytes) * height;
    const std::uint32_t fileSize = 54 + imageSize;
    std::vector<unsigned char> out(fileSize, 0);
    auto put16 = [&](std::size_t at, std::uint32_t v) {
        out[at] = v & 0xFF;
        out[at + 1] = (v >> 8) & 0xFF;
    };
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, fileSize);
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(width));
    put32(22, static_cast<std::uint32_t>(height));
    put16(26, 1);
    put16(28, 24);
    put32(34, imageSize);
    for (int y = 0; y < height; ++y) {
        unsigned char* row = out.data() + 54 + static_cast<std::size_t>(height - 1 - y) * rowBytes;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
            row[x * 3] = p & 0xFF;
            row[x * 3 + 1] = (p >> 8) & 0xFF;
            row[x * 3 + 2] = (p >> 16) & 0xFF;
        }
    }
    return out;
}

namespace {

constexpr std::uint32_t kMagenta = 0xFF00FF;  // the key colour of the drawn-over bitmaps
constexpr std::uint32_t kWhite = 0xFFFFFF;

// Digits 1 to 6 in a 3 × 5 grid, one row a string.
constexpr const char* kDigitGlyphs[6][5] = {
    {".#.", "##.", ".#.", ".#.", "###"}, {"##.", "..#", ".#.", "#..", "###"},
    {"##.", "..#", ".#.", "..#", "##."}, {"#.#", "#.#", "###", "..#", "..#"},
    {"###", "#..", "##.", "..#", "##."}, {".##", "#..", "###", "#.#", "###"},
};

using PixelFn = std::function<std::uint32_t(int x, int y)>;

std::vector<unsigned char> Draw(int width, int height, const PixelFn& fn) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels[static_cast<std::size_t>(y) * width + x] = fn(x, y);
    return MakeBmp(width, height, pixels.data());
}

double Distance(double x, double y, double cx, double cy) { return std::hypot(x - cx, y - cy); }

// Stand-ins drawn in code for pictures whose files were missing at build time.
std::vector<unsigned char> PlaceholderBadge(int digit) {
    return Draw(36, 36, [digit](int x, int y) -> std::uint32_t {
        const double d = Distance(x + 0.5, y + 0.5, 18, 18);
        if (d > 16.5) return kMagenta;
        if (d > 15) return 0x1F4E9A;
        const int gx = (x - 12) / 4, gy = (y - 8) / 4;
        if (x >= 12 && y >= 8 && gx < 3 && gy < 5 && kDigitGlyphs[digit - 1][gy][gx] == '#')
            return kWhite;
        return 0x3A7BD5;
    });
}

std::vector<unsigned char> PlaceholderEmblem() {
    return Draw(120, 120, [](int x, int y) -> std::uint32_t {
        const double d = Distance(x + 0.5, y + 0.5, 60, 60);
        if (d > 58) return kWhite;
        if (d > 48) return 0xD22630;
        if (std::abs(x - 60) < 6 && y > 30 && y < 90) return 0x1F4E9A;
        return kWhite;
    });
}

std::vector<unsigned char> PlaceholderMobile() {
    return Draw(120, 157, [](int x, int y) -> std::uint32_t {
        if (x < 30 || x >= 90 || y < 10 || y >= 147) return kWhite;
        if (x >= 36 && x < 84 && y >= 26 && y < 100) return 0xA8D8F0;
        if (y >= 110 && y < 140 && x >= 40 && x < 80 && ((x - 40) % 14 < 10) && ((y - 110) % 10 < 7))
            return 0x808080;
        return 0x303030;
    });
}

std::vector<unsigned char> PlaceholderScrollArrow() {
    return Draw(23, 14, [](int x, int y) -> std::uint32_t {
        // Downward triangle: at row y the half width is (13 - y) * 11 / 13.
        const double half = (13.0 - y) * 11.0 / 13.0;
        const double dx = std::abs(x - 11.0);
        if (dx > half + 0.5) return kMagenta;
        if (dx > half - 1.5 || y == 0) return kWhite;
        return 0x20A020;
    });
}

std::vector<unsigned char> PlaceholderIcon(int size) {
    return Draw(size, size, [size](int x, int y) -> std::uint32_t {
        const double c = size / 2.0;
        const double d = Distance(x + 0.5, y + 0.5, c, c);
        if (d > c - 0.5) return kWhite;
        if (d > c * 0.8) return 0xD22630;
        return 0x3A7BD5;
    });
}

// Embedded bytes of a file, or a placeholder kept alive in store.
struct ImageBytes {
    const unsigned char* data;
    std::size_t size;
};

template <typename Make>
ImageBytes FileOr(const char* name, Make make, std::vector<std::vector<unsigned char>>& store) {
    const EmbeddedFile* f = FindEmbeddedFile(name);
    if (f != nullptr && f->data != nullptr && f->size > 0) return {f->data, f->size};
    store.push_back(make());
    return {store.back().data(), store.back().size()};
}

struct Built {
    // The table points into these; a placeholder's bytes stay in place when
    // the list grows, as a moved vector keeps its buffer.
    std::vector<std::vector<unsigned char>> placeholders;
    hh::ResourceTable table;
};

std::unique_ptr<Built> Build() {
    auto built = std::make_unique<Built>();
    hh::ResourceTable& t = built->table;
    auto& store = built->placeholders;

    t.strings = {
        {IDS_TITLE, u"Вирескален"},
        {IDS_CLASS, u"Вирескален"},
        {IDS_HELP_BUTTON, u"Помощь"},
        {IDS_FILE_BUTTON, u"Файл"},
    };

    using hh::MF_POPUP;
    using hh::MF_SEPARATOR;
    using hh::MF_STRING;
    hh::MenuItemTemplate file{u"Файл", 0, MF_POPUP, {}};
    file.items = {
        {u"Тренировка", IDM_TRAINING, MF_STRING, {}},
        {u"Обучение", IDM_LEARNING, MF_STRING, {}},
        {u"Экзамен", IDM_EXAM, MF_STRING, {}},
        {nullptr, 0, MF_SEPARATOR, {}},
        {u"Статистика", IDM_STATISTICS, MF_STRING, {}},
        {nullptr, 0, MF_SEPARATOR, {}},
        {u"Экзамен ГИБДД", IDM_OFFICIAL_EXAM, MF_STRING, {}},
        {u"Работа над ошибками", IDM_REVIEW, MF_STRING, {}},
        {u"Марафон", IDM_MARATHON, MF_STRING, {}},
        {u"Темы", IDM_TOPICS, MF_STRING, {}},
        {nullptr, 0, MF_SEPARATOR, {}},
        {u"Выход", IDM_EXIT, MF_STRING, {}},
    };
    hh::MenuItemTemplate help{u"Помощь", 0, MF_POPUP, {}};
    help.items = {
        {u"Справка", IDM_HELP, MF_STRING, {}},
        {u"Наши программы", IDM_OTHER_PROGRAMS, MF_STRING, {}},
        {u"Наш сайт", IDM_SITE, MF_STRING, {}},
        {u"Debug", IDM_DEBUG, MF_STRING, {}},
        {nullptr, 0, MF_SEPARATOR, {}},
        {u"Проверить обновления", IDM_CHECK_UPDATE, MF_STRING, {}},
        {u"О программе", IDM_ABOUT, MF_STRING, {}},
    };
    t.menus = {{IDR_MENU, {file, help}}};
    t.menuBars = {{IDR_MENU, IDR_MENU,
                   {{IDM_FILE_BUTTON, IDS_FILE_BUTTON, 0}, {IDM_HELP_BUTTON, IDS_HELP_BUTTON, 1}}}};

    constexpr hh::BYTE kCtrlKey = hh::FVIRTKEY | hh::FCONTROL | hh::FNOINVERT;
    t.accelerators = {{IDR_ACCELERATORS,
                       {{kCtrlKey, 'A', static_cast<hh::WORD>(IDM_ABOUT)},
                        {kCtrlKey, 'Q', static_cast<hh::WORD>(IDM_QUIT_KEY)}}}};

    using K = hh::DialogControlKind;
    t.dialogs = {{IDD_ABOUT,
                  u"О программе",
                  156,
                  129,
                  hh::WS_POPUP | hh::WS_CAPTION,
                  u"MS Sans Serif",
                  8,
                  {
                      {K::Icon, nullptr, IDI_PROGRAM, 12, 12, 20, 20, IDC_ABOUT_ICON},
                      {K::Static, u"Вирескален PDA 1.0", 0, 14, 36, 124, 8, IDC_ABOUT_NAME},
                      {K::Static, u"Тренажер по билетам ПДД", 0, 14, 48, 133, 8,
                       IDC_ABOUT_LINE},
                      {K::Picture, nullptr, 0, 15, 16, 20, 20, 0xFFFF},
                  }}};

    static const char* const kBadgeNames[6] = {"badge_1.bmp", "badge_2.bmp", "badge_3.bmp",
                                               "badge_4.bmp", "badge_5.bmp", "badge_6.bmp"};
    auto addBitmap = [&t](hh::UINT id, ImageBytes b) { t.bitmaps.push_back({id, {b.data}, {b.size}}); };
    for (int i = 0; i < 6; ++i)
        addBitmap(IDB_BADGE_FIRST + i,
                  FileOr(kBadgeNames[i], [i] { return PlaceholderBadge(i + 1); }, store));
    addBitmap(IDB_EMBLEM, FileOr("emblem.bmp", PlaceholderEmblem, store));
    addBitmap(IDB_MOBILE, FileOr("mobile.bmp", PlaceholderMobile, store));
    addBitmap(IDB_SCROLL_ARROW, FileOr("scroll_arrow.bmp", PlaceholderScrollArrow, store));

    hh::ImageResource icon{IDI_PROGRAM, {}, {}};
    const ImageBytes icons[3] = {FileOr("icon_16.bmp", [] { return PlaceholderIcon(16); }, store),
                                 FileOr("icon_32.bmp", [] { return PlaceholderIcon(32); }, store),
                                 FileOr("icon_48.bmp", [] { return PlaceholderIcon(48); }, store)};
    for (const ImageBytes& b : icons) {
        icon.data.push_back(b.data);
        icon.sizes.push_back(b.size);
    }
    t.icons = {icon};

    // Declares the program aware of high-resolution screens: no scaling.
    static const hh::WORD kHiResAware = 1;
    t.data = {{hh::RT_RCDATA, 1, &kHiResAware, sizeof kHiResAware}};
    return built;
}

}  // namespace

const hh::ResourceTable& ProgramResources() {
    static const std::unique_ptr<Built> built = Build();
    return built->table;
}
