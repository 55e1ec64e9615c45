/// @file
/// Ref<T>: the intrusive smart pointer that holds a counted reference to an engine interface.
/// Copying adds a reference, destruction or Reset gives it back.
#pragma once

#include <utility>

/// A counted reference to an engine interface T; null by default.
template <typename T> class Ref {
public:
    Ref() = default;
    /// A null reference.
    Ref(std::nullptr_t) {}
    /// Takes a new reference on p (AddRef).
    explicit Ref(T* p) : Ptr(p) {
        if (Ptr) Ptr->AddRef();
    }
    /// Another reference to the same object (AddRef).
    Ref(const Ref& other) : Ref(other.Ptr) {}
    /// Takes over other's reference, leaving other null.
    Ref(Ref&& other) noexcept : Ptr(std::exchange(other.Ptr, nullptr)) {}
    ~Ref() { Reset(); }

    /// Gives back the old reference and takes a new one on other's object.
    Ref& operator=(const Ref& other) {
        Ref(other).Swap(*this);
        return *this;
    }
    /// Gives back the old reference and takes over other's.
    Ref& operator=(Ref&& other) noexcept {
        Ref(std::move(other)).Swap(*this);
        return *this;
    }
    /// Gives the reference back (Reset).
    Ref& operator=(std::nullptr_t) {
        Reset();
        return *this;
    }

    /// Gives the reference back; the object is destroyed when it was the last one.
    void Reset() {
        if (T* p = std::exchange(Ptr, nullptr)) p->Release();
    }
    /// Exchanges the two references.
    void Swap(Ref& other) noexcept { std::swap(Ptr, other.Ptr); }

    /// The object, still owned by the reference; null when empty.
    T* Get() const { return Ptr; }
    /// The object's operations; the reference must not be null.
    T* operator->() const { return Ptr; }
    /// The object; the reference must not be null.
    T& operator*() const { return *Ptr; }
    /// Whether the reference holds an object.
    explicit operator bool() const { return Ptr != nullptr; }

private:
    T* Ptr = nullptr;
};
