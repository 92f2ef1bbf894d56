// The glyph file beside the learner's files: the first run writes it, the
// next run draws the same pixels from it and leaves it as it is, and a
// damaged one is replaced whole.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "support/replay_session.h"

namespace replay {
namespace {

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ReplayGlyphFile, AStartFromTheFileDrawsTheSamePixels) {
    AppFolder app(true);
    const fs::path cache = app.Dir() / "glyph-cache.bin";
    auto shoot = [&](const std::string& name) {
        const fs::path shot = app.Root() / name;
        const Result r =
            RunWithInput(app, {"--headless", "--replay", "-"}, "screenshot " + shot.string() + "\n");
        EXPECT_EQ(r.status, 0) << r.errors;
        return ReadAll(shot);
    };
    const std::string first = shoot("first.png");
    ASSERT_FALSE(first.empty());
    const std::string written = ReadAll(cache);
    ASSERT_FALSE(written.empty()) << "no glyph file after the first run";

    EXPECT_EQ(shoot("second.png"), first);
    EXPECT_EQ(ReadAll(cache), written) << "rewritten with nothing new";

    // Cut short: the run draws with FreeType and writes the file whole again.
    std::ofstream(cache, std::ios::binary | std::ios::trunc) << written.substr(0, written.size() / 3);
    EXPECT_EQ(shoot("third.png"), first);
    EXPECT_EQ(ReadAll(cache).size(), written.size());
    EXPECT_EQ(shoot("fourth.png"), first);
}

}  // namespace
}  // namespace replay
