// Derivation of the scramble table and the position-keyed XOR.
#include "data/scramble.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

const std::uint8_t ScrambleSeed[SCRAMBLE_SEED_SIZE] = {
    0x5C, 0xE3, 0x17, 0xA9, 0x62, 0x0D, 0xB4, 0x7F, 0x38, 0xC6, 0x91, 0x2B, 0xF0, 0x4E, 0x85, 0xDA,
};

std::uint8_t ScrambleTable[SCRAMBLE_TABLE_SIZE];

namespace {
// The table twice over, so that the key for any start phase is one
// contiguous run of 256 bytes; filled with the table.
std::uint8_t doubledTable[2 * SCRAMBLE_TABLE_SIZE];
}  // namespace

void DeriveScrambleTable() {
    const std::uint8_t* s = ScrambleSeed;
    std::uint8_t t[SCRAMBLE_TABLE_SIZE];
    for (int j = 0; j < SCRAMBLE_TABLE_SIZE; ++j) {
        const int seed = s[j % SCRAMBLE_SEED_SIZE];
        t[j] = static_cast<std::uint8_t>(seed + s[(seed + j) % SCRAMBLE_SEED_SIZE]);
    }
    // In place: each step reads what the earlier steps left.
    for (int j = 0; j < SCRAMBLE_MIX_STEPS; ++j) {
        t[j % SCRAMBLE_TABLE_SIZE] = static_cast<std::uint8_t>(
            t[(j + SCRAMBLE_MIX_OFFSET) % SCRAMBLE_TABLE_SIZE] ^ s[j % SCRAMBLE_SEED_SIZE]);
    }
    // Derived aside and written only when it differs: a second call (the
    // importer's, on a worker thread of the program) changes nothing that
    // another thread reads.
    if (std::memcmp(ScrambleTable, t, SCRAMBLE_TABLE_SIZE) == 0 &&
        std::memcmp(doubledTable, t, SCRAMBLE_TABLE_SIZE) == 0)
        return;
    std::memcpy(ScrambleTable, t, SCRAMBLE_TABLE_SIZE);
    std::memcpy(doubledTable, t, SCRAMBLE_TABLE_SIZE);
    std::memcpy(doubledTable + SCRAMBLE_TABLE_SIZE, t, SCRAMBLE_TABLE_SIZE);
}

void ScrambleBytes(std::uint8_t* buffer, std::int32_t length, std::int32_t startPosition) {
    if (!buffer || length <= 0) return;
    // The phase of the first byte; the key then runs on from there.
    const std::int64_t start = startPosition;
    const int phase = static_cast<int>(((start % SCRAMBLE_TABLE_SIZE) + SCRAMBLE_TABLE_SIZE) %
                                       SCRAMBLE_TABLE_SIZE);
    const std::uint8_t* key = doubledTable + phase;
    std::int32_t i = 0;
    // Whole periods, sixteen bytes at a time where the processor has SSE2,
    // eight otherwise (the key may not be assumed apart from the buffer, so
    // byte by byte the compiler keeps it scalar).
    for (; length - i >= SCRAMBLE_TABLE_SIZE; i += SCRAMBLE_TABLE_SIZE) {
        std::uint8_t* block = buffer + i;
#if defined(__SSE2__)
        for (int k = 0; k < SCRAMBLE_TABLE_SIZE; k += 16) {
            const __m128i word = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + k));
            const __m128i mask = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key + k));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(block + k), _mm_xor_si128(word, mask));
        }
#else
        for (int k = 0; k < SCRAMBLE_TABLE_SIZE; k += 8) {
            std::uint64_t word = 0;
            std::uint64_t mask = 0;
            std::memcpy(&word, block + k, 8);
            std::memcpy(&mask, key + k, 8);
            word ^= mask;
            std::memcpy(block + k, &word, 8);
        }
#endif
    }
    for (int k = 0; i < length; ++i, ++k) buffer[i] ^= key[k];
}
