// Runs of pixels a vector at a time: fills and streamed copies of every
// length from any alignment, and the first and last differences of two
// runs wherever they lie, against the plain answer one pixel at a time.

#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/internal.h"

namespace {

using namespace hh::gdi;

constexpr std::size_t kLengths[] = {0, 1, 3, 7, 8, 9, 15, 16, 17, 31, 33, 720};

TEST(GdiPixelRows, FillsAndStreamedCopiesWriteExactlyTheirRun) {
    for (std::size_t offset = 0; offset < 8; ++offset) {
        for (std::size_t n : kLengths) {
            std::vector<std::uint32_t> row(n + 16, 0xAAAAAAu), src(n + 16);
            for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<std::uint32_t>(i * 7919);
            FillPixels(row.data() + offset, n, 0x123456u);
            for (std::size_t i = 0; i < row.size(); ++i)
                ASSERT_EQ(row[i], i >= offset && i < offset + n ? 0x123456u : 0xAAAAAAu)
                    << "fill of " << n << " from " << offset << ", at " << i;
            StreamPixels(row.data() + offset, src.data() + 3, n);
            EndStreaming();
            for (std::size_t i = 0; i < row.size(); ++i)
                ASSERT_EQ(row[i], i >= offset && i < offset + n ? src[i - offset + 3] : 0xAAAAAAu)
                    << "copy of " << n << " from " << offset << ", at " << i;
        }
    }
}

TEST(GdiPixelRows, TheFirstAndLastDifferencesAreFoundWhereverTheyLie) {
    for (std::size_t n : kLengths) {
        if (n == 0) continue;
        const std::vector<std::uint32_t> a(n, 0x808080u);
        // No difference, one anywhere, two anywhere.
        std::vector<std::vector<std::size_t>> places = {{}};
        for (std::size_t i = 0; i < n; ++i) places.push_back({i});
        for (std::size_t i = 0; i < n; i += 5)
            for (std::size_t j = i; j < n; j += 3) places.push_back({i, j});
        for (const auto& at : places) {
            std::vector<std::uint32_t> b = a;
            for (std::size_t i : at) b[i] = 0x808081u;
            std::size_t first = n, end = 0;
            for (std::size_t i = 0; i < n; ++i)
                if (a[i] != b[i]) {
                    first = std::min(first, i);
                    end = i + 1;
                }
            ASSERT_EQ(FirstDifference(a.data(), b.data(), n), first) << n;
            if (first == n) continue;
            for (std::size_t from : {std::size_t{0}, first})
                ASSERT_EQ(EndOfDifferences(a.data(), b.data(), from, n), end)
                    << "length " << n << ", first " << first << ", from " << from;
        }
    }
}

}  // namespace
