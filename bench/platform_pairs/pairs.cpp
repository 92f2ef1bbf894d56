// Platform figures beside their floors; see CMakeLists.txt. Each iteration
// measures the figure and then its floor; the counters give the medians of
// both and of the per-pair ratio.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/paths.h"
#include "data/container.h"
#include "data/question_bank.h"
#include "floor_buffer.h"
#include "pairs.h"
#include "platform/gdi.h"
#include "platform/system.h"
#include "platform/window.h"
#include "shaped_set.h"
#include "support/jpeg.h"
#include "support/replay_session.h"
#include "xor_floor.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

using vkbench::Pairs;

// The container shaped like the real set in an app folder, with the numbers the floor needs.
struct StartFixture {
    replay::AppFolder folder{false};
    std::string container;
    long directoryEnd = 0, questionOffset = 0, questionSize = 0;
    StartFixture() {
        container = (folder.Dir() / "container.bin").string();
        vkbench::WriteShapedContainer(container);
        std::u16string wide(container.begin(), container.end());
        DataContainer c(DuplicateString(wide.c_str()));
        if (OpenContainer(c) && c.entryCount > 0) {
            directoryEnd = c.entries[0].offset;
            questionOffset = c.entries[0].offset;
            questionSize = c.entries[0].size;
        }
    }
};

StartFixture& Start() {
    static StartFixture* f = new StartFixture();
    return *f;
}

struct Run {
    double wall = 0;  // seconds from the start to the end (the floor) or the first frame
    double cpu = 0;   // user and system seconds of the whole process
};

Run RunFloorStart(const StartFixture& f) {
    std::vector<std::string> args = {VK_FLOOR_START, f.container, std::to_string(f.directoryEnd),
                                     std::to_string(f.questionOffset),
                                     std::to_string(f.questionSize)};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto t0 = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return {};
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Run run;
    run.wall = Seconds(t0, Clock::now());
    run.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    return run;
}

void StartToFirstFrame(benchmark::State& state) {
    StartFixture& f = Start();
    if (f.questionSize == 0) {
        state.SkipWithError("no container");
        return;
    }
    // By wall time to the first frame, and by the processor time of the
    // whole process (the program's first frame, then its end at the end of
    // its input; the floor's whole run), which the machine's load changes
    // little.
    Pairs pairs, cpu;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        double figure = 0, figureCpu = 0;
        {
            replay::Session session(f.folder);
            session.State();
            figure = Seconds(t0, Clock::now());
            figureCpu = session.Finish().cpuSeconds;
        }
        const Run floor = RunFloorStart(f);
        pairs.Add(figure, floor.wall);
        cpu.Add(figureCpu, floor.cpu);
    }
    pairs.Report(state, 1e3, "ms", "floor_start");
    state.counters["cpu_figure_ms"] = vkbench::Median(cpu.figure) * 1e3;
    state.counters["cpu_floor_start_ms"] = vkbench::Median(cpu.floor) * 1e3;
    state.counters["cpu_ratio"] = vkbench::Median(cpu.ratio);
    state.counters["cpu_ratio_q1"] = vkbench::Quantile(cpu.ratio, 0.25);
    state.counters["cpu_ratio_q3"] = vkbench::Quantile(cpu.ratio, 0.75);
}
BENCHMARK(StartToFirstFrame)->Iterations(30)->Unit(benchmark::kMillisecond);

void LoadBank(benchmark::State& state) {
    StartFixture& f = Start();
    const std::u16string wide(f.container.begin(), f.container.end());
    // The whole container is the bytes the load reads at most.
    Pairs pairs;
    std::vector<unsigned char> buffer(1 << 16);
    for (auto _ : state) {
        auto t0 = Clock::now();
        {
            auto bank = std::make_unique<QuestionBank>();
            benchmark::DoNotOptimize(LoadBank(*bank, DuplicateString(wide.c_str())));
        }
        const double figure = Seconds(t0, Clock::now());
        t0 = Clock::now();
        unsigned x = 0;
        if (std::FILE* in = std::fopen(f.container.c_str(), "rb")) {
            std::fseek(in, 0, SEEK_SET);
            long left = f.directoryEnd;
            for (int part = 0; part < 2; ++part) {
                while (left > 0) {
                    const std::size_t got = std::fread(
                        buffer.data(), 1, std::min<std::size_t>(buffer.size(), left), in);
                    if (got == 0) break;
                    x ^= VkXorBytes(buffer.data(), got);
                    left -= static_cast<long>(got);
                }
                std::fseek(in, f.questionOffset, SEEK_SET);
                left = f.questionSize;
            }
            std::fclose(in);
        }
        benchmark::DoNotOptimize(x);
        pairs.Add(figure, Seconds(t0, Clock::now()));
    }
    pairs.Report(state, 1e3, "ms", "floor_read_xor");
}
BENCHMARK(LoadBank)->Iterations(50)->Unit(benchmark::kMillisecond);

