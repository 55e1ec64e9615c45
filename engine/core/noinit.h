// TArray: a std::vector whose new elements are left unwritten, for plain arrays that are filled
// whole right after they are sized (from a file, or by a copy); clearing them first would cost
// as much as filling them.
#pragma once

#include <memory>
#include <new>
#include <utility>
#include <vector>

/// An allocator that leaves new elements default-initialised (for plain types: unwritten).
template <typename T> struct TNoInit : std::allocator<T> {
    template <typename U> struct rebind { using other = TNoInit<U>; };
    TNoInit() = default;
    template <typename U> TNoInit(const TNoInit<U>&) noexcept {}
    template <typename U, typename... Args> void construct(U* Place, Args&&... Values) {
        if constexpr (sizeof...(Args) == 0)
            ::new (static_cast<void*>(Place)) U;
        else
            ::new (static_cast<void*>(Place)) U(std::forward<Args>(Values)...);
    }
};
template <typename T> using TArray = std::vector<T, TNoInit<T>>;
