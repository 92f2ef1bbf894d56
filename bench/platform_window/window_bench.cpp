// AnswerToNextQuestionPresented: in this process, the real application
// object on the device in its desktop window at the factor $VK_BENCH_SCALE
// (default 3), with a container shaped like the official collection
// (pictures on two thirds of the questions, 4:2:0 JPEGs 604 pixels wide as
// the originals are, long wrapped texts): one right answer in training,
// through the statistics save, selection, picture extraction, decoding,
// page build, layout, paint at the window's resolution (the main window
// straight into the window's own pixels while nothing lies over it), the
// composition of the other windows and the present of the changed
// rectangle to the X server.
// Each iteration is paired with its floor, libjpeg-turbo decoding the same
// picture bytes from memory (tjDecompress2), measured right after it; the
// counters give the medians of both and of the ratio per pair (answers whose
// next question has a picture), and the median of answers whose next
// question has none. run.sh runs it under a private Xvfb.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>
#if __has_include(<valgrind/callgrind.h>)
// Under callgrind (count.sh) each answer and each floor is counted on its
// own; elsewhere these requests do nothing.
#include <valgrind/callgrind.h>
#define VK_COUNT_TOGGLE() CALLGRIND_TOGGLE_COLLECT
#define VK_COUNT_DUMP(what) CALLGRIND_DUMP_STATS_AT(what)
#else
#define VK_COUNT_TOGGLE()
#define VK_COUNT_DUMP(what)
#endif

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
#include "platform/gdi.h"
#include "platform/gdi/internal.h"
#include "exercise/app_core.h"
#include "exercise/engine.h"
#include "exercise/selection.h"
#include "pages/pages.h"
#include "platform/resource.h"
#include "platform/runtime.h"
#include "platform/system.h"
#include "platform/window.h"
#include "resources/resources.h"
#include "shell/shell.h"
#include "floor_buffer.h"
#include "shaped_set.h"
#include "support/jpeg.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int PICTURE_WIDTH = 604;

std::string Narrow(const std::u16string& text) {
    const int length = static_cast<int>(text.size());
    std::string out(static_cast<std::size_t>(
                        hh::WideCharToMultiByte(hh::CP_UTF8, 0, text.data(), length, nullptr, 0)),
                    '\0');
    hh::WideCharToMultiByte(hh::CP_UTF8, 0, text.data(), length, out.data(),
                            static_cast<int>(out.size()));
    return out;
}

// A 4:2:0 baseline JPEG with a drawing-like content: flat areas, edges, a
// round sign, some noise.
std::vector<std::uint8_t> ShapedJpeg(int width, int height, std::mt19937& random) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    const int cx = static_cast<int>(random() % width), cy = static_cast<int>(random() % height);
    const int r2 = (height / 4) * (height / 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            const bool road = std::abs(y - height / 2) < height / 6;
            const bool sign = (x - cx) * (x - cx) + (y - cy) * (y - cy) < r2;
            const int noise = static_cast<int>(random() % 24);
            p[0] = static_cast<std::uint8_t>(sign ? 220 : road ? 90 + noise : 120 + x / 8);
            p[1] = static_cast<std::uint8_t>(sign ? 30 : road ? 90 + noise : 170 - y / 3);
            p[2] = static_cast<std::uint8_t>(sign ? 40 : road ? 95 + noise : 80 + noise);
        }
    }
    return vktest::CompressRgb(rgb, width, height, vktest::Chroma::Quarter, 85);
}

// 800 questions; pictures on two thirds of them; texts of the real set's lengths.
void WriteShapedContainer(const fs::path& path) {
    DeriveScrambleTable();
    std::mt19937 random(1976);
    const std::string sentence =
        "Водитель обязан уступить дорогу транспортным средствам, приближающимся справа, ";
    std::string text = "1\n40\n";
    std::vector<ContainerInput> entries(1);
    for (int t = 1; t <= 40; ++t) {
        for (int n = 1; n <= 20; ++n) {
            const std::string id = std::to_string(t) + "_" + std::to_string(n);
            const bool picture = (t * 20 + n) % 3 != 0;
            const int answers = 2 + static_cast<int>(random() % 4);
            const int correct = 1 + static_cast<int>(random() % answers);
            std::string question = "Вопрос " + id + ": ";
            for (int i = 0, k = 2 + static_cast<int>(random() % 3); i < k; ++i)
                question += sentence;
            std::string line = std::to_string(t) + "|" + std::to_string(n) + "|" +
                               (picture ? "p" + id : "") + "|" + std::to_string(correct) +
                               "|Подсказка: " + sentence + sentence + "|" + question;
            for (int a = 1; a <= answers; ++a) {
                line += "|" +
                        (a == correct ? std::string("Верный ответ, ")
                                      : "Ответ номер " + std::to_string(a) + ", ") +
                        sentence.substr(0, 40 + random() % 60);
            }
            text += vkbench::Cp1251(line) + "\r\n";
            if (picture)
                entries.push_back(
                    {"p" + id + ".j",
                     ShapedJpeg(PICTURE_WIDTH, 226 + static_cast<int>(random() % 76), random)});
        }
    }
    entries[0] = {"exam.txt", std::vector<std::uint8_t>(text.begin(), text.end())};
    std::string error;
    if (!WriteContainer(path.string(), entries, &error)) {
        std::fprintf(stderr, "cannot write the container: %s\n", error.c_str());
        std::exit(1);
    }
}

