/// @file
/// Shared value types of the Orvex engine: vectors, mouse state, handles, procedure pointers.
/// Texts are zero-terminated 8-bit strings in code page 1251; colours are 0x00BBGGRR.
#pragma once

#include <cstdint>

/// Three 32-bit floats, 12 bytes.
struct TVec3 {
    float x, y, z;
};

/// Two 32-bit floats.
struct TVec2 {
    float x, y;
};

/// Filled by IInp::MouseDelta and IInp::MouseState. Button: 0 none, 1..3 the first three buttons.
struct TMouseState {
    int32_t X;
    int32_t Y;
    uint8_t Button;
};

/// A native window, as the platform names it (an X11 window id under X11).
using TWndHandle = uintptr_t;

/// The engine's procedure pointers. SetProc takes them all as TProc; use ProcPtr() to pass
/// a message or activation procedure.
using TProc = void (*)();
using TMessageProc = void (*)(uint32_t Msg, uint32_t WParam, uint32_t LParam);
using TActiveProc = void (*)(bool Active);

template <typename F> inline TProc ProcPtr(F* f) { return reinterpret_cast<TProc>(f); }
