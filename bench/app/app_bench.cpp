// Figures of the whole program.
//
// AnswerToNextPagePainted: in this process, the real application object on
// the headless device with a container shaped like the real collection
// (bench/common/shaped_set.h: pictures on two thirds of the questions,
// 240 x 89 4:2:0 JPEGs of about 7.6 KB, a 400 KB question file with long hints): one right answer
// in training, through the statistics save, selection, picture extraction, decoding, page build,
// layout and paint. Each iteration is paired with its floor, libjpeg-turbo
// decoding the same picture bytes from memory (tjDecompress2), measured
// right after it; the counters give the medians of both and of the ratio
// per pair (answers whose next question has a picture), and the median of
// answers whose next question has none.
// StatisticsWrite: one answer's save of the statistics file.
// StartToFirstFrame: the program started in headless replay mode until it
// answers its first script line, which it reads only after its first paint.
// TrainingRunPeakMemory: 2000 answers in training by the program in replay
// mode; peak resident memory as PeakRssMB, measured by the exec wrapper of
// bench/common in a process that is nothing but the program. With VK_BENCH_BASELINE_PROGRAM
// set to another build's program, the same run of that one as BaselinePeakRssMB.
//
// Before the figures the file systems of the program's folder and of the
// temporary directory are printed; bench/app/run.sh runs this once as
// built and once with both on tmpfs.
#include <benchmark/benchmark.h>
#include <sys/statfs.h>
#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "core/paths.h"
#include "data/container.h"
#include "data/container_writer.h"
#include "data/question_bank.h"
#include "data/scramble.h"
#include "exercise/app_core.h"
#include "exercise/engine.h"
#include "exercise/selection.h"
#include "exercise/settings.h"
#include "pages/pages.h"
#include "floor_buffer.h"
#include "pairs.h"
#include "platform/gdi.h"
#include "platform/resource.h"
#include "platform/runtime.h"
#include "platform/system.h"
#include "platform/window.h"
#include "resources/resources.h"
#include "shaped_set.h"
#include "shell/shell.h"
#include "support/replay_session.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

std::string Narrow(const hh::WCHAR* text) {
    const int length = static_cast<int>(hh::WideLength(text));
    std::string out(
        static_cast<std::size_t>(hh::WideCharToMultiByte(hh::CP_UTF8, 0, text, length, nullptr, 0)),
        '\0');
    hh::WideCharToMultiByte(hh::CP_UTF8, 0, text, length, out.data(), static_cast<int>(out.size()));
    return out;
}

fs::path ProgramDir() {
    hh::WCHAR self[1024];
    hh::GetModuleFileNameW(nullptr, self, 1024);
    return fs::path(Narrow(self)).parent_path();
}

// The application object in this process, built once; the container and
// the settings file lie beside the benchmark's executable.
AppCore& App() {
    static AppCore* app = [] {
        if (!std::getenv("VK_MODULE_DIR")) setenv("VK_MODULE_DIR", VK_BENCH_APP_DIR, 1);
        hh::testing::StartHeadless();
        hh::RegisterModuleResources(nullptr, &ProgramResources());
        vkbench::WriteShapedContainer(ProgramDir() / "container.bin");
        fs::remove(ProgramDir() / "vireskal.cfg");
        CreateMainWindow(hh::GetModuleHandleW(nullptr), hh::SW_SHOW);
        SwitchMode(*theApp, MODE_TRAINING);
        hh::UpdateWindow(mainWindow);
        return theApp;
    }();
    return *app;
}

