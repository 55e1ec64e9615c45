// Scan codes to virtual-key codes: a fixed US layout, so that key bindings and the keyboard
// messages' WParam do not depend on the desktop's keyboard settings.
#pragma once

#include <cstdint>

/// The US-layout virtual-key code of a scan code (letters give capitals, digits digits);
/// 0 when the layout has none, as for every extended key (bit 0x80).
uint8_t ScanCodeToVirtualKey(uint8_t ScanCode);
/// The virtual-key code a keyboard message carries: as ScanCodeToVirtualKey, and for an extended
/// key the code of its own key (0xCB Left gives 0x25, 0x9C keypad Enter 0x0D); 0 when none.
uint8_t KeyMessageVirtualKey(uint8_t ScanCode);
