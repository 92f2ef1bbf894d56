// LoadHistory on any file, then an append: what reads is kept, a torn last
// record dropped, anything else starts afresh; after the append the file is
// sound and ends with the run added.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "data/utf8.h"
#include "exercise/history.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string dir = fuzz::Scratch() + "history/";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
    const std::string path = dir + "vireskal.his";
    if (!fuzz::WriteInput(path, data, size)) return 0;
    const std::u16string wide = WideOf(path);
    SetHistoryPathForTesting(wide.c_str());
    const History before = LoadHistory();
    fuzz::Check(before.runs.size() <= HISTORY_RUN_LIMIT, "at most the kept runs");
    fuzz::Check(before.days.size() <= HISTORY_DAY_LIMIT, "at most the kept days");
    for (std::size_t i = 1; i < before.days.size(); ++i)
        fuzz::Check(before.days[i - 1].day < before.days[i].day, "one count a day, in order");
    HistoryRun run;
    run.time = size * 1000;
    run.mode = 8;
    run.asked = 25;
    run.right = 24;
    run.passed = true;
    run.rule = RULE_ADDITIONAL_RIGHT;
    fuzz::Check(AppendHistoryRun(run), "an append is written");
    std::FILE* in = std::fopen(path.c_str(), "rb");
    std::string bytes;
    char chunk[4096];
    for (std::size_t got; in != nullptr && (got = std::fread(chunk, 1, sizeof chunk, in)) > 0;)
        bytes.append(chunk, got);
    if (in != nullptr) std::fclose(in);
    HistoryCheck check;
    const History after = DecodeHistory(bytes, &check);
    fuzz::Check(!check.damaged && !check.tornTail, "the file is sound after an append");
    fuzz::Check(!after.runs.empty() && after.runs.back().time == run.time, "the run is last");
    fuzz::Check(
        after.runs.size() == std::min<std::size_t>(before.runs.size() + 1, HISTORY_RUN_LIMIT),
        "what read before is kept");
    SetHistoryPathForTesting(nullptr);
    return 0;
}