fs::path ProgramDir() {
    hh::WCHAR self[1024];
    hh::GetModuleFileNameW(nullptr, self, 1024);
    return fs::path(Narrow(self)).parent_path();
}

int Scale() {
    const char* text = std::getenv("VK_BENCH_SCALE");
    const int scale = text ? std::atoi(text) : 3;
    return std::clamp(scale, 1, 8);
}

// Answers measured: 1500, or $VK_BENCH_ITERATIONS (fewer under callgrind).
int Iterations() {
    const char* text = std::getenv("VK_BENCH_ITERATIONS");
    const int n = text ? std::atoi(text) : 1500;
    return std::clamp(n, 1, 100000);
}

// The application object in this process in the desktop window, built once;
// the container and the settings file lie beside the benchmark's executable.
AppCore* App() {
    static AppCore* app = []() -> AppCore* {
        if (!std::getenv("VK_MODULE_DIR")) setenv("VK_MODULE_DIR", VK_BENCH_APP_DIR, 1);
        hh::testing::DeviceOptions options;
        options.virtualClock = false;
        options.scale = Scale();
        if (!hh::testing::StartDesktop(options)) return nullptr;
        hh::RegisterModuleResources(nullptr, &ProgramResources());
        WriteShapedContainer(ProgramDir() / "container.bin");
        fs::remove(ProgramDir() / "vireskal.cfg");
        CreateMainWindow(hh::GetModuleHandleW(nullptr), hh::SW_SHOW);
        SwitchMode(*theApp, MODE_TRAINING);
        hh::UpdateWindow(mainWindow);
        hh::testing::RunUntilIdle();
        return theApp;
    }();
    return app;
}

