// The question set's topics: the container's entry "topics.txt" (UTF-8,
// one "ticket|question|topic" line per question and topic, written by the
// container tool's import), read once per bank. Topics are listed in
// alphabetical order (Ё beside Е), their questions in ticket order.
#include "exercise/topics.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "core/paths.h"
#include "data/container.h"
#include "data/question_bank.h"
#include "data/utf8.h"
#include "exercise/app_core.h"
#include "exercise/engine.h"
#include "exercise/entries.h"
#include "exercise/list_run.h"
#include "pages/pages.h"
#include "platform/system.h"

namespace {

constexpr std::size_t kMaxTopicsText = 4 * 1024 * 1024;
constexpr std::size_t kMaxNameUnits = 300;

int Decimal(const std::string& text) {
    if (text.empty() || text.size() > 3) return -1;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::u16string Trimmed(std::u16string text) {
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
    while (!text.empty() && blank(text.back())) text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && blank(text[start])) ++start;
    return text.substr(start);
}

// The entry's bytes, through a temporary file; empty without the entry.
std::string ReadTopicsEntry(QuestionBank& bank) {
    if (!bank.container) return {};
    ContainerEntry* entry = FindEntry(*bank.container, u"topics.txt");
    if (entry == nullptr || entry->size <= 0 ||
        static_cast<std::size_t>(entry->size) > kMaxTopicsText)
        return {};
    const std::u16string path = TempFilePath(u"topics.tmp");
    if (path.empty()) return {};
    // Through the container's open stream: a container replaced under the
    // run does not take the topics with it.
    if (!entry->stream && bank.container->mainStream) entry->stream = bank.container->mainStream.get();
    ExtractEntry(*entry, path.c_str());
    if (entry->stream == bank.container->mainStream.get()) entry->stream = nullptr;
    std::string text;
    if (std::FILE* in = hh::OpenFileW(path.c_str(), "rb")) {
        char chunk[4096];
        std::size_t got = 0;
        while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0 && text.size() <= kMaxTopicsText)
            text.append(chunk, got);
        std::fclose(in);
    }
    hh::DeleteFileW(path.c_str());
    return text;
}

// Alphabetical order of Russian names: code order, but Ё and ё right after
// Е and е instead of before А.
bool Alphabetical(const std::u16string& a, const std::u16string& b) {
    auto key = [](char16_t c) {
        if (c == u'Ё') return 2 * 0x415 + 1;
        if (c == u'ё') return 2 * 0x435 + 1;
        return 2 * static_cast<int>(c);
    };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](char16_t x, char16_t y) { return key(x) < key(y); });
}

}  // namespace

std::vector<Topic> ParseTopics(const QuestionBank& bank, const std::string& text) {
    std::vector<Topic> topics;
    std::map<std::u16string, std::size_t> index;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t bar1 = line.find('|');
        const std::size_t bar2 = bar1 == std::string::npos ? bar1 : line.find('|', bar1 + 1);
        if (bar2 == std::string::npos) continue;
        const int ticket = Decimal(line.substr(0, bar1));
        const int number = Decimal(line.substr(bar1 + 1, bar2 - bar1 - 1));
        if (ticket < 1 || ticket > TICKET_COUNT || number < 1 || number > QUESTIONS_PER_TICKET)
            continue;
        if (!Filled(bank, ticket - 1, number - 1)) continue;
        std::u16string name = Trimmed(WideOf(line.substr(bar2 + 1)));
        if (name.empty()) continue;
        if (name.size() > kMaxNameUnits) name.resize(kMaxNameUnits);
        auto [at, added] = index.try_emplace(name, topics.size());
        if (added) topics.push_back({name, {}});
        std::vector<int>& entries = topics[at->second].entries;
        const int entry = EntryIndex(ticket, number);
        if (std::find(entries.begin(), entries.end(), entry) == entries.end())
            entries.push_back(entry);
    }
    for (Topic& topic : topics) std::sort(topic.entries.begin(), topic.entries.end());
    std::stable_sort(topics.begin(), topics.end(),
                     [](const Topic& a, const Topic& b) { return Alphabetical(a.name, b.name); });
    return topics;
}

const std::vector<Topic>& BankTopics(AppCore& app) {
    if (!app.run.topics) app.run.topics = ParseTopics(*app.bank, ReadTopicsEntry(*app.bank));
    return *app.run.topics;
}

namespace {

void ShowTopics(AppCore& app) {
    const std::vector<Topic>& topics = BankTopics(app);
    std::vector<TopicSummary> summaries;
    summaries.reserve(topics.size());
    for (const Topic& topic : topics) {
        TopicSummary summary{topic.name, topic.entries.size(), 0};
        for (int entry : topic.entries)
            summary.learned += QuestionLearned(app.settings.questionStats[entry]);
        summaries.push_back(std::move(summary));
    }
    ShowTopicsPage(app.page, summaries);
}

// The topic run of topic number (1-based) from the topics page.
void StartTopicRun(AppCore& app, int topic) {
    const std::vector<Topic>& topics = BankTopics(app);
    if (topic < 1 || static_cast<std::size_t>(topic) > topics.size()) return;
    app.run.mode = MODE_TOPIC_RUN;
    app.bank->mistakeCount = 0;
    const Topic& chosen = topics[static_cast<std::size_t>(topic) - 1];
    BeginListRun(app, chosen.entries, 0, chosen.name);
}

}  // namespace

void OpenTopics(AppCore& app) {
    ShowTopics(app);
    InvalidateMainWindow(app);
}

bool OnTopicsPageMessage(AppCore& app, hh::UINT message, hh::WPARAM wParam) {
    if (message != MSG_TOPIC_CHOSEN) return false;
    StartTopicRun(app, static_cast<int>(wParam));
    return true;
}

void EndTopicRun(AppCore& app) {
    app.run.mode = MODE_TOPICS;
    ShowTopics(app);
}