// The picture bytes of a question, straight from the container.
std::vector<std::uint8_t> PictureBytes(AppCore& app, const Question& q) {
    if (!q.picturePath || !q.pictureName) return {};
    const std::u16string name = std::u16string(q.pictureName.get()) + u".j";
    ContainerEntry* entry = FindEntry(*app.bank->container, name.c_str());
    if (!entry) return {};
    const std::u16string scratch = TempFilePath(u"bench-floor.jpg");
    ExtractEntryTo(*entry, scratch.c_str());
    std::ifstream in(Narrow(scratch.c_str()), std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

using vkbench::Median;

void AnswerToNextPagePainted(benchmark::State& state) {
    AppCore& app = App();
    tjhandle tj = tjInitDecompress();
    // Room for the widest picture the device shows; placed where the
    // decode is fastest, found on the first picture (floor_buffer.h).
    vkbench::FloorBuffer pixels(240 * 320 * 4);
    bool calibrated = false;
    vkbench::Pairs pairs;
    std::vector<double> plain;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        OnAnswer(app, app.currentQuestion->correctAnswer);
        hh::UpdateWindow(mainWindow);
        const auto t1 = Clock::now();
        const double a = std::chrono::duration<double, std::micro>(t1 - t0).count();
        state.SetIterationTime(a / 1e6);
        state.PauseTiming();
        const std::vector<std::uint8_t> jpeg = PictureBytes(app, *app.currentQuestion);
        if (jpeg.empty()) {
            plain.push_back(a);
        } else {
            int w = 0, h = 0, sub = 0, cs = 0;
            auto f0 = Clock::now();
            tjDecompressHeader3(tj, jpeg.data(), jpeg.size(), &w, &h, &sub, &cs);
            if (!calibrated) {
                pixels.Calibrate([&](unsigned char* out) {
                    tjDecompress2(tj, jpeg.data(), jpeg.size(), out, w, 0, h, TJPF_BGRX, 0);
                });
                calibrated = true;
                f0 = Clock::now();
                tjDecompressHeader3(tj, jpeg.data(), jpeg.size(), &w, &h, &sub, &cs);
            }
            tjDecompress2(tj, jpeg.data(), jpeg.size(), pixels.data(), w, 0, h, TJPF_BGRX, 0);
            const auto f1 = Clock::now();
            const double f = std::chrono::duration<double, std::micro>(f1 - f0).count();
            pairs.Add(a, f);
        }
        state.ResumeTiming();
    }
    tjDestroy(tj);
    pairs.Report(state, 1, "us", "floor_tjDecompress2");
    state.counters["answer_no_picture_us"] = Median(plain);
    state.counters["floor_start_in_line"] = static_cast<double>(pixels.offset());
}
BENCHMARK(AnswerToNextPagePainted)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(3000);

void StatisticsWrite(benchmark::State& state) {
    AppCore& app = App();
    int k = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CountAnswer(app.settings.questionStats[k++ % QUESTION_STAT_COUNT], true);
        state.ResumeTiming();
        SaveSettings(app);
    }
}
BENCHMARK(StatisticsWrite)->Unit(benchmark::kMicrosecond)->Iterations(5000);

void StartToFirstFrame(benchmark::State& state) {
    replay::AppFolder folder(false);
    vkbench::WriteShapedContainer(folder.Dir() / "container.bin");
    for (auto _ : state) {
        const auto start = Clock::now();
        replay::Session session(folder);
        session.State();
        const auto end = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        state.PauseTiming();
        session.Finish();
        state.ResumeTiming();
    }
}
BENCHMARK(StartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The program of the folder is moved aside and the exec wrapper takes its
// place: the wrapper starts it as its only child and writes that child's
// peak resident size (getrusage of its children) beside itself. So the
// figure is the program's alone, not the pages of this benchmark that a
// fork would carry into the child's count.
long PeakOf2000Answers(const replay::AppFolder& folder) {
    const fs::path program = folder.Program();
    const fs::path measured = program.string() + ".measured";
    const fs::path report = program.string() + ".peak";
    if (!fs::exists(measured)) {
        fs::rename(program, measured);
        fs::copy_file(VK_BENCH_EXEC_PEAK, program);
    }
    fs::remove(report);
    {
        replay::Session session(folder);
        session.Send("command 32771");
        for (int i = 0; i < 2000; ++i) {
            const int k = replay::ButtonWithText(session.Widgets(), "Верный ответ");
            session.Send("key " + std::to_string(k));
        }
        session.Send("quit");
        session.Finish();
    }
    long peak = 0;
    std::ifstream in(report);
    in >> peak;
    return peak;
}

void TrainingRunPeakMemory(benchmark::State& state) {
    replay::AppFolder folder(false);
    vkbench::WriteShapedContainer(folder.Dir() / "container.bin");
    const char* baseline = std::getenv("VK_BENCH_BASELINE_PROGRAM");
    long peak = 0, base = 0;
    for (auto _ : state) {
        peak = PeakOf2000Answers(folder);
        if (baseline && *baseline) {
            replay::AppFolder other(false);
            vkbench::WriteShapedContainer(other.Dir() / "container.bin");
            fs::copy_file(baseline, other.Program(), fs::copy_options::overwrite_existing);
            base = PeakOf2000Answers(other);
        }
    }
    state.counters["PeakRssMB"] = static_cast<double>(peak) / 1024.0;
    if (base) state.counters["BaselinePeakRssMB"] = static_cast<double>(base) / 1024.0;
}
BENCHMARK(TrainingRunPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

const char* FileSystemName(const std::string& path) {
    struct statfs st {};
    if (statfs(path.c_str(), &st) != 0) return "unknown";
    switch (static_cast<unsigned long>(st.f_type)) {
        case 0xEF53:
            return "ext4 (or ext2/3)";
        case 0x01021994:
            return "tmpfs";
        case 0x9123683E:
            return "btrfs";
        case 0x58465342:
            return "xfs";
        case 0x794C7630:
            return "overlayfs";
        default:
            return "other";
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string temp = Narrow(TempFilePath(u"").c_str());
    std::printf("program folder: %s on %s\n", ProgramDir().c_str(),
                FileSystemName(ProgramDir().string()));
    std::printf("temporary folder: %s on %s\n", temp.c_str(), FileSystemName(temp));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
