// A byte buffer whose resize leaves the new bytes unset, for buffers that a
// read fills right away: a zero-fill first would be a wasted pass over
// memory that is touched for the first time.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

template <typename T>
struct UnsetAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UnsetAllocator<U>;
    };
    UnsetAllocator() = default;
    template <typename U>
    UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
    template <typename U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

using ByteBuffer = std::vector<std::uint8_t, UnsetAllocator<std::uint8_t>>;

// Has the kernel map the pages of a large block that is about to be written
// whole, in one call, rather than take a page fault for each page as the
// writes reach it. Nothing happens where the system cannot do it.
void PrefaultForWrite(void* block, std::size_t size);
