#include "import_topics.h"

#include <algorithm>
#include <filesystem>
#include <tuple>

#include <nlohmann/json.hpp>

#include "import_json.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

constexpr int TICKETS = 40;
constexpr int QUESTIONS = 20;

// N of "Вопрос N" (blanks around N allowed); 0 otherwise.
int QuestionNumber(const std::string& title) {
    const std::string prefix = "Вопрос ";
    if (title.compare(0, prefix.size(), prefix) != 0) return 0;
    std::size_t pos = title.find_first_not_of(' ', prefix.size());
    if (pos == std::string::npos) return 0;
    int value = 0;
    std::size_t digits = 0;
    while (pos < title.size() && title[pos] >= '0' && title[pos] <= '9' && digits < 3) {
        value = value * 10 + (title[pos++] - '0');
        ++digits;
    }
    while (pos < title.size() && title[pos] == ' ') ++pos;
    return digits > 0 && pos == title.size() ? value : 0;
}

// One line's topic: bars, line breaks and tabs would break the entry's
// lines and fields, so they become blanks; blanks are trimmed.
std::string Cleaned(std::string topic) {
    for (char& c : topic)
        if (c == '|' || c == '\n' || c == '\r' || c == '\t') c = ' ';
    const std::size_t first = topic.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const std::size_t last = topic.find_last_not_of(' ');
    return topic.substr(first, last - first + 1);
}

struct Line {
    int ticket;
    int number;
    int order;  // the topic's place among the question's topics
    std::string topic;
};

}  // namespace

std::string TopicsFileText(const std::string& ticketsDir, std::vector<std::string>* warnings) {
    std::vector<Line> lines;
    for (int ticket = 1; ticket <= TICKETS; ++ticket) {
        const std::string fileName = "Билет " + std::to_string(ticket) + ".json";
        json document;
        std::string problem;
        if (!ReadJsonFile(fs::path(ticketsDir) / fileName, &document, &problem) ||
            !document.is_array())
            continue;
        for (const json& item : document) {
            if (!item.is_object()) continue;
            auto title = item.find("title");
            const int number = title != item.end() && title->is_string()
                                   ? QuestionNumber(title->get<std::string>())
                                   : 0;
            auto field = item.find("topic");
            if (number < 1 || number > QUESTIONS || field == item.end() || field->is_null())
                continue;
            const std::string place = fileName + ", question " + std::to_string(number);
            std::vector<json> values;
            if (field->is_array()) values.assign(field->begin(), field->end());
            else values.push_back(*field);
            int order = 0;
            for (const json& value : values) {
                std::string topic =
                    value.is_string() ? Cleaned(value.get<std::string>()) : std::string();
                if (topic.empty()) {
                    warnings->push_back(place +
                                        ": a topic that is not a text, or an empty one; left out");
                    continue;
                }
                lines.push_back({ticket, number, order++, std::move(topic)});
            }
        }
    }
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
        return std::tie(a.ticket, a.number, a.order) < std::tie(b.ticket, b.number, b.order);
    });
    std::string text;
    for (const Line& l : lines)
        text += std::to_string(l.ticket) + "|" + std::to_string(l.number) + "|" + l.topic + "\n";
    return text;
}
