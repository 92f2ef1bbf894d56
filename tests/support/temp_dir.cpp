#include "support/temp_dir.h"

#include <stdlib.h>

#include <system_error>
#include <vector>

namespace vktest {

fs::path MakeTempDir(const std::string& prefix, const fs::path& parent) {
    std::error_code ec;
    const fs::path base = parent.empty() ? fs::temp_directory_path(ec) : parent;
    if (ec) return {};
    const std::string pattern = (base / (prefix + "-XXXXXX")).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) return {};
    return fs::path(buffer.data());
}

TempDir::TempDir(const std::string& prefix, const fs::path& parent)
    : path_(MakeTempDir(prefix, parent)) {}

TempDir::~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
}

}  // namespace vktest
