// Pre-rendered Unicode fonts (.ufn): read from memory, then, when one loads, a text of every kind
// laid out with it (its glyphs, a missing one, kerning pairs, both directions). Nothing is drawn:
// laying out needs no GL context.
#include <string>

#include "fuzz_support.h"
#include "scene/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size > size_t(INT32_MAX)) return 0;
    TMemoryStream in(Data, static_cast<int32_t>(Size));
    TTextFonts fonts;
    std::string reason;
    const int32_t font = fonts.Load(in, reason);
    if (font < 0) return 0;
    const std::string text =
        "AVA Wj \xC3\xBC\xCE\xB1\xD0\xAF \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \xE4\xB8\xAD\xF0\x9F\x98\x80\n"
        "\xEF\xBF\xBD\xFF";
    TTextLayout layout;
    fonts.Layout(font, text.data(), text.size(), 0, layout);
    fonts.Layout(font, text.data(), text.size(), 17, layout);
    return 0;
}
