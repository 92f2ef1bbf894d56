// Temporary folders for tests: made with mkdtemp, removed with everything
// in them when the test is done.
#pragma once

#include <filesystem>
#include <string>

namespace vktest {

namespace fs = std::filesystem;

// A fresh folder `prefix-XXXXXX` in `parent` (the system's temporary folder
// when empty); empty when it could not be made. It stays until removed.
fs::path MakeTempDir(const std::string& prefix, const fs::path& parent = {});

// A fresh folder as above, removed with its contents at the end.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "vk-test", const fs::path& parent = {});
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    bool Made() const { return !path_.empty(); }
    const fs::path& Path() const { return path_; }
    std::string String() const { return path_.string(); }
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    fs::path path_;
};

}  // namespace vktest
