// The reference's modes and "Справка к вопросу". The index is read once per
// bank from the container's "reference.txt"; pictures are taken from their
// entries into the temporary file "ref.jpg" as the page is built.
#include "exercise/reference.h"

#include <cstdio>

#include "core/paths.h"
#include "data/container.h"
#include "data/question_bank.h"
#include "data/reference_citations.h"
#include "exercise/app_core.h"
#include "exercise/engine.h"
#include "exercise/official_exam.h"
#include "pages/reference_pages.h"
#include "platform/sys/text.h"
#include "platform/system.h"
#include "platform/window.h"
#include "ui/full_screen.h"
#include "ui/panel.h"
#include "ui/thumbnail.h"

namespace {

constexpr std::int32_t kThumbWidth = 48;
constexpr std::int32_t kThumbHeight = 32;
// A list button's text past the number: the title, or the description's
// first words for a marking.
constexpr std::size_t kListTextUnits = 70;

const hh::WCHAR* const kBack = u"\u2039 Назад";
const hh::WCHAR* const kBackToQuestion = u"\u2039 К вопросу";
const hh::WCHAR* const kBackToResult = u"\u2039 К результату экзамена";

ReferenceBrowser& Browser(AppCore& app) { return app.run.reference; }

std::string ReadEntryText(QuestionBank& bank, const char16_t* name, std::size_t bound) {
    if (!bank.container) return {};
    ContainerEntry* entry = FindEntry(*bank.container, name);
    if (entry == nullptr || entry->size <= 0 || static_cast<std::size_t>(entry->size) > bound)
        return {};
    const std::u16string path = TempFilePath(u"reference.tmp");
    if (path.empty()) return {};
    ExtractEntry(*entry, path.c_str());
    std::string text;
    if (std::FILE* in = hh::OpenFileW(path.c_str(), "rb")) {
        char chunk[8192];
        std::size_t got = 0;
        while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0 && text.size() <= bound)
            text.append(chunk, got);
        std::fclose(in);
    }
    hh::DeleteFileW(path.c_str());
    return text;
}

const std::vector<ReferenceItem>& Items(AppCore& app) {
    ReferenceBrowser& b = Browser(app);
    if (!b.index) {
        b.index.emplace();
        if (app.bank) {
            const std::string text =
                ReadEntryText(*app.bank, u"reference.txt", MAX_REFERENCE_INDEX_BYTES);
            if (!ParseReferenceIndex(text, &*b.index)) b.index->items.clear();
        }
    }
    return b.index->items;
}

std::u16string Wide(const std::string& utf8) { return hh::sys::WideOfUtf8(utf8); }

// The picture's entry written to "ref.jpg"; its path, or empty.
std::u16string PictureFile(AppCore& app, const std::string& entryName) {
    if (entryName.empty() || !app.bank || !app.bank->container) return {};
    ContainerEntry* entry = FindEntry(*app.bank->container, Wide(entryName).c_str());
    if (entry == nullptr) return {};
    const std::u16string path = TempFilePath(u"ref.jpg");
    if (path.empty()) return {};
    if (ExtractEntryTo(*entry, path.c_str()).written != entry->size) return {};
    return path;
}

hh::HBITMAP Thumbnail(AppCore& app, std::size_t i) {
    ReferenceBrowser& b = Browser(app);
    if (auto it = b.thumbnails.find(i); it != b.thumbnails.end()) return it->second.get();
    hh::HBITMAP made = nullptr;
    const std::u16string path = PictureFile(app, Items(app)[i].picture);
    if (!path.empty()) {
        GdiOwner<hh::Bitmap> full(hh::SHLoadImageFile(path.c_str()));
        made = MakeThumbnail(full.get(), kThumbWidth, kThumbHeight);
    }
    b.thumbnails[i].reset(made);
    return made;
}

const hh::WCHAR* KindTitle(ReferenceKind kind) {
    switch (kind) {
        case ReferenceKind::Sign:
            return u"Знаки";
        case ReferenceKind::Marking:
            return u"Разметка";
        case ReferenceKind::Fine:
            return u"Штрафы";
    }
    return u"";
}

// "Знак 3.24", "Разметка 1.1", "ст. 12.9 ч. 2 КоАП", "ст. 264.1 УК РФ".
std::u16string Heading(const ReferenceItem& item) {
    switch (item.kind) {
        case ReferenceKind::Sign:
            return (item.number.rfind("8.", 0) == 0 ? u"Табличка " : u"Знак ") + Wide(item.number);
        case ReferenceKind::Marking:
            return u"Разметка " + Wide(item.number);
        case ReferenceKind::Fine:
            return u"ст. " + Wide(item.number) +
                   (item.number.find("УК") == std::string::npos ? u" КоАП" : u"");
    }
    return {};
}

std::u16string Shortened(std::u16string text) {
    const std::size_t line = text.find(u'\n');
    if (line != std::u16string::npos) text.resize(line);
    if (text.size() > kListTextUnits) {
        std::size_t cut = text.rfind(u' ', kListTextUnits);
        text.resize(cut == std::u16string::npos || cut < kListTextUnits / 2 ? kListTextUnits : cut);
        text += u"\u2026";
    }
    return text;
}

