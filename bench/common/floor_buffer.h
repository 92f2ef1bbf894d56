// The output buffer of a decode floor, placed where the decode is fastest.
//
// libjpeg-turbo's tjDecompress2 of the same bytes takes very different times
// depending on where its output rows start relative to the processor's
// 64-byte lines: rows that start on 32 bytes are written with stores that go
// past the cache. Measured on a 240 x 89 picture (row pitch 960 bytes): 76 us
// at 8, 16, 24 or 48 bytes past a line, 83 us on a line, 121 us at 32 past it;
// on a 604 px wide one the fastest start is 8 or 24. A buffer from the heap
// lands on any of these, so a floor that decodes into one moves by up to 60 %
// between runs and flatters the figure beside it. FloorBuffer times a few
// decodes at every 8-byte start within a line and keeps the fastest, so the
// floor is as fast as the library can be for that picture.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <vector>

namespace vkbench {

class FloorBuffer {
public:
    // Room for bytes of output at any start within a 64-byte line.
    explicit FloorBuffer(std::size_t bytes)
        : base_(static_cast<unsigned char*>(std::aligned_alloc(4096, Rounded(bytes + 64)))) {}

    // decode(out) decodes the floor's picture into out. Times it at each
    // start and keeps the fastest (the median of a few decodes each).
    template <typename Decode>
    void Calibrate(Decode&& decode, int decodesPerStart = 15) {
        double best = 0;
        for (std::size_t offset = 0; offset < 64; offset += 8) {
            std::vector<double> times;
            for (int i = 0; i < decodesPerStart; ++i) {
                const auto t0 = std::chrono::steady_clock::now();
                decode(base_.get() + offset);
                times.push_back(
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
            }
            std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
            const double median = times[times.size() / 2];
            if (offset == 0 || median < best) {
                best = median;
                offset_ = offset;
            }
        }
    }

    unsigned char* data() const { return base_.get() + offset_; }
    std::size_t offset() const { return offset_; }

private:
    static std::size_t Rounded(std::size_t n) { return (n + 4095) / 4096 * 4096; }
    struct Free {
        void operator()(unsigned char* p) const { std::free(p); }
    };
    std::unique_ptr<unsigned char, Free> base_;
    std::size_t offset_ = 0;
};

}  // namespace vkbench
