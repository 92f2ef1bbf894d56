// Start-up loading, picture extraction and settings saving, each beside its
// floor: the same bytes moved with plain stream calls, without scrambling or
// parsing. Loading reads the container shaped like the real set
// (bench/common/shaped_set.h); extraction a synthetic one of 1000 pictures
// of 20 to 26 KB and one in a hundred of 600 KB (about 25 MB).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/paths.h"
#include "data/container.h"
#include "data/container_writer.h"
#include "data/question_bank.h"
#include "data/scramble.h"
#include "exercise/app_core.h"
#include "exercise/settings.h"
#include "platform/system.h"
#include "shaped_set.h"

namespace {

struct Fixture {
    std::string dir;
    std::string container;
    std::u16string containerWide;
    long questionOffset = 0, questionSize = 0, directoryEnd = 0;
    long bigOffset = 0, bigSize = 0;
    std::string bigName;
    // The container shaped like the real set, for loading.
    std::string shaped;
    std::u16string shapedWide;
    long shapedQuestionOffset = 0, shapedQuestionSize = 0, shapedDirectoryEnd = 0;
};

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

WideText Copy(const std::u16string& s) { return DuplicateString(s.c_str()); }

std::vector<std::uint8_t> Noise(std::size_t n, std::uint32_t seed) {
    std::vector<std::uint8_t> b(n);
    for (auto& v : b) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<std::uint8_t>(seed >> 24);
    }
    return b;
}

// Question file of 800 questions, texts of realistic length in code page 1251.
std::vector<std::uint8_t> QuestionFile() {
    std::string s = "1\r\n40\r\n";
    const std::string cyr(120, '\xE0');
    for (int t = 1; t <= 40; ++t) {
        for (int q = 1; q <= 20; ++q) {
            const int n = (t * 20 + q) % 1000;
            s += std::to_string(t) + "|" + std::to_string(q) + "|" + std::to_string(n) + "|2|" +
                 cyr + cyr + "." + "|" + cyr + "?|" + cyr.substr(0, 40) + ".|" + cyr.substr(0, 50) +
                 "|" + cyr.substr(0, 30) + "\r\n";
        }
    }
    return std::vector<std::uint8_t>(s.begin(), s.end());
}