// A photo-like 600 × 225 JPEG (4:2:0, quality 85), as a question's picture.
struct Picture {
    std::string dir, path;
    std::vector<unsigned char> bytes;
    Picture() {
        std::string pattern = (fs::temp_directory_path() / "pairs-bench-XXXXXX").string();
        std::vector<char> b(pattern.begin(), pattern.end());
        b.push_back(0);
        if (!mkdtemp(b.data())) return;
        dir = b.data();
        const int w = 600, h = 225;
        std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
        unsigned noise = 12345;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                noise = noise * 1103515245u + 12345u;
                const int n = static_cast<int>((noise >> 16) & 31) - 16;
                unsigned char* p = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
                p[0] = static_cast<unsigned char>(std::clamp(60 + x / 5 + n, 0, 255));
                p[1] = static_cast<unsigned char>(std::clamp(140 - y / 3 + n, 0, 255));
                p[2] = static_cast<unsigned char>(std::clamp(200 - y / 2 + n, 0, 255));
            }
        bytes = vktest::CompressRgb(rgb, w, h, vktest::Chroma::Quarter, 85);
        if (!bytes.empty()) {
            path = dir + "/tmp.jpg";
            if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
                std::fwrite(bytes.data(), 1, bytes.size(), f);
                std::fclose(f);
            }
        }
    }
    ~Picture() {
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
};

void DecodePicture(benchmark::State& state) {
    setenv("VK_MODULE_DIR", VK_BENCH_APP_DIR, 0);
    static Picture picture;
    const std::u16string wide(picture.path.begin(), picture.path.end());
    tjhandle tj = tjInitDecompress();
    int w = 0, h = 0, sub = 0, space = 0;
    tjDecompressHeader3(tj, picture.bytes.data(), picture.bytes.size(), &w, &h, &sub, &space);
    // The floor's output placed where the decode is fastest (floor_buffer.h).
    vkbench::FloorBuffer pixels(static_cast<std::size_t>(w) * h * 4);
    pixels.Calibrate([&](unsigned char* out) {
        tjDecompress2(tj, picture.bytes.data(), picture.bytes.size(), out, w, 0, h, TJPF_BGRX, 0);
    });
    Pairs pairs;
    for (auto _ : state) {
        auto t0 = Clock::now();
        hh::HBITMAP bitmap = hh::SHLoadImageFile(wide.c_str());
        const double figure = Seconds(t0, Clock::now());
        if (!bitmap) {
            state.SkipWithError("SHLoadImageFile failed");
            break;
        }
        hh::DeleteObject(reinterpret_cast<hh::HGDIOBJ>(bitmap));
        t0 = Clock::now();
        tjDecompressHeader3(tj, picture.bytes.data(), picture.bytes.size(), &w, &h, &sub, &space);
        tjDecompress2(tj, picture.bytes.data(), picture.bytes.size(), pixels.data(), w, 0, h,
                      TJPF_BGRX, 0);
        benchmark::DoNotOptimize(pixels.data());
        pairs.Add(figure, Seconds(t0, Clock::now()));
    }
    tjDestroy(tj);
    pairs.Report(state, 1e6, "us", "floor_tjDecompress2");
}
BENCHMARK(DecodePicture)->Iterations(400)->Unit(benchmark::kMicrosecond);

}  // namespace

// With --start-folder, writes the start-up pair's app folder (the program,
// its components and the shaped container) beside a script that runs the
// program once as the benchmark does and one that runs its floor, for
// measuring either alone (perf stat, callgrind, strace); it waits for a
// line on standard input and then removes the folder.
int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) != "--start-folder") continue;
        StartFixture& f = Start();
        const fs::path root = f.folder.Root();
        const std::string program = (f.folder.Dir() / "vireskalen").string();
        {
            std::FILE* out = std::fopen((root / "start.sh").c_str(), "w");
            if (!out) return 1;
            std::fprintf(out,
                         "#!/bin/sh\n# The program to its first frame and its end.\n"
                         "export TMPDIR='%s' XDG_RUNTIME_DIR='%s'\n"
                         "echo state | exec ${VK_WRAP} '%s' --headless --replay - >/dev/null\n",
                         f.folder.TempDir().c_str(), f.folder.RuntimeDir().c_str(),
                         program.c_str());
            std::fclose(out);
        }
        {
            std::FILE* out = std::fopen((root / "floor.sh").c_str(), "w");
            if (!out) return 1;
            std::fprintf(out, "#!/bin/sh\nexec ${VK_WRAP} '%s' '%s' %ld %ld %ld\n",
                         VK_FLOOR_START, f.container.c_str(), f.directoryEnd, f.questionOffset,
                         f.questionSize);
            std::fclose(out);
        }
        fs::permissions(root / "start.sh", fs::perms::owner_all, fs::perm_options::replace);
        fs::permissions(root / "floor.sh", fs::perms::owner_all, fs::perm_options::replace);
        std::printf("%s/start.sh\n%s/floor.sh\n", root.c_str(), root.c_str());
        std::fflush(stdout);
        std::getchar();
        delete &f;
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
