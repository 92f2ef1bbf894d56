// The weak rule points: the points of the Rules, the signs and the
// markings that the hints cite, by the learner's mistakes on the questions
// that cite them; questions whose hints cite nothing, by topic. A tap on a
// group runs its questions.
#include <algorithm>
#include <map>

#include "data/question_bank.h"
#include "exercise/app_core.h"
#include "exercise/engine.h"
#include "exercise/entries.h"
#include "exercise/list_run.h"
#include "exercise/study_modes.h"
#include "exercise/topics.h"
#include "pages/pages.h"

namespace {

bool IsLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'А' && c <= u'я') ||
           c == u'ё' || c == u'Ё';
}
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

char16_t Lower(char16_t c) {
    if (c >= u'А' && c <= u'Я') return static_cast<char16_t>(c + 0x20);
    if (c == u'Ё') return u'ё';
    return c;
}

// Whether text at i starts with word (lower case), any case of its letters.
bool StartsWith(const std::u16string& text, std::size_t i, std::u16string_view word) {
    if (text.size() - i < word.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k)
        if (Lower(text[i + k]) != word[k]) return false;
    return true;
}

// A number "N.N" (more parts allowed, "5.19.1") at i; its end, or i for none.
std::size_t NumberEnd(const std::u16string& text, std::size_t i) {
    std::size_t at = i, parts = 0;
    while (at < text.size() && IsDigit(text[at])) {
        const std::size_t start = at;
        while (at < text.size() && IsDigit(text[at]) && at - start < 3) ++at;
        if (at < text.size() && IsDigit(text[at])) return i;  // four digits: not a point
        ++parts;
        if (at + 1 < text.size() && text[at] == u'.' && IsDigit(text[at + 1])) ++at;
        else break;
    }
    return parts >= 2 ? at : i;
}

std::size_t SkipBlanks(const std::u16string& text, std::size_t i) {
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\u00A0' || text[i] == u'№')) ++i;
    return i;
}

}  // namespace

std::vector<std::u16string> CitedPoints(const hh::WCHAR* hint) {
    std::vector<std::u16string> out;
    if (hint == nullptr) return out;
    const std::u16string text = hint;
    static const struct {
        std::u16string_view word;  // lower case
        bool wholeWord;  // the word ends here ("п."), or any ending follows ("пункта")
        const char16_t* name;
    } kinds[] = {
        {u"пп.", true, u"Пункт "},  {u"п.", true, u"Пункт "},          {u"пункт", false, u"Пункт "},
        {u"знак", false, u"Знак "}, {u"разметк", false, u"Разметка "},
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i > 0 && IsLetter(text[i - 1])) continue;
        for (const auto& kind : kinds) {
            if (!StartsWith(text, i, kind.word)) continue;
            std::size_t at = i + kind.word.size();
            if (!kind.wholeWord)
                while (at < text.size() && IsLetter(text[at])) ++at;
            // One number or a list: "п. 8.1", "пп. 8.1, 8.2 и 8.3".
            for (;;) {
                at = SkipBlanks(text, at);
                const std::size_t end = NumberEnd(text, at);
                if (end == at) break;
                const std::u16string name = kind.name + text.substr(at, end - at);
                if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(name);
                at = end;
                std::size_t next = SkipBlanks(text, at);
                if (next < text.size() && text[next] == u',') next = SkipBlanks(text, next + 1);
                else if (StartsWith(text, next, u"и ")) next = SkipBlanks(text, next + 2);
                if (next == at || NumberEnd(text, next) == next) break;
                at = next;
            }
            i = at > i ? at - 1 : i;
            break;
        }
    }
    return out;
}

WeakPoints FindWeakPoints(AppCore& app) {
    WeakPoints weak;
    std::map<std::u16string, std::size_t> index;
    std::vector<bool> cites(800, false);
    const auto count = [&app](WeakGroup& group, int entry) {
        const QuestionStat& s = app.settings.questionStats[entry];
        const std::size_t asked = s.askedCount > 0 ? static_cast<std::size_t>(s.askedCount) : 0;
        const std::size_t right =
            std::min(asked, s.correctCount > 0 ? static_cast<std::size_t>(s.correctCount) : 0);
        group.entries.push_back(entry);
        group.answers += asked;
        group.mistakes += asked - right;
    };
    for (int entry : FilledEntries(*app.bank)) {
        const Question& q = EntryQuestion(*app.bank, entry);
        const std::vector<std::u16string> points = CitedPoints(q.hint ? q.hint.get() : nullptr);
        cites[static_cast<std::size_t>(entry)] = !points.empty();
        for (const std::u16string& name : points) {
            auto [at, added] = index.try_emplace(name, weak.points.size());
            if (added) weak.points.push_back({name, {}, 0, 0});
            count(weak.points[at->second], entry);
        }
    }
    // The uncited questions by topic; those of no topic together.
    std::vector<bool> placed(800, false);
    for (const Topic& topic : BankTopics(app)) {
        WeakGroup group{topic.name, {}, 0, 0};
        for (int entry : topic.entries)
            if (!cites[static_cast<std::size_t>(entry)]) {
                count(group, entry);
                placed[static_cast<std::size_t>(entry)] = true;
            }
        if (group.mistakes > 0) weak.uncited.push_back(std::move(group));
    }
    WeakGroup rest{u"Прочие вопросы", {}, 0, 0};
    for (int entry : FilledEntries(*app.bank))
        if (!cites[static_cast<std::size_t>(entry)] && !placed[static_cast<std::size_t>(entry)])
            count(rest, entry);
    if (rest.mistakes > 0) weak.uncited.push_back(std::move(rest));

    const auto byMistakes = [](const WeakGroup& a, const WeakGroup& b) {
        return a.mistakes > b.mistakes;
    };
    std::erase_if(weak.points, [](const WeakGroup& g) { return g.mistakes == 0; });
    std::stable_sort(weak.points.begin(), weak.points.end(), byMistakes);
    std::stable_sort(weak.uncited.begin(), weak.uncited.end(), byMistakes);
    return weak;
}

namespace {

void ShowWeakPoints(AppCore& app) {
    app.run.weak = FindWeakPoints(app);
    const auto summaries = [](const std::vector<WeakGroup>& groups) {
        std::vector<WeakSummary> out;
        for (const WeakGroup& g : groups) out.push_back({g.name, g.mistakes, g.answers});
        return out;
    };
    ShowWeakPointsPage(app.page, summaries(app.run.weak.points), summaries(app.run.weak.uncited));
}

}  // namespace

void OpenWeakPoints(AppCore& app) {
    ShowWeakPoints(app);
    InvalidateMainWindow(app);
}

bool OnWeakPointsPageMessage(AppCore& app, hh::UINT message, hh::WPARAM wParam) {
    if (message != MSG_WEAK_POINT_CHOSEN) return false;
    // Buttons count the rule points first, then the topics.
    const WeakPoints& weak = app.run.weak;
    std::size_t n = static_cast<std::size_t>(wParam);
    if (n < 1 || n > weak.points.size() + weak.uncited.size()) return true;
    const WeakGroup& group =
        n <= weak.points.size() ? weak.points[n - 1] : weak.uncited[n - 1 - weak.points.size()];
    app.run.mode = MODE_WEAK_POINT_RUN;
    app.bank->mistakeCount = 0;
    BeginListRun(app, group.entries, 0);
    return true;
}

void EndWeakPointRun(AppCore& app) {
    app.run.mode = MODE_WEAK_POINTS;
    ShowWeakPoints(app);
}
