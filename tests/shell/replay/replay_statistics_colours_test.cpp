// The statistics page in pixels: after a learning run and with counters
// already in the statistics file, each ticket's bar is filled in proportion
// to its learned questions, light green from 18, pale yellow from 14, pink
// below, read back from a replay screenshot.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/scramble.h"
#include "support/png.h"
#include "support/replay_session.h"

namespace replay {
namespace {

// COLORREF values are 0x00BBGGRR; the screenshot gives 0xRRGGBB.
constexpr std::uint32_t Rgb(std::uint32_t colorref) {
    return ((colorref & 0xFF) << 16) | (colorref & 0xFF00) | ((colorref >> 16) & 0xFF);
}
constexpr std::uint32_t GREEN = Rgb(0xDAFFCC);
constexpr std::uint32_t YELLOW = Rgb(0xE5FFF8);
constexpr std::uint32_t PINK = Rgb(0xE6CCFF);
constexpr std::uint32_t WHITE = 0xFFFFFF;
constexpr int CLIENT_TOP = 26;  // below the task bar
constexpr int SCREEN_WIDTH = 240;
// The bars' width: the client width as the screen host reports it, right -
// left + 1 of the client rectangle, one more than the 240 pixels on screen.
constexpr int BAR_WIDTH = 241;

using Image = vktest::RgbImage;
using vktest::ReadPng;

// A statistics file whose plain record has the given counters.
struct Counters {
    std::array<std::array<std::int16_t, 2>, 800> entries{};  // asked, correct
    void Set(int ticket, int question, int asked, int correct) {
        entries[(ticket - 1) * 20 + (question - 1)] = {static_cast<std::int16_t>(asked),
                                                       static_cast<std::int16_t>(correct)};
    }
    void Write(const fs::path& file) const {
        std::vector<std::uint8_t> record(3224, 0);
        for (std::size_t k = 0; k < entries.size(); ++k) {
            for (int f = 0; f < 2; ++f) {
                const auto v = static_cast<std::uint16_t>(entries[k][f]);
                record[0x14 + 4 * k + 2 * f] = static_cast<std::uint8_t>(v & 0xFF);
                record[0x14 + 4 * k + 2 * f + 1] = static_cast<std::uint8_t>(v >> 8);
            }
        }
        DeriveScrambleTable();
        ScrambleBytes(record.data(), static_cast<std::int32_t>(record.size()), 0);
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(record.data()),
                   static_cast<std::streamsize>(record.size()));
    }
};

// "ProgressBar y=Y h=H ..." → Y and H.
bool Geometry(const std::string& line, int* y, int* h) {
    std::istringstream in(line);
    std::string cls, ys, hs;
    in >> cls >> ys >> hs;
    if (cls != "ProgressBar" || ys.rfind("y=", 0) != 0 || hs.rfind("h=", 0) != 0) return false;
    *y = std::stoi(ys.substr(2));
    *h = std::stoi(hs.substr(2));
    return true;
}

TEST(StatisticsColours, BarsShowTheLearnedCountInTheirColourAndLength) {
    AppFolder app(true);
    Counters seeded;
    for (int q = 1; q <= 18; ++q) seeded.Set(2, q, 1, 1);      // 18 learned
    for (int q = 1; q <= 17; ++q) seeded.Set(3, q, 3, 3);      // 17
    for (int q = 1; q <= 14; ++q) seeded.Set(4, q, 1, 1);      // 14
    for (int q = 1; q <= 13; ++q) seeded.Set(5, q, 1, 1);      // 13
    for (int q = 1; q <= 20; ++q) seeded.Set(6, q, 2, 2);      // 20
    for (int q = 1; q <= 20; ++q) seeded.Set(7, q, 5, 4);      // 80 per cent: none learned
    for (int q = 1; q <= 9; ++q) seeded.Set(8, q, 6, 5);       // 83 per cent
    for (int q = 10; q <= 18; ++q) seeded.Set(8, q, 100, 81);  // 81 per cent: 18 learned
    for (int q = 19; q <= 20; ++q) seeded.Set(8, q, 100, 80);
    seeded.Write(app.Dir() / "vireskal.cfg");

    Session s(app);
    // A learning run on ticket 1 (tapped on the chooser): questions 1 to 3
    // answered wrong first, so 17 of its questions end up learned.
    s.Send("command 32773");
    s.Send("tap 23 62");
    ASSERT_EQ(Field(s.State(), "question"), "1-1");
    for (int n = 1; n <= 20; ++n) {
        if (n <= 3) {
            const int right = ButtonWithText(s.Widgets(), "Верный ответ");
            s.Send("key " + std::to_string(right == 1 ? 2 : 1));
            s.Send("box OK");
        }
        const int right = ButtonWithText(s.Widgets(), "Верный ответ");
        ASSERT_GT(right, 0);
        s.Send("key " + std::to_string(right));
    }
    s.Send("box OK");  // the run's result
    s.Send("command 32788");
    const std::vector<std::string> w = s.Widgets();
    ASSERT_EQ(w.size(), 43u);
    ASSERT_EQ(w[0], "panel y=0");
    const fs::path shot = app.Root() / "statistics.png";
    s.Send("screenshot " + shot.string());
    ASSERT_EQ(s.Finish().status, 0);

    Image image;
    ASSERT_TRUE(ReadPng(shot, &image));
    ASSERT_EQ(image.width, SCREEN_WIDTH);

    struct Expected {
        int learned;
        std::uint32_t colour;  // of the filled part; white for an empty bar
    };
    const std::array<Expected, 10> expected{{{17, YELLOW},
                                             {18, GREEN},
                                             {17, YELLOW},
                                             {14, YELLOW},
                                             {13, PINK},
                                             {20, GREEN},
                                             {0, WHITE},
                                             {18, GREEN},
                                             {0, WHITE},
                                             {0, WHITE}}};
    for (int t = 1; t <= static_cast<int>(expected.size()); ++t) {
        SCOPED_TRACE("ticket " + std::to_string(t));
        const std::string& line = w[2 + t];
        EXPECT_NE(line.find("text=\"" + std::to_string(t) +
                            "\" value=" + std::to_string(expected[t - 1].learned) + "/20"),
                  std::string::npos)
            << line;
        int y = 0, h = 0;
        ASSERT_TRUE(Geometry(line, &y, &h)) << line;
        const int row = CLIENT_TOP + y + h / 2;
        ASSERT_LT(row, image.height);
        // The bar begins at its black left edge, right of the caption column.
        int left = -1;
        for (int x = 25; x < SCREEN_WIDTH / 2 && left < 0; ++x)
            if (image.At(x, row) == 0) left = x;
        ASSERT_GT(left, 0) << "no bar on row " << row;
        const std::uint32_t inside = image.At(left + 1, row);
        EXPECT_EQ(inside, expected[t - 1].colour) << std::hex << inside;
        // The filled part runs from the left edge to learned / 20 of the bar,
        // inside its own one-pixel border (the right one falls on the
        // outline's for a full bar).
        int filled = 0;
        while (left + 1 + filled < SCREEN_WIDTH && image.At(left + 1 + filled, row) == inside)
            ++filled;
        if (expected[t - 1].learned > 0) {
            const int end = left + (BAR_WIDTH - left - 1) * expected[t - 1].learned / 20;
            EXPECT_EQ(filled, end - left - 2);
        }
        // The outline closes at the right edge of the page.
        EXPECT_EQ(image.At(SCREEN_WIDTH - 1, row), 0u);
    }
}

}  // namespace
}  // namespace replay
