// The program's resources as the window system reads them.

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "resources/resources.h"

namespace {

std::uint32_t U32(const unsigned char* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24;
}

// The icon carries five images: 32 × 32 and 16 × 16 in 16 colours, then
// 48 × 48, 32 × 32 and 16 × 16 in 256 colours; each a BMP file of that size
// and depth.
TEST(Resources, IconHasItsFiveImages) {
    const hh::ResourceTable& t = ProgramResources();
    ASSERT_EQ(t.icons.size(), 1u);
    const auto& icon = t.icons[0];
    EXPECT_EQ(icon.id, IDI_PROGRAM);
    const std::vector<std::pair<int, int>> expected = {{32, 4}, {16, 4}, {48, 8}, {32, 8}, {16, 8}};
    ASSERT_EQ(icon.data.size(), expected.size());
    ASSERT_EQ(icon.sizes.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const unsigned char* b = icon.data[i];
        ASSERT_NE(b, nullptr) << i;
        ASSERT_GE(icon.sizes[i], 54u) << i;
        EXPECT_EQ(b[0], 'B');
        EXPECT_EQ(b[1], 'M');
        EXPECT_EQ(static_cast<int>(U32(b + 18)), expected[i].first) << i;
        EXPECT_EQ(static_cast<int>(U32(b + 22)), expected[i].first) << i;
        EXPECT_EQ(b[28], expected[i].second) << i;
    }
}

}  // namespace
