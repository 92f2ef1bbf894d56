// The importer's JSON files, read within bounds: a ticket file is some tens
// of kilobytes nested a few levels deep, so larger or deeper files are
// refused before they cost memory.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

inline constexpr std::size_t MAX_JSON_FILE_BYTES = std::size_t(16) << 20;
inline constexpr int MAX_JSON_DEPTH = 32;

// Parses bytes; false with a reason in *error when they are not JSON or
// nest deeper than MAX_JSON_DEPTH.
bool ParseJson(const std::string& bytes, nlohmann::json* document, std::string* error);

// Reads and parses a file of at most MAX_JSON_FILE_BYTES.
bool ReadJsonFile(const std::filesystem::path& path, nlohmann::json* document,
                  std::string* error);
