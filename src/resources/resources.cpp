#include "resources/resources.h"

#include <cstring>
#include <memory>
#include <string>
#include <utility>

extern const EmbeddedFile kEmbeddedFiles[];

const EmbeddedFile* FindEmbeddedFile(const char* name) {
    for (const EmbeddedFile* f = kEmbeddedFiles; f->name != nullptr; ++f) {
        if (std::strcmp(f->name, name) == 0) return f;
    }
    return nullptr;
}

namespace {

// Embedded bytes of a picture file of src/resources/bitmaps (the build
// fails when one is missing).
struct ImageBytes {
    const unsigned char* data;
    std::size_t size;
};

ImageBytes Embedded(const char* name) {
    const EmbeddedFile* f = FindEmbeddedFile(name);
    if (f == nullptr) return {nullptr, 0};
    return {f->data, f->size};
}

struct Built {
    hh::ResourceTable table;
};

std::unique_ptr<Built> Build() {
    auto built = std::make_unique<Built>();
    hh::ResourceTable& t = built->table;

    t.strings = {
        {IDS_TITLE, u"Вирескален"},
        {IDS_CLASS, u"Вирескален"},
        {IDS_HELP_BUTTON, u"Помощь"},
        {IDS_FILE_BUTTON, u"Файл"},
        {IDS_PRACTICE_BUTTON, u"Практика"},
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
        {u"Сбросить статистику", IDM_RESET_STATISTICS, MF_STRING, {}},
        {u"Загрузить официальные билеты…", IDM_LOAD_OFFICIAL, MF_STRING, {}},
        {nullptr, 0, MF_SEPARATOR, {}},
        {u"Выход", IDM_EXIT, MF_STRING, {}},
    };
    // The modes beside the classic ones, on a popup of their own.
    hh::MenuItemTemplate practice{u"Практика", 0, MF_POPUP, {}};
    practice.items = {
        {u"Экзамен ГИБДД", IDM_OFFICIAL_EXAM, MF_STRING, {}},
        {u"Работа над ошибками", IDM_REVIEW, MF_STRING, {}},
        {u"Марафон", IDM_MARATHON, MF_STRING, {}},
        {u"Темы", IDM_TOPICS, MF_STRING, {}},
        {u"Повторение", IDM_SPACED_REVIEW, MF_STRING, {}},
        {u"Сложные вопросы", IDM_HARDEST, MF_STRING, {}},
        {u"Слабые места", IDM_WEAK_POINTS, MF_STRING, {}},
        {u"Избранное", IDM_FAVOURITES, MF_STRING, {}},
        {u"Прогресс", IDM_PROGRESS, MF_STRING, {}},
        {nullptr, 0, MF_SEPARATOR, {}},
        {u"Отметить вопрос (F)", IDM_MARK_FAVOURITE, MF_STRING, {}},
    };
    hh::MenuItemTemplate help{u"Помощь", 0, MF_POPUP, {}};
    help.items = {
        {u"Справка", IDM_HELP, MF_STRING, {}},
        {nullptr, 0, MF_SEPARATOR, {}},
        {u"Справочник: знаки", IDM_REF_SIGNS, MF_STRING, {}},
        {u"Справочник: разметка", IDM_REF_MARKINGS, MF_STRING, {}},
        {u"Справочник: штрафы", IDM_REF_FINES, MF_STRING, {}},
        {u"Справка к вопросу", IDM_QUESTION_REFERENCE, MF_STRING, {}},
        {nullptr, 0, MF_SEPARATOR, {}},
        {u"Наши программы", IDM_OTHER_PROGRAMS, MF_STRING, {}},
        {u"Наш сайт", IDM_SITE, MF_STRING, {}},
        {u"Debug", IDM_DEBUG, MF_STRING, {}},
        {nullptr, 0, MF_SEPARATOR, {}},
        {u"Проверить обновления", IDM_CHECK_UPDATE, MF_STRING, {}},
        {u"О программе", IDM_ABOUT, MF_STRING, {}},
    };
    t.menus = {{IDR_MENU, {file, help, practice}}};
    t.menuBars = {{IDR_MENU,
                   IDR_MENU,
                   {{IDM_FILE_BUTTON, IDS_FILE_BUTTON, 0},
                    {IDM_HELP_BUTTON, IDS_HELP_BUTTON, 1},
                    {IDM_PRACTICE_BUTTON, IDS_PRACTICE_BUTTON, 2}}}};

    constexpr hh::BYTE kCtrlKey = hh::FVIRTKEY | hh::FCONTROL | hh::FNOINVERT;
    t.accelerators = {{IDR_ACCELERATORS,
                       {{kCtrlKey, 'A', static_cast<hh::WORD>(IDM_ABOUT)},
                        {kCtrlKey, 'Q', static_cast<hh::WORD>(IDM_QUIT_KEY)},
                        {kCtrlKey, 'R', static_cast<hh::WORD>(IDM_QUESTION_REFERENCE)}}}};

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
                      {K::Static, u"Тренажер по билетам ПДД", 0, 14, 48, 133, 8, IDC_ABOUT_LINE},
                      {K::Picture, nullptr, 0, 15, 16, 20, 20, 0xFFFF},
                  }}};

    // Each bitmap is its BMP file, then the same drawing at four and at eight
    // times the size (PNG files, NAME_4x.png and NAME_8x.png), which windows
    // drawn at a higher resolution show.
    struct BitmapFiles {
        hh::UINT id;
        const char* name;
    };
    static const BitmapFiles kBitmaps[] = {
        {IDB_BADGE_FIRST + 0, "badge_1"}, {IDB_BADGE_FIRST + 1, "badge_2"},
        {IDB_BADGE_FIRST + 2, "badge_3"}, {IDB_BADGE_FIRST + 3, "badge_4"},
        {IDB_BADGE_FIRST + 4, "badge_5"}, {IDB_BADGE_FIRST + 5, "badge_6"},
        {IDB_EMBLEM, "emblem"},           {IDB_MOBILE, "mobile"},
        {IDB_SCROLL_ARROW, "scroll_arrow"},
    };
    for (const BitmapFiles& f : kBitmaps) {
        hh::ImageResource bitmap{f.id, {}, {}};
        for (const char* suffix : {".bmp", "_4x.png", "_8x.png"}) {
            const ImageBytes b = Embedded((std::string(f.name) + suffix).c_str());
            bitmap.data.push_back(b.data);
            bitmap.sizes.push_back(b.size);
        }
        t.bitmaps.push_back(std::move(bitmap));
    }

    // Five images: 32 × 32 and 16 × 16 in 16 colours, then 48 × 48, 32 × 32
    // and 16 × 16 in 256 colours (of one size the later has more colours).
    hh::ImageResource icon{IDI_PROGRAM, {}, {}};
    const ImageBytes icons[5] = {Embedded("icon_32_16c.bmp"), Embedded("icon_16_16c.bmp"),
                                 Embedded("icon_48.bmp"), Embedded("icon_32.bmp"),
                                 Embedded("icon_16.bmp")};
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
