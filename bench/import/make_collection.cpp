// Writes a full-size synthetic ticket collection for timing the importer:
// 40 tickets of 20 questions, 540 of them with a picture of their own, each
// a WebP of 600 x 225 under a ".jpg" name, as real copies of the collection
// have them.
//
//   vk_bench_import_collection DIR [PICTURES]
#include <webp/encode.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A road-sign-like scene: sky and ground gradients, a few discs and bars, and
// a little noise, so pictures compress and decode like drawn photographs.
std::vector<std::uint8_t> Scene(int width, int height, std::uint32_t seed) {
    std::vector<std::uint8_t> px(std::size_t(width) * height * 3);
    std::uint32_t state = seed * 2654435761u + 1;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    int cx = int(next() % unsigned(width)), cy = int(next() % unsigned(height)),
        r = 30 + int(next() % 60);
    int bar = int(next() % unsigned(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &px[(std::size_t(y) * width + x) * 3];
            bool sky = y < height / 2;
            int n = int(next() % 16) - 8;
            p[0] = std::uint8_t(std::clamp((sky ? 120 : 90) + x * 60 / width + n, 0, 255));
            p[1] = std::uint8_t(std::clamp((sky ? 170 : 110) - y * 40 / height + n, 0, 255));
            p[2] = std::uint8_t(std::clamp((sky ? 230 : 80) + n, 0, 255));
            int dx = x - cx, dy = y - cy;
            if (dx * dx + dy * dy < r * r) {
                bool ring = dx * dx + dy * dy > (r - 8) * (r - 8);
                p[0] = ring ? 220 : 250;
                p[1] = ring ? 30 : 250;
                p[2] = ring ? 40 : 250;
            }
            if (y >= bar && y < bar + 10 && x % 40 < 25) p[0] = p[1] = p[2] = 245;
        }
    return px;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DIR [PICTURES]\n", argv[0]);
        return 2;
    }
    const fs::path root = argv[1];
    const int pictures = argc > 2 ? std::atoi(argv[2]) : 540;
    const fs::path tickets = root / "questions" / "A_B" / "tickets",
                   images = root / "images" / "A_B";
    fs::create_directories(tickets);
    fs::create_directories(images);
    int made = 0;
    for (int t = 1; t <= 40; ++t) {
        nlohmann::json ticket = nlohmann::json::array();
        for (int q = 1; q <= 20; ++q) {
            const int index = (t - 1) * 20 + (q - 1);
            std::string image = "./images/no_image.jpg";
            // Spread the pictured questions evenly over the 800.
            if (index * pictures / 800 != (index + 1) * pictures / 800 && made < pictures) {
                char name[40];
                std::snprintf(name, sizeof name, "%032x", unsigned(index * 7919 + 17));
                std::vector<std::uint8_t> rgb = Scene(600, 225, std::uint32_t(index));
                std::uint8_t* out = nullptr;
                std::size_t size = WebPEncodeRGB(rgb.data(), 600, 225, 600 * 3, 80, &out);
                std::ofstream(images / (std::string(name) + ".jpg"), std::ios::binary)
                    .write(reinterpret_cast<const char*>(out), std::streamsize(size));
                WebPFree(out);
                image = "./images/A_B/" + std::string(name) + ".jpg";
                ++made;
            }
            nlohmann::json answers = nlohmann::json::array();
            const int count = 2 + index % 4, correct = 1 + index % count;
            for (int a = 1; a <= count; ++a)
                answers.push_back({{"answer_text", "Вариант ответа номер " + std::to_string(a) +
                                                       " на этот вопрос"},
                                   {"is_correct", a == correct}});
            ticket.push_back(
                {{"title", "Вопрос " + std::to_string(q)},
                 {"ticket_number", "Билет " + std::to_string(t)},
                 {"ticket_category", "A,B,M"},
                 {"image", image},
                 {"question", "Текст вопроса " + std::to_string(t) + "." + std::to_string(q) +
                                  ": в каком случае водитель «обязан» уступить дорогу — здесь?"},
                 {"answers", answers},
                 {"correct_answer", "Правильный ответ: " + std::to_string(correct)},
                 {"answer_tip",
                  "Пояснение к вопросу: пункт 13.9 Правил.\nВторая строка пояснения."},
                 {"topic", {"Проезд перекрёстков"}},
                 {"id", "5d41402abc4b2a76b9719d911017c592"}});
        }
        std::ofstream(tickets / ("Билет " + std::to_string(t) + ".json")) << ticket.dump(2);
    }
    std::printf("%d tickets, 800 questions, %d WebP pictures of 600 x 225 in %s\n", 40, made,
                root.c_str());
    return 0;
}
