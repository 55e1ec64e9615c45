/// @file
/// Ref<T>: the intrusive smart pointer that holds a counted reference to an engine interface.
/// Copying adds a reference, destruction or Reset gives it back.
#pragma once

#include <utility>

template <typename T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    /// Takes a new reference on p (AddRef).
    explicit Ref(T* p) : Ptr(p) {
        if (Ptr) Ptr->AddRef();
    }
    Ref(const Ref& other) : Ref(other.Ptr) {}
    Ref(Ref&& other) noexcept : Ptr(std::exchange(other.Ptr, nullptr)) {}
    ~Ref() { Reset(); }

    Ref& operator=(const Ref& other) {
        Ref(other).Swap(*this);
        return *this;
    }
    Ref& operator=(Ref&& other) noexcept {
        Ref(std::move(other)).Swap(*this);
        return *this;
    }
    Ref& operator=(std::nullptr_t) {
        Reset();
        return *this;
    }

    /// Gives the reference back; the object is destroyed when it was the last one.
    void Reset() {
        if (T* p = std::exchange(Ptr, nullptr)) p->Release();
    }
    void Swap(Ref& other) noexcept { std::swap(Ptr, other.Ptr); }

    T* Get() const { return Ptr; }
    T* operator->() const { return Ptr; }
    T& operator*() const { return *Ptr; }
    explicit operator bool() const { return Ptr != nullptr; }

private:
    T* Ptr = nullptr;
};
