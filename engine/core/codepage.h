// Code page 1251, the engine's 8-bit text encoding, and its way to Unicode: the OS layer takes
// and gives text in UTF-8 and characters as code points; the engine's texts stay 8-bit.
#pragma once

#include <array>
#include <cstdint>
#include <string>

/// The Unicode code point of a code-page-1251 byte. 0x98, unassigned, gives itself.
uint32_t Cp1251ToUnicode(uint8_t Byte);
/// The code point of every byte, in byte order (what the system font's atlas is drawn from).
const std::array<uint32_t, 256>& Cp1251CodePoints();
/// The byte of a code point; 0 when the code page has none (and for 0 itself).
uint8_t Cp1251FromUnicode(uint32_t CodePoint);
/// A code-page-1251 text as UTF-8; empty for a null pointer.
std::string Cp1251ToUtf8(const char* Text);
