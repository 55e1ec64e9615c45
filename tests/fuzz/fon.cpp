// Bitmap fonts (.fon): loaded, then text measured and laid out with every character, on the
// engine started headless with a stand-in for the window (the 2D object refuses to load before a
// window exists, which would leave the loader itself unreached). The texture manager is held
// aside meanwhile: building a font texture's mipmaps needs a real GL context.
#include <cstdlib>
#include <string>

#include "core/com.h"
#include "core/eng.h"
#include "fuzz_support.h"
#include "scene/d2d.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    fuzz_support::StartEngine();
    fuzz_support::WriteInput("case.fon", Data, Size);
    // A fresh object per input: its table of fonts grows by one each load.
    TD2D* draw = CreateObject<TD2D>();
    Ref<ID2D> keep{draw};
    auto* textures = Reg.Tex;
    Reg.Tex = nullptr;
    const int32_t font = draw->FontLoad("case.fon");
    Reg.Tex = textures;
    std::string text;
    for (int c = 1; c < 256; ++c)
        text.push_back(char(c));
    draw->TextWidth(font, text.c_str(), 1.5);
    draw->TextOut(font, 10, 10, text.c_str(), 0xFFFFFF, 255, 2.0, 1);
    return 0;
}
