// Writes a full-size synthetic ticket collection for timing the importer:
// 40 tickets of 20 questions, 540 of them with a picture of their own, each
// a WebP of 600 x 225 under a ".jpg" name, as real copies of the collection
// have them.
//
//   vk_bench_import_collection DIR [PICTURES]
#include <webp/encode.h>

#include <algorithm>
#include <cmath>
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

// The reference as the public collection lays it out: 8 groups of 310
// signs and plates and 47 markings in 2 groups, each with an SVG picture of
// some detail (two of them broken, a few descriptions null), and 118 lines
// of penalties in the collection's spellings ("ч. 31", "264.1 УК РФ").
std::string SignSvg(int i, const std::string& number) {
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300\" height=\"300\" "
                      "viewBox=\"0 0 300 300\">\n";
    const char* fills[] = {"#ffffff", "#ffd700", "#1e5aa0", "#ffffff"};
    svg += i % 3 == 0 ? "<path d=\"M150 12 L290 270 L10 270 Z\" fill=\"#fff\" stroke=\"#d00\" stroke-width=\"22\"/>\n"
                      : std::string("<circle cx=\"150\" cy=\"150\" r=\"135\" fill=\"") + fills[i % 4] +
                            "\" stroke=\"#d00\" stroke-width=\"24\"/>\n";
    // A figure of many points, as the collection's drawn symbols have.
    svg += "<path fill=\"#000\" d=\"M90 200";
    for (int k = 0; k < 160; ++k) {
        const double a = k * 6.2831853 / 160;
        char point[48];
        std::snprintf(point, sizeof point, " L%.2f %.2f", 150 + (55 + 15 * ((k + i) % 5)) * std::cos(a),
                      160 + 45 * std::sin(a * 2));
        svg += point;
    }
    svg += " Z\"/>\n<text x=\"150\" y=\"285\" font-size=\"28\" text-anchor=\"middle\">" +
           number + "</text>\n</svg>\n";
    return svg;
}

void WriteReference(const fs::path& root) {
    const char* signGroups[] = {"Предупреждающие знаки", "Знаки приоритета", "Запрещающие знаки",
                                "Предписывающие знаки", "Знаки особых предписаний",
                                "Информационные знаки", "Знаки сервиса",
                                "Знаки дополнительной информации (таблички)"};
    const int signCounts[] = {48, 13, 42, 28, 78, 51, 18, 32};  // 310
    fs::create_directories(root / "signs");
    fs::create_directories(root / "markup");
    fs::create_directories(root / "penalties");
    fs::create_directories(root / "images" / "signs");
    fs::create_directories(root / "images" / "markup");
    nlohmann::ordered_json signs = nlohmann::ordered_json::object();
    int made = 0;
    for (int g = 0; g < 8; ++g) {
        nlohmann::ordered_json group = nlohmann::ordered_json::object();
        for (int k = 1; k <= signCounts[g]; ++k, ++made) {
            const std::string number = std::to_string(g + 1) + "." + std::to_string(k);
            std::string file = std::to_string(g + 1) + "_" + std::to_string(k) + ".svg";
            std::string svg = SignSvg(made, number);
            if (made == 57 || made == 203) svg.resize(svg.size() / 3);  // broken
            std::ofstream(root / "images" / "signs" / file) << svg;
            nlohmann::ordered_json entry = {{"number", number},
                                            {"title", "Название знака " + number},
                                            {"image", "./images/signs/" + file}};
            if (made % 9 == 0) entry["description"] = nullptr;
            else entry["description"] = "Описание знака " + number + ": где&nbsp;ставится, "
                                        "что&nbsp;означает и&nbsp;что требует от водителя.";
            group[number] = entry;
        }
        signs[signGroups[g]] = group;
    }
    std::ofstream(root / "signs" / "signs.json") << signs.dump(2);

    nlohmann::ordered_json markup = nlohmann::ordered_json::object();
    const char* markGroups[] = {"Горизонтальная разметка", "Вертикальная разметка"};
    const int markCounts[] = {40, 7};  // 47
    for (int g = 0; g < 2; ++g) {
        nlohmann::ordered_json group = nlohmann::ordered_json::object();
        for (int k = 1; k <= markCounts[g]; ++k) {
            const std::string number = std::to_string(g + 1) + "." + std::to_string(k);
            const std::string file = std::to_string(g + 1) + "_" + std::to_string(k) + ".svg";
            std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 600 250\">"
                              "<rect width=\"600\" height=\"250\" fill=\"#777\"/>";
            for (int d = 0; d < 12; ++d)
                svg += "<rect x=\"" + std::to_string(d * 50) + "\" y=\"118\" width=\"" +
                       std::to_string(10 + 3 * (k % 10)) + "\" height=\"14\" fill=\"#fff\"/>";
            svg += "</svg>";
            std::ofstream(root / "images" / "markup" / file) << svg;
            group[number] = {{"number", number},
                             {"image", "./images/markup/" + file},
                             {"description", "Линия разметки " + number + " и её значение."}};
        }
        markup[markGroups[g]] = group;
    }
    std::ofstream(root / "markup" / "markup.json") << markup.dump(2);

    std::ofstream penalties(root / "penalties" / "penalties.json");
    for (int i = 0; i < 118; ++i) {
        std::string article = "12." + std::to_string(1 + i % 37);
        if (i % 4 == 1) article += " ч. " + std::to_string(1 + i % 6);
        if (i % 17 == 3) article += " ч. 31";
        if (i % 40 == 7) article = "264.1 УК РФ";
        penalties << nlohmann::json{{"article_part", article},
                                    {"text", "Состав правонарушения номер " + std::to_string(i + 1)},
                                    {"penalty", "штраф в размере " + std::to_string(500 * (1 + i % 10)) +
                                                    " рублей"}}
                         .dump()
                  << "\n";
    }
    std::printf("reference: 310 signs, 47 markings, 118 penalty lines in %s\n", root.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DIR [PICTURES] [--reference]\n", argv[0]);
        return 2;
    }
    const fs::path root = argv[1];
    const int pictures = argc > 2 && argv[2][0] != '-' ? std::atoi(argv[2]) : 540;
    for (int i = 2; i < argc; ++i)
        if (std::string(argv[i]) == "--reference") WriteReference(root);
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
