/* The floor of start-up: a plain C program that reads what the program reads
 * before its first frame (the container's header and directory and the
 * question file) and touches every byte with the vectorised XOR of
 * xor_floor.h, nothing else.
 * usage: floor_start CONTAINER DIRECTORY_END QUESTION_OFFSET QUESTION_SIZE */
#include <stdio.h>
#include <stdlib.h>

#include "xor_floor.h"

static unsigned Touch(FILE* in, long offset, long size) {
    static unsigned char buffer[1 << 16];
    unsigned x = 0;
    if (fseek(in, offset, SEEK_SET) != 0) return 0;
    while (size > 0) {
        size_t want = size < (long)sizeof buffer ? (size_t)size : sizeof buffer;
        size_t got = fread(buffer, 1, want, in);
        if (got == 0) break;
        x ^= VkXorBytes(buffer, got);
        size -= (long)got;
    }
    return x;
}

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    FILE* in = fopen(argv[1], "rb");
    if (!in) return 1;
    const long directoryEnd = atol(argv[2]), offset = atol(argv[3]), size = atol(argv[4]);
    unsigned x = Touch(in, 0, directoryEnd) ^ Touch(in, offset, size);
    fclose(in);
    return x == 256 ? 3 : 0; /* never: keeps the work */
}
