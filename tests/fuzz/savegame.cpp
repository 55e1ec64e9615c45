// The game's saved-game file: a text that parses is written back, and what is written reads back
// as the same game.
#include <cstdlib>
#include <string>

#include "vx_save.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string text(reinterpret_cast<const char*>(Data), Size);
    TSavedGame read;
    if (!ParseSavedGame(text, read)) return 0;
    TSavedGame again;
    if (!ParseSavedGame(SavedGameText(read), again) || !(again == read)) std::abort();
    return 0;
}
