#include "set_name.h"

#include <chrono>
#include <filesystem>

#include "core/question_set_name.h"

namespace fs = std::filesystem;

ContainerInput QuestionSetNameEntry(const std::string& utf8Name) {
    const std::string name = CleanQuestionSetName(utf8Name);
    return {QUESTION_SET_NAME_ENTRY, std::vector<std::uint8_t>(name.begin(), name.end())};
}

std::string CollectionSetName(const std::string& category, const std::string& label,
                              std::time_t newest) {
    std::string classes = category;
    for (std::size_t at = classes.find('_'); at != std::string::npos;
         at = classes.find('_', at + 2))
        classes.replace(at, 1, ", ");
    std::string details = label;
    if (newest > 0) {
        std::tm utc{};
        gmtime_r(&newest, &utc);
        char date[16];
        std::strftime(date, sizeof date, "%d.%m.%Y", &utc);
        details += details.empty() ? date : std::string(", ") + date;
    }
    std::string name = classes.empty() ? std::string("Билеты") : "Билеты " + classes;
    if (!details.empty()) name += " (" + details + ")";
    return name;
}

std::time_t NewestTicketTime(const std::string& ticketsDir) {
    std::time_t newest = 0;
    std::error_code ec;
    for (fs::directory_iterator it(ticketsDir, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() != ".json" || !it->is_regular_file(ec)) continue;
        const auto written = it->last_write_time(ec);
        if (ec) continue;
        const auto system = std::chrono::file_clock::to_sys(written);
        newest = std::max(newest, std::chrono::system_clock::to_time_t(system));
    }
    return newest;
}
