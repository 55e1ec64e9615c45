// Bitmap fonts (.fon): loaded, then text measured and laid out with every character. The 2D
// object stands alone, without the engine: with no texture manager a font loads without a
// texture (building mipmaps needs a GL context, which a fuzzing process does not have).
#include <cstdlib>
#include <string>

#include "core/com.h"
#include "fuzz_support.h"
#include "scene/d2d.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    fuzz_support::EnterTempFolder();
    fuzz_support::WriteInput("case.fon", Data, Size);
    // A fresh object per input: its table of fonts grows by one each load.
    TD2D* draw = CreateObject<TD2D>();
    Ref<ID2D> keep{draw};
    const int32_t font = draw->FontLoad("case.fon");
    std::string text;
    for (int c = 1; c < 256; ++c)
        text.push_back(char(c));
    draw->TextWidth(font, text.c_str(), 1.5);
    draw->TextOut(font, 10, 10, text.c_str(), 0xFFFFFF, 255, 2.0, 1);
    return 0;
}