Fixture& Data() {
    static Fixture* f = [] {
        auto* x = new Fixture;
        DeriveScrambleTable();
        hh::WCHAR temp[256];
        hh::GetTempPathW(256, temp);
        for (int i = 0; temp[i]; ++i) x->dir.push_back(static_cast<char>(temp[i]));
        x->container = x->dir + "container.bin";
        x->containerWide = Wide(x->container);
        std::vector<ContainerInput> entries;
        entries.push_back({"exam.txt", QuestionFile()});
        std::size_t total = 0;
        for (int i = 0; i < 1000; ++i) {
            // Mostly 20 to 26 KB, one in a hundred 600 KB.
            const std::size_t size =
                i % 100 == 50 ? 600 * 1024 : 20 * 1024 + (i * 7919) % (6 * 1024);
            entries.push_back(
                {std::to_string(i) + ".j", Noise(size, static_cast<std::uint32_t>(i))});
            total += size;
        }
        std::string error;
        if (!WriteContainer(x->container, entries, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::exit(1);
        }
        DataContainer c(Copy(x->containerWide));
        OpenContainer(c);
        x->questionOffset = c.entries[0].offset;
        x->questionSize = c.entries[0].size;
        x->directoryEnd = c.entries[0].offset;
        const ContainerEntry& big = c.entries[51];
        x->bigOffset = big.offset;
        x->bigSize = big.size;
        x->bigName = "50.j";
        std::fprintf(stderr, "container: %zu pictures, %.1f MB\n", entries.size() - 1,
                     static_cast<double>(total) / 1e6);
        x->shaped = x->dir + "shaped.bin";
        x->shapedWide = Wide(x->shaped);
        vkbench::WriteShapedContainer(x->shaped);
        DataContainer s(Copy(x->shapedWide));
        OpenContainer(s);
        x->shapedQuestionOffset = s.entries[0].offset;
        x->shapedQuestionSize = s.entries[0].size;
        x->shapedDirectoryEnd = s.entries[0].offset;
        return x;
    }();
    return *f;
}

// Copies `size` bytes at `offset` of `in` to a new file, in chunks.
void PlainCopy(std::FILE* in, long offset, long size, const std::string& to) {
    static std::vector<std::uint8_t> buffer(EXTRACT_CHUNK_SIZE);
    std::fseek(in, offset, SEEK_SET);
    std::FILE* out = std::fopen(to.c_str(), "wb");
    for (long done = 0; done < size;) {
        const long want = size - done < EXTRACT_CHUNK_SIZE ? size - done : EXTRACT_CHUNK_SIZE;
        const std::size_t n = std::fread(buffer.data(), 1, static_cast<std::size_t>(want), in);
        if (n == 0) break;
        std::fwrite(buffer.data(), 1, n, out);
        done += static_cast<long>(n);
    }
    std::fclose(out);
}

void ReadAll(const std::string& path) {
    static std::vector<char> buffer(1 << 16);
    std::FILE* in = std::fopen(path.c_str(), "rb");
    while (std::fread(buffer.data(), 1, buffer.size(), in) > 0) {}
    std::fclose(in);
}

void BM_LoadBank(benchmark::State& state) {
    Fixture& f = Data();
    for (auto _ : state) {
        auto bank = std::make_unique<QuestionBank>();
        const bool ok = LoadBank(*bank, Copy(f.shapedWide));
        benchmark::DoNotOptimize(ok);
    }
}

// The floor of loading: the header, directory and question file read, each
// written to a temporary file and read back, as the loader does.
void BM_LoadBankFloor(benchmark::State& state) {
    Fixture& f = Data();
    for (auto _ : state) {
        std::FILE* a = std::fopen(f.shaped.c_str(), "rb");
        std::FILE* b = std::fopen(f.shaped.c_str(), "rb");
        PlainCopy(b, CONTAINER_HEADER_SIZE, f.shapedDirectoryEnd - CONTAINER_HEADER_SIZE,
                  f.dir + "floor-dir");
        ReadAll(f.dir + "floor-dir");
        std::fclose(b);
        PlainCopy(a, f.shapedQuestionOffset, f.shapedQuestionSize, f.dir + "floor-q");
        ReadAll(f.dir + "floor-q");
        std::remove((f.dir + "floor-dir").c_str());
        std::remove((f.dir + "floor-q").c_str());
        std::fclose(a);
    }
}

void BM_ExtractPicture600K(benchmark::State& state) {
    Fixture& f = Data();
    DataContainer c(Copy(f.containerWide));
    OpenContainer(c);
    ContainerEntry* e = FindEntry(c, Wide(f.bigName).c_str());
    const std::u16string out = Wide(f.dir + "tmp.jpg");
    for (auto _ : state) ExtractEntry(*e, out.c_str());
    state.SetBytesProcessed(state.iterations() * e->size);
}

void BM_ExtractPicture600KFloor(benchmark::State& state) {
    Fixture& f = Data();
    for (auto _ : state) {
        std::FILE* in = std::fopen(f.container.c_str(), "rb");
        PlainCopy(in, f.bigOffset, f.bigSize, f.dir + "floor.jpg");
        std::fclose(in);
    }
    state.SetBytesProcessed(state.iterations() * f.bigSize);
}

void BM_SaveSettings(benchmark::State& state) {
    Fixture& f = Data();
    const std::u16string path = Wide(f.dir + "vireskal.cfg");
    SetSettingsPathForTesting(path.c_str());
    SettingsRecord record{};
    int k = 0;
    for (auto _ : state) {
        CountAnswer(record.questionStats[k++ % QUESTION_STAT_COUNT],
                    true);  // what an answer changes
        SaveSettingsRecord(record);
    }
    SetSettingsPathForTesting(nullptr);
}

void BM_SaveSettingsFloor(benchmark::State& state) {
    Fixture& f = Data();
    SettingsRecord record{};
    const std::string path = f.dir + "floor.cfg";
    for (auto _ : state) {
        std::FILE* out = std::fopen(path.c_str(), "wb");
        std::fwrite(&record, sizeof record, 1, out);
        std::fclose(out);
    }
}

// What the settings file's replacement itself costs on this file system:
// the same bytes written to a new file and renamed over the old one, plain
// stream calls, no scrambling.
void BM_SaveSettingsReplaceFloor(benchmark::State& state) {
    Fixture& f = Data();
    SettingsRecord record{};
    const std::string path = f.dir + "floor.cfg";
    const std::string fresh = path + ".new";
    for (auto _ : state) {
        std::FILE* out = std::fopen(fresh.c_str(), "wb");
        std::fwrite(&record, sizeof record, 1, out);
        std::fclose(out);
        std::rename(fresh.c_str(), path.c_str());
    }
}

// Peak memory of loading, measured in a process of its own.
void BM_LoadBankPeakMemory(benchmark::State& state) {
    Fixture& f = Data();
    long before = 0, peak = 0;
    int ok = 0;
    for (auto _ : state) {
        const std::string command =
            std::string("'") + VK_MEMORY_PROBE + "' '" + f.shaped + "' > '" + f.dir + "probe.txt'";
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("memory probe failed");
            return;
        }
        std::FILE* in = std::fopen((f.dir + "probe.txt").c_str(), "r");
        if (!in || std::fscanf(in, "%ld %ld %d", &before, &peak, &ok) != 3) {
            if (in) std::fclose(in);
            state.SkipWithError("memory probe gave nothing");
            return;
        }
        std::fclose(in);
    }
    state.counters["peak_above_baseline_KB"] = static_cast<double>(peak - before);
    state.counters["baseline_KB"] = static_cast<double>(before);
}

}  // namespace

BENCHMARK(BM_LoadBank)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBankFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractPicture600K)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExtractPicture600KFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveSettings)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveSettingsFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveSettingsReplaceFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadBankPeakMemory)->Iterations(3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
