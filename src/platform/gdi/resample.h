// Resampling of 32-bit pictures (0x??RRGGBB; the fourth byte is ignored and
// comes out zero): area averaging where there are more source pixels than
// output pixels, linear interpolation where there are fewer, each axis on
// its own.
#pragma once

#include <cstdint>

namespace hh::gdi {

// In floating point: the pixels a picture shows at the device's
// resolution, which every screenshot and pixel test at scale 1 holds.
void ResampleExact(const std::uint32_t* src, int sw, int sh, std::uint32_t* dst, int dw, int dh);

// Told of each output row as soon as it is made (while it is still in the
// processor's cache): row y of the output, dw pixels.
struct RowSink {
    void (*row)(void* context, int y, const std::uint32_t* pixels) = nullptr;
    void* context = nullptr;
};

// In fixed point (weights in 1/16384, sums kept at 1/128 of a level between
// the two passes), vectorised where the processor allows: within one level
// of ResampleExact in every channel, for the pictures of surfaces of a
// higher scale, drawn while the learner waits.
void ResampleFast(const std::uint32_t* src, int sw, int sh, std::uint32_t* dst, int dw, int dh,
                  RowSink sink = {});

// ResampleFast's arithmetic one channel at a time, without vector
// instructions: the same output to the bit (for tests of the vector paths).
void ResampleFastPlain(const std::uint32_t* src, int sw, int sh, std::uint32_t* dst, int dw,
                       int dh);

}  // namespace hh::gdi
