/// @file
/// The engine's window message codes, delivered to the window procedure and to the game's
/// ProcMessage(Msg, WParam, LParam). The OS layer turns platform events into these codes.
#pragma once

#include <cstdint>

constexpr uint32_t MSG_DESTROY = 0x0002; ///< the main window is being destroyed; sets the quit flag
constexpr uint32_t MSG_SIZE =
    0x0005; ///< an adopted window's client area changed: width in LParam bits 0..15, height in bits 16..31
constexpr uint32_t MSG_CLOSE = 0x0010;       ///< the user or window manager asked to close the window
constexpr uint32_t MSG_ACTIVATEAPP = 0x001C; ///< WParam 1: the application became active, 0: inactive
constexpr uint32_t MSG_KEYDOWN = 0x0100;     ///< WParam: virtual-key code; LParam bits 16..23: scan code
constexpr uint32_t MSG_KEYUP = 0x0101;       ///< as MSG_KEYDOWN
constexpr uint32_t MSG_CHAR = 0x0102;        ///< WParam: the typed character (code page 1251)
constexpr uint32_t MSG_MOUSEMOVE = 0x0200;   ///< LParam: client x in bits 0..15, client y in bits 16..31
constexpr uint32_t MSG_LBUTTONDOWN = 0x0201; ///< LParam as MSG_MOUSEMOVE
constexpr uint32_t MSG_LBUTTONUP = 0x0202;   ///< LParam as MSG_MOUSEMOVE
constexpr uint32_t MSG_RBUTTONDOWN = 0x0204; ///< LParam as MSG_MOUSEMOVE
constexpr uint32_t MSG_RBUTTONUP = 0x0205;   ///< LParam as MSG_MOUSEMOVE
constexpr uint32_t MSG_MBUTTONDOWN = 0x0207; ///< LParam as MSG_MOUSEMOVE
constexpr uint32_t MSG_MBUTTONUP = 0x0208;   ///< LParam as MSG_MOUSEMOVE
constexpr uint32_t MSG_MOUSEWHEEL = 0x020A;  ///< WParam bits 16..31: signed wheel delta, 120 per notch
constexpr uint32_t MSG_GAMEPAD = 0x0219;     ///< a gamepad came (WParam 1) or went (0); LParam: its number
constexpr uint32_t MSG_MUSICNOTIFY = 0x03B9; ///< music playback ended; WParam MUSIC_NOTIFY_SUCCESSFUL

/// The WParam of MSG_MUSICNOTIFY when the piece played to its end.
constexpr uint32_t MUSIC_NOTIFY_SUCCESSFUL = 1;

/// Packs client coordinates the way the mouse messages carry them in LParam.
constexpr uint32_t MakePointParam(int32_t x, int32_t y) {
    return (static_cast<uint32_t>(x) & 0xFFFFu) | (static_cast<uint32_t>(y) << 16);
}
