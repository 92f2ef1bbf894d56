// Peak memory of loading the bank: resets the process's peak resident size,
// loads the container given, and prints how far the peak rose above the
// resident size before loading, in kilobytes.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "data/question_bank.h"
#include "data/scramble.h"
#include "platform/system.h"

namespace {

long StatusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::strlen(key)));
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    DeriveScrambleTable();
    hh::WCHAR temp[256];
    hh::GetTempPathW(256, temp);  // the temporary directory exists before measuring
    const std::string path = argv[1];
    auto wide = std::make_unique<hh::WCHAR[]>(path.size() + 1);
    hh::MultiByteToWideChar(hh::CP_UTF8, 0, path.c_str(), -1, wide.get(),
                            static_cast<int>(path.size()) + 1);
    auto bank = std::make_unique<QuestionBank>();       // the bank itself is part of the program
    { std::ofstream("/proc/self/clear_refs") << "5"; }  // peak := current
    const long before = StatusKb("VmRSS:");
    const bool ok = LoadBank(*bank, std::move(wide));
    const long peak = StatusKb("VmHWM:");
    std::printf("%ld %ld %d\n", before, peak, ok ? 1 : 0);
    return ok ? 0 : 1;
}
