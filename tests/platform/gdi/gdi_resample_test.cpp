// The fixed-point resampler against the floating-point one: the same
// picture within a level in every channel, the vector paths the same to
// the bit as the plain arithmetic, the fourth byte always cleared.

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "platform/gdi/resample.h"

namespace {

using namespace hh::gdi;

struct Sizes {
    int sw, sh, dw, dh;
};

// Enlarging and shrinking by less and more than two, sides of one pixel,
// widths that are no multiple of four, the same size.
constexpr Sizes kCases[] = {
    {604, 40, 720, 48},  {604, 40, 480, 32}, {604, 31, 241, 13}, {50, 50, 13, 11},
    {1, 5, 3, 7},        {7, 1, 3, 1},       {1, 1, 5, 2},       {5, 3, 5, 3},
    {9, 9, 1, 1},        {30, 17, 61, 35},
};

TEST(GdiResample, FixedPointMatchesTheExactResamplingWithinALevel) {
    std::mt19937 random(7);
    for (const Sizes& c : kCases) {
        // Noise and hard edges, with anything in the fourth byte.
        std::vector<std::uint32_t> src(static_cast<std::size_t>(c.sw) * c.sh);
        for (std::size_t i = 0; i < src.size(); ++i)
            src[i] = (i / 3) % 2 ? static_cast<std::uint32_t>(random())
                                 : (random() % 2 ? 0xFFFFFFFFu : 0xFF000000u);
        const std::size_t n = static_cast<std::size_t>(c.dw) * c.dh;
        std::vector<std::uint32_t> exact(n), fast(n + 1, 0xDEADBEEF), plain(n, 0xDEADBEEF);
        ResampleExact(src.data(), c.sw, c.sh, exact.data(), c.dw, c.dh);
        ResampleFast(src.data(), c.sw, c.sh, fast.data(), c.dw, c.dh);
        ResampleFastPlain(src.data(), c.sw, c.sh, plain.data(), c.dw, c.dh);
        const std::string name = std::to_string(c.sw) + "x" + std::to_string(c.sh) + " to " +
                                 std::to_string(c.dw) + "x" + std::to_string(c.dh);
        EXPECT_EQ(fast[n], 0xDEADBEEFu) << name << ": written past the end";
        fast.resize(n);
        EXPECT_EQ(fast, plain) << name;
        int worst = 0;
        for (std::size_t i = 0; i < n; ++i) {
            ASSERT_EQ(fast[i] >> 24, 0u) << name << " at " << i;
            for (int shift : {0, 8, 16}) {
                const int a = static_cast<int>((fast[i] >> shift) & 0xFF);
                const int b = static_cast<int>((exact[i] >> shift) & 0xFF);
                worst = std::max(worst, std::abs(a - b));
            }
        }
        EXPECT_LE(worst, 1) << name;
    }
}

}  // namespace
