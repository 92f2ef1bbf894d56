// Memory status from /proc/meminfo, the heap's set-up and the prefault of
// large blocks.
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/memory_blocks.h"
#include "platform/system.h"

namespace hh {

void GlobalMemoryStatus(MemoryStatus* out) {
    if (!out) return;
    *out = MemoryStatus{};
    out->length = sizeof(MemoryStatus);
    unsigned long long totalKb = 0, availKb = 0, swapTotalKb = 0, swapFreeKb = 0;
    if (std::FILE* f = std::fopen("/proc/meminfo", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            unsigned long long value = 0;
            if (std::sscanf(line, "MemTotal: %llu", &value) == 1) totalKb = value;
            else if (std::sscanf(line, "MemAvailable: %llu", &value) == 1) availKb = value;
            else if (std::sscanf(line, "SwapTotal: %llu", &value) == 1) swapTotalKb = value;
            else if (std::sscanf(line, "SwapFree: %llu", &value) == 1) swapFreeKb = value;
        }
        std::fclose(f);
    }
    out->totalPhys = static_cast<std::size_t>(totalKb * 1024);
    out->availPhys = static_cast<std::size_t>(availKb * 1024);
    out->totalPageFile = static_cast<std::size_t>((totalKb + swapTotalKb) * 1024);
    out->availPageFile = static_cast<std::size_t>((availKb + swapFreeKb) * 1024);
    out->totalVirtual = out->totalPageFile;
    out->availVirtual = out->availPageFile;
    if (totalKb > 0 && availKb <= totalKb) {
        out->memoryLoad = static_cast<DWORD>(100 - availKb * 100 / totalKb);
    }
}

void SetUpHeap() {
    // A mapping of its own costs a block two system calls and a fresh
    // mapping's pages each time; a freed one returned to the system comes
    // back as new pages to fault in again.
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 8 << 20);
    // The heap grows by at least 2 MiB a time, so the start-up's few
    // megabytes take a few system calls rather than one every 128 KiB
    // (address space only: a page is made when first written).
    mallopt(M_TOP_PAD, 2 << 20);
}

void PrefaultForWrite(void* block, std::size_t size) {
#ifdef MADV_POPULATE_WRITE
    static const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto at = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t start = (at + page - 1) & ~(page - 1);
    const std::uintptr_t end = (at + size) & ~(page - 1);
    if (end > start + 4 * page)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#else
    (void)block;
    (void)size;
#endif
}

}  // namespace hh