// A list button of an entry: its heading and, below, its title (or the
// start of its description).
ReferenceRow EntryRow(AppCore& app, std::size_t i) {
    const ReferenceItem& item = Items(app)[i];
    const std::u16string below = Wide(item.title.empty() ? item.text : item.title);
    const std::u16string heading =
        item.kind == ReferenceKind::Fine ? Heading(item) : Wide(item.number);
    ReferenceRow row;
    row.text = below.empty() ? heading : heading + u"\n" + Shortened(below);
    row.picture = item.picture.empty() ? nullptr : Thumbnail(app, i);
    return row;
}

std::vector<std::string> Groups(AppCore& app, ReferenceKind kind) {
    std::vector<std::string> groups;
    for (const ReferenceItem& item : Items(app))
        if (item.kind == kind && (groups.empty() || groups.back() != item.group)) {
            bool seen = false;
            for (const std::string& g : groups) seen = seen || g == item.group;
            if (!seen) groups.push_back(item.group);
        }
    return groups;
}

// A run whose question "Справка к вопросу" cites.
bool CitingRun(const AppCore& app) {
    return HasFlag(app.run.mode, MODE_CITES_QUESTION) && app.currentQuestion != nullptr;
}

void Shown(AppCore& app) {
    Browser(app).generation = app.page.panel->Generation();
    InvalidateMainWindow(app);
}

void ShowGroups(AppCore& app) {
    ReferenceBrowser& b = Browser(app);
    b.level = ReferenceBrowser::Level::Groups;
    b.rows.clear();
    ReferenceListView view;
    view.title = KindTitle(b.kind);
    view.emptyText = Items(app).empty() ? u"В этом наборе вопросов нет справочника."
                                        : u"В справочнике этого набора нет этого раздела.";
    const std::vector<std::string> groups = Groups(app, b.kind);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        std::size_t count = 0;
        for (const ReferenceItem& item : Items(app))
            count += item.kind == b.kind && item.group == groups[g];
        view.rows.push_back({Wide(groups[g]) + u"\nВсего: " + DecimalText(count), nullptr,
                             static_cast<std::int32_t>(g), false});
    }
    ShowReferenceList(app.page, view);
    Shown(app);
}

void ShowItems(AppCore& app, std::int32_t scroll) {
    ReferenceBrowser& b = Browser(app);
    b.level = ReferenceBrowser::Level::Items;
    b.rows.clear();
    ReferenceListView view;
    view.title = Wide(b.group);
    view.backText = kBack;
    const std::vector<ReferenceItem>& items = Items(app);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].kind != b.kind || items[i].group != b.group) continue;
        ReferenceRow row = EntryRow(app, i);
        row.param = static_cast<std::int32_t>(b.rows.size());
        b.rows.push_back(i);
        view.rows.push_back(std::move(row));
    }
    ShowReferenceList(app.page, view);
    app.page.panel->y = scroll;  // back where the list was left
    Shown(app);
}

void ShowCited(AppCore& app, std::int32_t scroll) {
    ReferenceBrowser& b = Browser(app);
    b.level = ReferenceBrowser::Level::Cited;
    b.rows.clear();
    ReferenceListView view;
    view.title = u"Справка к вопросу";
    view.backText = CitingRun(app) ? kBackToQuestion : kBackToResult;
    view.emptyText = Items(app).empty()
                         ? u"В этом наборе вопросов нет справочника."
                         : u"Вопрос не ссылается ни на знаки, ни на разметку, ни на статьи КоАП.";
    const bool headings = b.cited.size() > 1 || !CitingRun(app);
    for (const auto& [heading, entries] : b.cited) {
        if (entries.empty()) continue;
        if (headings) view.rows.push_back({heading, nullptr, 0, true});
        for (std::size_t i : entries) {
            ReferenceRow row = EntryRow(app, i);
            const ReferenceItem& item = Items(app)[i];
            if (item.kind != ReferenceKind::Fine) {
                const std::size_t line = row.text.find(u'\n');
                row.text =
                    Heading(item) + (line == std::u16string::npos ? u"" : row.text.substr(line));
            }
            row.param = static_cast<std::int32_t>(b.rows.size());
            b.rows.push_back(i);
            view.rows.push_back(std::move(row));
        }
    }
    ShowReferenceList(app.page, view);
    app.page.panel->y = scroll;  // back where the list was left
    Shown(app);
}

void ShowEntry(AppCore& app, std::size_t i) {
    ReferenceBrowser& b = Browser(app);
    b.level = ReferenceBrowser::Level::Entry;
    b.item = i;
    const ReferenceItem& item = Items(app)[i];
    ReferenceEntryView view;
    view.backText = kBack;
    const std::u16string picture = PictureFile(app, item.picture);
    view.picturePath = picture.empty() ? nullptr : picture.c_str();
    view.heading = Heading(item);
    view.title = Wide(item.title);
    view.centredTitle = item.kind != ReferenceKind::Fine;
    view.text =
        item.kind == ReferenceKind::Fine ? u"Наказание: " + Wide(item.text) : Wide(item.text);
    ShowReferenceEntry(app.page, view);  // the picture is read here
    if (!picture.empty()) hh::DeleteFileW(picture.c_str());
    Shown(app);
}

