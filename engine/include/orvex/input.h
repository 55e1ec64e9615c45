/// @file
/// Input beyond IInp's fixed slots: each key's presses and releases reported once.
/// Free functions on the engine's input object; each answers false (or 0) before the engine
/// exists and after it has shut down.
#pragma once

#include <cstdint>

/// True once for each press of scan code Key (KEY_*), for every key on its own however many are
/// held. A press is the key seen down by a reading of the keyboard (every IInp query and these
/// calls read it) after a reading that saw it up; one press not yet asked about is remembered
/// until this call asks for that key. Independent of IInp::KeyDown's one-shot latch.
bool InpKeyPressed(uint8_t Key);
/// True once for each release of Key, by the same rule as InpKeyPressed.
bool InpKeyReleased(uint8_t Key);
