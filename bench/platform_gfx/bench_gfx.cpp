// (a) A full repaint of a 240 x 268 client area: a question page's worth of
// wrapped Cyrillic labels and framed answer buttons.
// (b) Decoding a 600 x 225 JPEG file through SHLoadImageFile, beside the
// JPEG library's own decoder reading the same file (the floor).

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/gdi/internal.h"
#include "platform/window.h"
#include "support/jpeg.h"

namespace {

using namespace hh;

const char16_t* const kTexts[] = {
    u"Вопрос 12-7",
    u"Разрешено ли водителю легкового автомобиля обогнать грузовой автомобиль в данной "
    u"ситуации, если скорость движения не превышает 40 км/ч?",
    u"Разрешено только после проезда перекрёстка.",
    u"Запрещено в любом случае, пока не будет пройден знак, отменяющий ограничение.",
    u"Разрешено, если водитель убедился в безопасности манёвра.",
    u"Правила дорожного движения устанавливают единый порядок дорожного движения на всей "
    u"территории страны.",
    u"Подсказка: знак «Обгон запрещён» действует до ближайшего перекрёстка.",
    u"Ошибок: 1 из 2",
    u"Участник дорожного движения — лицо, принимающее непосредственное участие в процессе "
    u"движения в качестве водителя, пешехода, пассажира.",
    u"Билет 12",
    u"Стоянка — преднамеренное прекращение движения на время более 5 минут.",
    u"Экзамен: 00:04:17",
};

void BM_RepaintQuestionPage(benchmark::State& state) {
    gdi::Surface surface;
    surface.Resize(240, 320, 0xFFFFFF);
    HDC dc = gdi::CreateSurfaceDc(&surface);
    gdi::SetDcOrigin(dc, 0, 26);
    const Rect client{0, 26, 240, 294};
    gdi::SetDcClip(dc, &client);
    HPEN pen = CreatePen(PS_SOLID, 0, 0);
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    HBRUSH green = CreateSolidBrush(RGB(0xCC, 0xFF, 0xDA));
    const Rect all{0, 0, 240, 268};
    for (auto _ : state) {
        FillRect(dc, &all, white);  // the erase of the paint
        SetBkMode(dc, TRANSPARENT);
        int y = 2;
        // 12 labels.
        for (const char16_t* text : kTexts) {
            Rect measure{2, 0, 236, 100};
            DrawTextW(dc, text, -1, &measure, DT_CALCRECT | DT_WORDBREAK);
            Rect r{2, y + 2, 238, y + 2 + measure.bottom};
            DrawTextW(dc, text, -1, &r, DT_WORDBREAK | DT_CENTER);
            y += measure.bottom + 5;
            if (y > 160) y = 2;
        }
        // 6 framed answer buttons, one pressed.
        SelectObject(dc, reinterpret_cast<HGDIOBJ>(pen));
        for (int i = 0; i < 6; ++i) {
            const int top = 40 + i * 38;
            if (i == 2) {
                SelectObject(dc, reinterpret_cast<HGDIOBJ>(green));
                Rectangle(dc, 0, top, 240, top + 36);
                SelectObject(dc, reinterpret_cast<HGDIOBJ>(white));
            } else {
                const Point frame[5] = {
                    {0, top}, {239, top}, {239, top + 35}, {0, top + 35}, {0, top}};
                Polyline(dc, frame, 5);
            }
            Rect r{44, top + 2, 235, top + 33};
            DrawTextW(dc, kTexts[2 + i], -1, &r, DT_WORDBREAK);
        }
        benchmark::DoNotOptimize(surface.pixels.data());
        benchmark::ClobberMemory();
    }
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(reinterpret_cast<HGDIOBJ>(pen));
    DeleteObject(reinterpret_cast<HGDIOBJ>(white));
    DeleteObject(reinterpret_cast<HGDIOBJ>(green));
    gdi::DestroySurfaceDc(dc);
}
BENCHMARK(BM_RepaintQuestionPage)->Unit(benchmark::kMicrosecond);

// A photograph-like 600 x 225 picture (gradients, edges and noise) as a JPEG
// file in a private directory.
class PictureFile {
public:
    PictureFile() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/gfx-bench-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (!mkdtemp(buffer.data())) return;
        dir_ = buffer.data();
        const int w = 600, h = 225;
        std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
        unsigned noise = 12345;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                noise = noise * 1103515245u + 12345u;
                const int n = static_cast<int>((noise >> 16) & 31) - 16;
                unsigned char* p = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
                const bool road = y > 120 && std::abs(x - 300) < (y - 100) * 2;
                p[0] = static_cast<unsigned char>(std::clamp((road ? 90 : 60 + x / 5) + n, 0, 255));
                p[1] =
                    static_cast<unsigned char>(std::clamp((road ? 90 : 140 - y / 3) + n, 0, 255));
                p[2] =
                    static_cast<unsigned char>(std::clamp((road ? 95 : 200 - y / 2) + n, 0, 255));
            }
        }
        const vktest::Bytes jpeg = vktest::CompressRgb(rgb, w, h, vktest::Chroma::Quarter, 85);
        if (!jpeg.empty()) {
            path_ = dir_ + "/tmp.jpg";
            std::FILE* f = std::fopen(path_.c_str(), "wb");
            if (f) {
                std::fwrite(jpeg.data(), 1, jpeg.size(), f);
                std::fclose(f);
            }
        }
    }
    ~PictureFile() {
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }
    const std::string& path() const { return path_; }

private:
    std::string dir_;
    std::string path_;
};

const PictureFile& Picture() {
    static PictureFile picture;
    return picture;
}

void BM_LoadImageFile(benchmark::State& state) {
    setenv("VK_MODULE_DIR", VK_BENCH_MODULE_DIR, 0);
    const std::string& path = Picture().path();
    const std::u16string wide(path.begin(), path.end());
    for (auto _ : state) {
        HBITMAP bitmap = SHLoadImageFile(wide.c_str());
        if (!bitmap) {
            state.SkipWithError("SHLoadImageFile failed");
            break;
        }
        DeleteObject(reinterpret_cast<HGDIOBJ>(bitmap));
    }
}
BENCHMARK(BM_LoadImageFile)->Unit(benchmark::kMicrosecond);

// The floor: read the file and decode it with the library's own interface
// into 32-bit pixels.
void BM_TurboJpegFloor(benchmark::State& state) {
    const std::string& path = Picture().path();
    tjhandle tj = tjInitDecompress();
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) {
            state.SkipWithError("no picture");
            break;
        }
        std::fseek(f, 0, SEEK_END);
        const long size = std::ftell(f);
        std::fseek(f, 0, SEEK_SET);
        std::vector<unsigned char> data(static_cast<std::size_t>(size));
        const std::size_t got = std::fread(data.data(), 1, data.size(), f);
        std::fclose(f);
        int w = 0, h = 0, sub = 0, space = 0;
        tjDecompressHeader3(tj, data.data(), got, &w, &h, &sub, &space);
        std::vector<unsigned char> pixels(static_cast<std::size_t>(w) * h * 4);
        tjDecompress2(tj, data.data(), got, pixels.data(), w, 0, h, TJPF_BGRX, 0);
        benchmark::DoNotOptimize(pixels.data());
    }
    tjDestroy(tj);
}
BENCHMARK(BM_TurboJpegFloor)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