void Open(AppCore& app, ReferenceKind kind) {
    ReferenceBrowser& b = Browser(app);
    b.fromQuestion = false;
    b.kind = kind;
    ShowGroups(app);
}

bool OnScreen(const AppCore& app) {
    return app.page.panel != nullptr && app.run.reference.generation != 0 &&
           app.run.reference.generation == app.page.panel->Generation();
}

// Whether the result page of the examination under today's rule is on screen.
bool ResultOnScreen(const AppCore& app) {
    return app.run.mode == MODE_IDLE && app.page.panel != nullptr &&
           app.run.exam.resultGeneration != 0 &&
           app.run.exam.resultGeneration == app.page.panel->Generation();
}

std::u16string QuestionName(const Question& q) {
    return u"Вопрос " + DecimalText(static_cast<std::size_t>(q.ticket)) + u"-" +
           DecimalText(static_cast<std::size_t>(q.number));
}

std::vector<std::size_t> CitedBy(AppCore& app, const Question& q) {
    std::u16string text = q.text ? q.text.get() : u"";
    text += u"\n";
    if (q.hint) text += q.hint.get();
    return CitedItems(Items(app), FindCitations(text));
}

}  // namespace

void OpenSigns(AppCore& app) { Open(app, ReferenceKind::Sign); }
void OpenMarkings(AppCore& app) { Open(app, ReferenceKind::Marking); }
void OpenFines(AppCore& app) { Open(app, ReferenceKind::Fine); }

void OpenQuestionReference(AppCore& app) {
    ReferenceBrowser& b = Browser(app);
    // Again from a page it opened: its list of the same question.
    if (OnScreen(app) && b.fromQuestion) {
        ShowCited(app, 0);
        return;
    }
    const bool run = CitingRun(app);
    if (!run && !ResultOnScreen(app)) {
        ShowModalBox(MainWindowOf(app),
                     u"Справка к вопросу открывается на вопросе в режимах практики и на странице "
                     u"результата экзамена ГИБДД.",
                     u"Вирескален", hh::MB_OK | hh::MB_ICONINFORMATION);
        return;
    }
    b.cited.clear();
    if (run) {
        b.cited.push_back({QuestionName(*app.currentQuestion), CitedBy(app, *app.currentQuestion)});
    } else {
        for (const OfficialMistake& m : app.run.exam.outcome.mistakes)
            if (m.question != nullptr)
                b.cited.push_back({QuestionName(*m.question), CitedBy(app, *m.question)});
    }
    b.fromQuestion = true;
    ShowCited(app, 0);
}

bool OnReferenceMessage(AppCore& app, hh::UINT message, hh::WPARAM wParam) {
    ReferenceBrowser& b = Browser(app);
    if (!OnScreen(app)) return message == MSG_REFERENCE_OPEN || message == MSG_REFERENCE_BACK;
    if (message == MSG_REFERENCE_BACK) {
        ReferenceBack(app);
        return true;
    }
    if (message != MSG_REFERENCE_OPEN) return false;
    if (b.level == ReferenceBrowser::Level::Groups) {
        const std::vector<std::string> groups = Groups(app, b.kind);
        if (wParam < groups.size()) {
            b.group = groups[wParam];
            ShowItems(app, 0);
        }
    } else if (b.level == ReferenceBrowser::Level::Items ||
               b.level == ReferenceBrowser::Level::Cited) {
        if (wParam < b.rows.size()) {
            b.listScroll = app.page.panel->Y();
            if (b.level == ReferenceBrowser::Level::Items) b.kind = Items(app)[b.rows[wParam]].kind;
            ShowEntry(app, b.rows[wParam]);
        }
    }
    return true;
}

bool ReferenceBack(AppCore& app) {
    if (!OnScreen(app)) return false;
    ReferenceBrowser& b = Browser(app);
    switch (b.level) {
        case ReferenceBrowser::Level::Groups:
            return false;
        case ReferenceBrowser::Level::Items:
            ShowGroups(app);
            return true;
        case ReferenceBrowser::Level::Entry:
            if (b.fromQuestion) ShowCited(app, b.listScroll);
            else ShowItems(app, b.listScroll);
            return true;
        case ReferenceBrowser::Level::Cited:
            b.generation = 0;
            if (CitingRun(app)) {
                ShowRunQuestionAsItWas(app, *app.currentQuestion);
                InvalidateMainWindow(app);
            } else {
                ShowOfficialResultAgain(app);
            }
            return true;
    }
    return false;
}

bool ReferenceCoversRun(const AppCore& app) {
    return OnScreen(app) && app.run.reference.fromQuestion;
}
