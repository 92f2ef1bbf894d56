/* The floor loop of the benchmarks that read bytes: XOR of every byte of a
 * buffer, sixteen bytes a step in four independent vector registers. The
 * vector type keeps it vectorised at -O2, where GCC leaves a plain byte loop
 * scalar (and a scalar floor would flatter whatever is measured against it).
 * Checked in the built benchmarks with `objdump -d --no-show-raw-insn`:
 * in bench_floor_start (static, aligned buffer) the step is four
 * `pxor (%rdx),%xmm0`-style 16-byte XORs from memory; in
 * bench_platform_pairs's LoadBank four `movdqu -0x40(%rbx,%rax,1),%xmm4`
 * loads and four `pxor %xmm4,%xmm0` a 64-byte step.
 * Usable from C and C++. */
#ifndef VK_BENCH_XOR_FLOOR_H
#define VK_BENCH_XOR_FLOOR_H

#include <stddef.h>
#include <string.h>

typedef unsigned long long VkXorLanes __attribute__((vector_size(16)));

static inline unsigned VkXorBytes(const unsigned char* p, size_t n) {
    VkXorLanes a = {0, 0}, b = {0, 0}, c = {0, 0}, d = {0, 0};
    size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        VkXorLanes w, x, y, z;
        memcpy(&w, p + i, 16);
        memcpy(&x, p + i + 16, 16);
        memcpy(&y, p + i + 32, 16);
        memcpy(&z, p + i + 48, 16);
        a ^= w;
        b ^= x;
        c ^= y;
        d ^= z;
    }
    a ^= b ^ c ^ d;
    unsigned long long folded = a[0] ^ a[1];
    for (; i < n; ++i) folded ^= p[i];
    folded ^= folded >> 32;
    folded ^= folded >> 16;
    folded ^= folded >> 8;
    return (unsigned)(folded & 0xFF);
}

#endif
