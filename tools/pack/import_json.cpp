#include "import_json.h"

#include <fstream>
#include <iterator>

namespace {

struct TooDeep {};

}  // namespace

bool ParseJson(const std::string& bytes, nlohmann::json* document, std::string* error) {
    // The callback sees each array and object before it is opened, at the
    // depth it would have; parsing stops there rather than going deeper.
    const nlohmann::json::parser_callback_t depthLimit =
        [](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
            if ((event == nlohmann::json::parse_event_t::array_start ||
                 event == nlohmann::json::parse_event_t::object_start) &&
                depth >= MAX_JSON_DEPTH)
                throw TooDeep{};
            return true;
        };
    try {
        *document = nlohmann::json::parse(bytes, depthLimit);
        return true;
    } catch (const TooDeep&) {
        *error = "not valid JSON here: nested more than " + std::to_string(MAX_JSON_DEPTH) + " levels deep";
    } catch (const nlohmann::json::exception& e) {
        *error = std::string("not valid JSON: ") + e.what();
    }
    return false;
}

bool ReadJsonFile(const std::filesystem::path& path, nlohmann::json* document,
                  std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot be read";
        return false;
    }
    std::string bytes;
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.append(buffer, std::size_t(in.gcount()));
        if (bytes.size() > MAX_JSON_FILE_BYTES) {
            *error = "larger than " + std::to_string(MAX_JSON_FILE_BYTES >> 20) +
                     " MiB, far larger than a ticket file";
            return false;
        }
    }
    if (in.bad()) {
        *error = "cannot be read";
        return false;
    }
    return ParseJson(bytes, document, error);
}
