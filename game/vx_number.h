// Floats as the game's files write them: fixed notation without the locale, the shortest text
// that reads back to the same bits, and its exact reading. Our own code, so that every build
// (whatever its C++ library offers) writes and reads the same bytes. Depends on nothing.
#pragma once

#include <string>
#include <string_view>

/// The shortest fixed-notation text ("-0", "6.9", "0.000001", "340282346638528859811704183484516925440")
/// that FloatRead turns back into Value's bits; an integer too large for digits after its
/// shortest ones is written exactly. Empty for an infinity or NaN.
std::string FloatText(float Value);

/// Reads Text, all of it, as an optional '-', digits and an optional '.' with more digits
/// (at least one digit in all), rounded to the nearest float (ties to the even one). False,
/// leaving Out alone, for any other text and for a value that rounds to an infinity or, not
/// being zero, to zero.
bool FloatRead(std::string_view Text, float& Out);
