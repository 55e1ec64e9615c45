// The game's settings file: a text that parses is written back, and what is written reads back
// as the same settings.
#include <cstdlib>
#include <string>

#include "vx_save.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string text(reinterpret_cast<const char*>(Data), Size);
    TSettings read;
    if (!ParseSettings(text, read)) return 0;
    TSettings again;
    if (!ParseSettings(SettingsText(read), again) || !(again == read)) std::abort();
    return 0;
}
