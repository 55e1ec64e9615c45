/// @file
/// The mark of what the engine's shared library (liborvex.so) exports: the declarations of the
/// public headers and nothing else; the rest of the library is hidden.
#pragma once

/// Marks a declaration of the public headers as exported from the shared library.
#define ORVEX_API __attribute__((visibility("default")))
