// TArray: a std::vector whose new elements are left unwritten, for plain arrays that are filled
// whole right after they are sized (from a file, or by a copy); clearing them first would cost
// as much as filling them. Since every byte is about to be written, the pages of a large block
// are mapped in with one request rather than one fault each. While a batch is open on the thread
// (core/pool.h), the blocks come from the batch's regions.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "core/pool.h"
#include "os/os.h"

/// Blocks from this size up are prefaulted: a few pages, where one request costs less than the
/// faults it saves.
constexpr size_t PrefaultBytes = 16 * 1024;

/// An allocator that leaves new elements default-initialised (for plain types: unwritten).
template <typename T> struct TNoInit : std::allocator<T> {
    template <typename U> struct rebind { using other = TNoInit<U>; };
    TNoInit() = default;
    template <typename U> TNoInit(const TNoInit<U>&) noexcept {}
    T* allocate(size_t Count) {
        static_assert(alignof(T) <= 64, "batch blocks are aligned to 64 bytes");
        T* block = Count <= SIZE_MAX / sizeof(T) ? static_cast<T*>(pool::Take(Count * sizeof(T))) : nullptr;
        if (!block) block = std::allocator<T>::allocate(Count);
        if (Count * sizeof(T) >= PrefaultBytes) os::PrefaultForWriting(block, Count * sizeof(T));
        return block;
    }
    void deallocate(T* Block, size_t Count) {
        if (!pool::Give(Block)) std::allocator<T>::deallocate(Block, Count);
    }
    template <typename U, typename... Args> void construct(U* Place, Args&&... Values) {
        if constexpr (sizeof...(Args) == 0)
            ::new (static_cast<void*>(Place)) U;
        else
            ::new (static_cast<void*>(Place)) U(std::forward<Args>(Values)...);
    }
};
template <typename T> using TArray = std::vector<T, TNoInit<T>>;
