/// @file
/// Shared value types of the Orvex engine: vectors, mouse state, handles, procedure pointers.
/// Texts are zero-terminated 8-bit strings in code page 1251; colours are 0x00BBGGRR.
#pragma once

#include <cstdint>

/// Three 32-bit floats, 12 bytes.
struct TVec3 {
    /// The components, in world units for positions.
    ///@{
    float x, y, z;
    ///@}
};

/// Two 32-bit floats.
struct TVec2 {
    /// The components.
    ///@{
    float x, y;
    ///@}
};

/// Filled by IInp::MouseDelta and IInp::MouseState. Button: 0 none, 1..3 the first three buttons.
struct TMouseState {
    /// Pixels: the motion (MouseDelta) or the cursor's client position (MouseState).
    int32_t X;
    /// As X, downward.
    int32_t Y;
    /// 0 none, 1 left, 2 right, 3 middle: the first of them held.
    uint8_t Button;
};

/// A native window, as the platform names it (an X11 window id under X11).
using TWndHandle = uintptr_t;

/// The engine's procedure pointers. SetProc takes them all as TProc; use ProcPtr() to pass
/// a message or activation procedure.
using TProc = void (*)();
/// A window message procedure: message code (MSG_*), WParam, LParam.
using TMessageProc = void (*)(uint32_t Msg, uint32_t WParam, uint32_t LParam);
/// An activation procedure: true when the application became active.
using TActiveProc = void (*)(bool Active);

/// A message or activation procedure as the TProc that IEng::SetProc takes.
template <typename F> inline TProc ProcPtr(F* f) { return reinterpret_cast<TProc>(f); }
