#include "shaped_set.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "data/container_writer.h"
#include "data/scramble.h"
#include "platform/system.h"
#include "support/jpeg.h"

namespace vkbench {

std::string Cp1251(const std::string& utf8) {
    std::u16string wide(utf8.size(), u'\0');
    wide.resize(static_cast<std::size_t>(
        hh::MultiByteToWideChar(hh::CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                wide.data(), static_cast<int>(wide.size()))));
    std::string out(wide.size(), '\0');
    hh::WideCharToMultiByte(hh::CP_1251, 0, wide.data(), static_cast<int>(wide.size()), out.data(),
                            static_cast<int>(out.size()));
    return out;
}

namespace {

// The grain that brings the pictures to about 7.6 KB at quality 85.
constexpr int GRAIN = 28;

// A photograph-like road scene: sky and verge gradients with grain, a grey
// road with texture, lane marks, a round sign and a few trees.
std::vector<std::uint8_t> Scene(int width, int height, std::mt19937& random) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    const int cx = static_cast<int>(random() % width), cy = static_cast<int>(random() % height);
    int trees[4];
    for (int& t : trees) t = static_cast<int>(random() % width);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            const bool road = std::abs(y - height / 2) < height / 5;
            const bool mark = road && y == height / 2 && (x / 12) % 2 == 0;
            const bool sign = (x - cx) * (x - cx) + (y - cy) * (y - cy) < 150;
            bool tree = false;
            for (int t : trees) tree |= !road && y < height / 2 && std::abs(x - t) < 6 + (y % 7);
            const int grain = static_cast<int>(random() % GRAIN);
            int r = 120 + x / 4, g = 170 - y / 2, b = 80 + x / 8;
            if (road) r = g = b = 95;
            if (tree) r = 40, g = 110, b = 30;
            if (mark) r = g = b = 250;
            if (sign) r = 220, g = 30, b = 40;
            p[0] = static_cast<std::uint8_t>(std::clamp(r + grain, 0, 255));
            p[1] = static_cast<std::uint8_t>(std::clamp(g + grain, 0, 255));
            p[2] = static_cast<std::uint8_t>(std::clamp(b + grain, 0, 255));
        }
    }
    return vktest::CompressRgb(rgb, width, height, vktest::Chroma::Quarter, 85);
}

}  // namespace

ShapedSet WriteShapedContainer(const std::filesystem::path& path) {
    DeriveScrambleTable();
    std::mt19937 random(1976);
    const std::string sentences[] = {
        "Водитель обязан уступить дорогу транспортным средствам, приближающимся справа. ",
        "На перекрёстке неравнозначных дорог преимущество имеет движущийся по главной. ",
        "Знак запрещает остановку и стоянку на той стороне дороги, где он установлен. ",
        "При повороте налево вне перекрёстка следует уступить дорогу встречным. ",
    };
    auto sentence = [&] { return sentences[random() % 4]; };
    ShapedSet set;
    std::string text = "1\r\n40\r\n";
    std::vector<ContainerInput> entries(1);
    for (int t = 1; t <= 40; ++t) {
        for (int n = 1; n <= 20; ++n) {
            const std::string id = std::to_string(t) + "_" + std::to_string(n);
            const bool picture = (t * 20 + n) % 3 != 0;
            const int answers = 2 + static_cast<int>(random() % 4);
            const int correct = 1 + static_cast<int>(random() % answers);
            std::string question = "Вопрос " + id + ": ";
            for (int i = 0, k = 1 + static_cast<int>(random() % 2); i < k; ++i)
                question += sentence();
            std::string hint = "Подсказка: ";
            for (int i = 0, k = 2 + static_cast<int>(random() % 2); i < k; ++i) hint += sentence();
            std::string line = std::to_string(t) + "|" + std::to_string(n) + "|" +
                               (picture ? "p" + id : "") + "|" + std::to_string(correct) + "|" +
                               hint + "|" + question;
            for (int a = 1; a <= answers; ++a) {
                // Cut at a character boundary: every Cyrillic letter is two UTF-8 bytes.
                const std::string tail = sentence().substr(0, 2 * (20 + random() % 20));
                line += "|" +
                        (a == correct ? std::string("Верный ответ, ")
                                      : "Ответ номер " + std::to_string(a) + ", ") +
                        tail;
            }
            text += Cp1251(line) + "\r\n";
            if (picture) {
                entries.push_back({"p" + id + ".j", Scene(240, 89, random)});
                set.pictures++;
                set.pictureBytes += entries.back().bytes.size();
            }
        }
    }
    entries[0] = {"exam.txt", std::vector<std::uint8_t>(text.begin(), text.end())};
    set.questionFileBytes = text.size();
    std::string error;
    if (!WriteContainer(path.string(), entries, &error)) {
        std::fprintf(stderr, "cannot write the container: %s\n", error.c_str());
        std::exit(1);
    }
    std::fprintf(stderr,
                 "shaped set: question file %zu bytes, %d pictures of %zu bytes on average\n",
                 set.questionFileBytes, set.pictures,
                 set.pictures ? set.pictureBytes / static_cast<std::size_t>(set.pictures) : 0);
    return set;
}

}  // namespace vkbench
