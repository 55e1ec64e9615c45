// TInterface: the reference-counted base of every subsystem object. A new object has count 0;
// the first Ref taken on it makes it 1, and the Release that brings it back to 0 destroys it.
#pragma once

#include <atomic>
#include <cstdint>

template <typename I> class TInterface : public I {
public:
    TInterface() = default;
    TInterface(const TInterface&) = delete;
    TInterface& operator=(const TInterface&) = delete;
    virtual ~TInterface() = default;

    int32_t QueryInterface(const void*, void** Obj) override {
        if (Obj) *Obj = nullptr;
        return -1;
    }
    int32_t AddRef() override { return ++RefCount; }
    int32_t Release() override {
        int32_t count = --RefCount;
        if (count == 0) delete this;
        return count;
    }
    int32_t References() const { return RefCount; }

private:
    std::atomic<int32_t> RefCount{0};
};

/// Makes a subsystem object with count 0. Its lifetime then belongs to the references taken on it.
template <typename T> T* CreateObject() { return new T(); }