// The picture bytes of a question, straight from the container.
std::vector<std::uint8_t> PictureBytes(AppCore& app, const Question& q) {
    if (!q.picturePath || !q.pictureName) return {};
    const std::u16string name = std::u16string(q.pictureName.get()) + u".j";
    ContainerEntry* entry = FindEntry(*app.bank->container, name.c_str());
    if (!entry) return {};
    const std::u16string scratch = TempFilePath(u"bench-floor.jpg");
    ExtractEntryTo(*entry, scratch.c_str());
    std::ifstream in(Narrow(scratch), std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void AnswerToNextQuestionPresented(benchmark::State& state) {
    AppCore* app = App();
    if (!app) {
        state.SkipWithError("no desktop window (run under run.sh)");
        return;
    }
    tjhandle tj = tjInitDecompress();
    // Placed where the decode is fastest, found on the first picture
    // (floor_buffer.h).
    vkbench::FloorBuffer pixels(static_cast<std::size_t>(PICTURE_WIDTH) * 400 * 4);
    const std::size_t room = static_cast<std::size_t>(PICTURE_WIDTH) * 400 * 4;
    bool calibrated = false;
    // Of answers with a picture: the answer's model and page (with the
    // decode), the paint, the composition and present.
    std::vector<double> answer, floor, ratio, plain, model, paint, present;
    for (auto _ : state) {
        VK_COUNT_TOGGLE();
        const auto t0 = Clock::now();
        OnAnswer(*app, app->currentQuestion->correctAnswer);
        const auto ta = Clock::now();
        hh::UpdateWindow(mainWindow);
        const auto tb = Clock::now();
        hh::testing::RunUntilIdle();  // the rest of the queue, then the present
        const auto t1 = Clock::now();
        VK_COUNT_TOGGLE();
        const double a = std::chrono::duration<double, std::micro>(t1 - t0).count();
        state.SetIterationTime(a / 1e6);
        state.PauseTiming();
        const std::vector<std::uint8_t> jpeg = PictureBytes(*app, *app->currentQuestion);
        VK_COUNT_DUMP(jpeg.empty() ? "answer-plain" : "answer-picture");
        if (jpeg.empty()) {
            plain.push_back(a);
        } else {
            int w = 0, h = 0, sub = 0, cs = 0;
            if (!calibrated) {  // outside the counted and timed floor
                tjDecompressHeader3(tj, jpeg.data(), jpeg.size(), &w, &h, &sub, &cs);
                if (static_cast<std::size_t>(w) * h * 4 <= room) {
                    pixels.Calibrate([&](unsigned char* out) {
                        tjDecompress2(tj, jpeg.data(), jpeg.size(), out, w, 0, h, TJPF_BGRX, 0);
                    });
                    calibrated = true;
                }
            }
            VK_COUNT_TOGGLE();
            const auto f0 = Clock::now();
            tjDecompressHeader3(tj, jpeg.data(), jpeg.size(), &w, &h, &sub, &cs);
            if (static_cast<std::size_t>(w) * h * 4 <= room)
                tjDecompress2(tj, jpeg.data(), jpeg.size(), pixels.data(), w, 0, h, TJPF_BGRX, 0);
            const auto f1 = Clock::now();
            VK_COUNT_TOGGLE();
            VK_COUNT_DUMP("floor");
            const double f = std::chrono::duration<double, std::micro>(f1 - f0).count();
            answer.push_back(a);
            model.push_back(std::chrono::duration<double, std::micro>(ta - t0).count());
            paint.push_back(std::chrono::duration<double, std::micro>(tb - ta).count());
            present.push_back(std::chrono::duration<double, std::micro>(t1 - tb).count());
            floor.push_back(f);
            ratio.push_back(a / f);
        }
        state.ResumeTiming();
    }
    tjDestroy(tj);
    state.counters["factor"] = Scale();
    state.counters["answer_us"] = Median(answer);
    state.counters["floor_tjDecompress2_us"] = Median(floor);
    state.counters["ratio"] = Median(ratio);
    state.counters["answer_no_picture_us"] = Median(plain);
    state.counters["page_us"] = Median(model);
    state.counters["paint_us"] = Median(paint);
    state.counters["present_us"] = Median(present);
    state.counters["floor_start_in_line"] = static_cast<double>(pixels.offset());
}
BENCHMARK(AnswerToNextQuestionPresented)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(Iterations());

void PictureDrawnAtTheScale(benchmark::State& state) {
    const int scale = Scale();
    std::mt19937 random(604);
    const std::vector<std::uint8_t> jpeg = ShapedJpeg(PICTURE_WIDTH, 268, random);
    tjhandle tj = tjInitDecompress();
    int w = 0, h = 0, sub = 0, cs = 0;
    tjDecompressHeader3(tj, jpeg.data(), jpeg.size(), &w, &h, &sub, &cs);
    std::vector<std::uint32_t> decoded(static_cast<std::size_t>(w) * h);
    tjDecompress2(tj, jpeg.data(), jpeg.size(), reinterpret_cast<unsigned char*>(decoded.data()),
                  w, 0, h, TJPF_BGRX, 0);
    hh::gdi::SetPictureFitWidth(240);
    hh::gdi::Surface canvas;
    canvas.scale = scale;
    canvas.Resize(240 * scale, 320 * scale, 0xFFFFFF);
    hh::HDC dc = hh::gdi::CreateSurfaceDc(&canvas);
    std::vector<double> figure, floor, ratio;
    for (auto _ : state) {
        // The picture as the decoder leaves it, then fitted and drawn.
        hh::HBITMAP bitmap = hh::gdi::CreateBitmapForWriter(w, h);
        std::copy(decoded.begin(), decoded.end(), hh::gdi::BitmapSurface(bitmap)->pixels.begin());
        const auto t0 = Clock::now();
        hh::gdi::FitPicture(bitmap);
        hh::HDC memory = hh::CreateCompatibleDC(dc);
        hh::HGDIOBJ old = hh::SelectObject(memory, reinterpret_cast<hh::HGDIOBJ>(bitmap));
        hh::BitBlt(dc, 0, 20, 240, 240 * h / w, memory, 0, 0, hh::SRCCOPY);
        hh::SelectObject(memory, old);
        hh::DeleteDC(memory);
        const auto t1 = Clock::now();
        hh::DeleteObject(reinterpret_cast<hh::HGDIOBJ>(bitmap));
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4);
        const auto f0 = Clock::now();
        tjDecompress2(tj, jpeg.data(), jpeg.size(), pixels.data(), w, 0, h, TJPF_BGRX, 0);
        const auto f1 = Clock::now();
        benchmark::DoNotOptimize(pixels.data());
        const double a = std::chrono::duration<double, std::micro>(t1 - t0).count();
        const double f = std::chrono::duration<double, std::micro>(f1 - f0).count();
        state.SetIterationTime(a / 1e6);
        figure.push_back(a);
        floor.push_back(f);
        ratio.push_back(a / f);
    }
    hh::gdi::DestroySurfaceDc(dc);
    hh::gdi::SetPictureFitWidth(0);
    tjDestroy(tj);
    state.counters["factor"] = scale;
    state.counters["picture_us"] = Median(figure);
    state.counters["floor_tjDecompress2_us"] = Median(floor);
    state.counters["ratio"] = Median(ratio);
}
BENCHMARK(PictureDrawnAtTheScale)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(300);

}  // namespace

BENCHMARK_MAIN();
