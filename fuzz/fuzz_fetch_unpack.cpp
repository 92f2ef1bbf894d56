// fetch's unpacking: any bytes as a downloaded archive. Whatever it takes
// lands inside the working folder, under the two folders of the found
// root, and a result names a root with ticket files.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fetch_unpack.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace fs = std::filesystem;
    const fs::path dir = fuzz::Scratch() + "unpack";
    const fs::path work = dir / "work";
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(work, ec);
    if (!fuzz::WriteInput((dir / "input").string(), data, size)) return 0;
    // Small bounds keep each input quick; the checks are the same.
    UnpackLimits limits;
    limits.entries = 2000;
    limits.entryBytes = 1 << 20;
    limits.unpackedBytes = 4 << 20;
    limits.skippedBytes = 4 << 20;
    FoundCollection found;
    std::string error;
    const bool ok = UnpackArchive(dir / "input", "A_B", work, &found, &error, limits);
    fuzz::Check(ok || !error.empty(), "a refusal says why");
    if (ok) {
        fuzz::Check(found.ticketFiles > 0, "a found root has ticket files");
        fuzz::Check(found.tickets.parent_path().parent_path() == work, "tickets in the work folder");
    }
    // Nothing but the input and the work folder in the scratch folder.
    for (const auto& e : fs::directory_iterator(dir, ec))
        fuzz::Check(e.path() == work || e.path() == dir / "input", "nothing outside the work folder");
    for (const auto& e : fs::recursive_directory_iterator(work, ec)) {
        const fs::path rel = fs::relative(e.path(), work, ec);
        fuzz::Check(std::distance(rel.begin(), rel.end()) <= 3, "files only in ROOT/tickets|images");
        fuzz::Check(!e.is_symlink(), "no links made");
    }
    return 0;
}
