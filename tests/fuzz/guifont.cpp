// The GUI's font pair: the input's first 256 bytes are the glyph widths (Data/font.fnt), the rest
// the glyph image (Data/font.tga). Loaded by the GUI window, the image decoded through the
// texture manager, and text laid out with the widths.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/eng.h"
#include "fuzz_support.h"
#include "graphics/tex.h"
#include "orvex/orvex.h"
#include "scene/win.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    fuzz_support::StartEngine();
    static bool folder = false;
    if (!folder) {
        std::filesystem::create_directories("Data");
        folder = true;
    }
    const size_t widths = std::min<size_t>(Size, 256);
    fuzz_support::WriteInput("Data/font.fnt", Data, widths);
    fuzz_support::WriteInput("Data/font.tga", Data + widths, Size - widths);
    Reg.GuiWin->LoadFont();
    int32_t w = 0, h = 0, bpp = 0;
    void* pixels = nullptr;
    if (Reg.Tex->DecodeFile("Data\\font.tga", w, h, bpp, pixels)) Reg.Tex->FreeData(pixels);
    std::string text;
    for (int c = 1; c < 256; ++c)
        text.push_back(char(c));
    Reg.GuiWin->AddText(5, 5, text.c_str());
    Reg.GuiWin->Draw();
    Reg.GuiWin->Texts.clear();
    return 0;
}
