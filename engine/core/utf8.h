// UTF-8, the engine's encoding for text in every language beside code page 1251: a strict
// decoder that turns every fault into U+FFFD, the encoder, and the ways to and from the code page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

/// What a fault in UTF-8 decodes to, and what a character no font has is drawn as.
constexpr uint32_t ReplacementCharacter = 0xFFFD;

/// Decodes the character at Text[Pos] (Length bytes in all) and moves Pos past it. A byte that
/// starts no character, an overlong form, a surrogate, a value above U+10FFFF or a sequence cut
/// short gives U+FFFD for its longest valid beginning (at least one byte), as Unicode advises,
/// so the bytes after a fault decode as they would alone. Pos must be below Length.
uint32_t Utf8Next(const char* Text, size_t Length, size_t& Pos);
/// Every character of Length bytes of UTF-8, faults as U+FFFD.
std::u32string Utf8Decode(const char* Text, size_t Length);
/// Every character of a zero-terminated UTF-8 text; empty for a null pointer.
std::u32string Utf8Decode(const char* Text);
/// Appends a code point as UTF-8; a surrogate or a value above U+10FFFF appends U+FFFD.
void Utf8Append(std::string& Out, uint32_t CodePoint);
/// A zero-terminated text as valid UTF-8, each fault replaced by U+FFFD; empty for null.
std::string Utf8Valid(const char* Text);
/// A UTF-8 text in code page 1251: a character the code page lacks becomes '?'; empty for null.
std::string Utf8ToCp1251(const char* Text);
