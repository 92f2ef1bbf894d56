// Large blocks of memory that a writer fills whole right away: a vector
// whose resize leaves the new elements unset (a zero-fill first would be a
// wasted pass over memory touched for the first time), and the mapping of a
// block's pages in one call before it is written.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace hh {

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

template <typename T>
using UnsetVector = std::vector<T, UnsetAllocator<T>>;

// Sets the process's heap up for a program that makes a few large blocks at
// start (the screen's and windows' surfaces, the question texts): blocks up
// to 4 MiB come from the heap instead of a mapping of their own each, and
// memory freed at the heap's top stays for the next block unless more than
// 8 MiB lie free there. Call it first thing in main; a later call changes
// only the blocks made after it.
void SetUpHeap();

// Has the kernel map the pages of a large block that is about to be written
// whole, in one call, rather than take a page fault for each page as the
// writes reach it. Nothing happens for a small block or where the system
// cannot do it.
void PrefaultForWrite(void* block, std::size_t size);

}  // namespace hh
