// Example: text in every language. UTF-8 lines in Latin, Greek, Cyrillic and Polish letters,
// Chinese and Japanese, Arabic (joined, right to left) and Hindi (Devanagari clusters), from
// installed fonts with fallbacks for the scripts the first one lacks, a wrapped paragraph, and a
// text field that shows what is typed in any script (Enter takes the line, Backspace erases).
// Needs the fonts scripts/deps.sh installs; Escape quits.
#include <orvex/gl.h>

#include <cstdio>
#include <string>

#include <orvex/input.h>
#include <orvex/orvex.h>
#include <orvex/text.h>

namespace {

constexpr int32_t Width = 800, Height = 600;

int32_t Body = -1;  // the installed sans face, falling back on the faces below
int32_t Title = -1; // the same at a larger size
int32_t Fallbacks[3] = {-1, -1, -1};

constexpr int32_t FieldY = 470, FieldHeight = 32;
std::string Field;   // what is being typed, UTF-8
std::string Entered; // the last line Enter took

const char* const Lines[] = {
    "Gr\xC3\xBC\xC3\x9F"
    "e, \xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC, "
    "\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9, Polski: \xC5\xBC\xC3\xB3\xC5\x82\xC4\x87",
    // "中文字体，日本語のテキスト"
    "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xE4\xBD\x93\xEF\xBC\x8C\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81"
    "\xAE"
    "\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88",
    // "مرحبا بالعالم" (hello, world)
    "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD8\xA8\xD8\xA7\xD9\x84\xD8\xB9\xD8\xA7\xD9\x84\xD9\x85",
    // "नमस्ते दुनिया" (hello, world)
    "\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87 "
    "\xE0\xA4\xA6\xE0\xA5\x81\xE0\xA4\xA8"
    "\xE0\xA4\xBF\xE0\xA4\xAF\xE0\xA4\xBE",
    // Both directions in one line: "Score: 42 نقطة (points)"
    "Score: 42 \xD9\x86\xD9\x82\xD8\xB7\xD8\xA9 (points)",
};

const char* const Paragraph =
    "A paragraph wrapped into its box breaks at spaces, and between ideographs: "
    "\xE8\xBF\x99\xE6\x98\xAF\xE4\xB8\x80\xE4\xB8\xAA\xE6\x8D\xA2\xE8\xA1\x8C\xE7\x9A\x84\xE4\xBE\x8B\xE5\xAD"
    "\x90\xE3"
    "\x80\x82 A character no font has shows as the replacement glyph: \xF0\x9D\x84\x9E.";

void Init() {
    Body = TextFontSystem(D2D.Get(), "DejaVu Sans", 22);
    Title = TextFontSystem(D2D.Get(), "DejaVu Sans:bold", 30);
    if (Body < 0 || Title < 0) {
        Log->Print("Example : no DejaVu Sans font installed");
        return;
    }
    // Each fallback hangs behind the one before it: the body face, then CJK, Arabic, Devanagari.
    const char* const faces[] = {"WenQuanYi Zen Hei", "Noto Sans Arabic", "Noto Sans Devanagari"};
    int32_t last = Body;
    for (int i = 0; i < 3; ++i) {
        Fallbacks[i] = TextFontSystem(D2D.Get(), faces[i], 22);
        if (Fallbacks[i] >= 0 && TextFontFallback(D2D.Get(), last, Fallbacks[i])) last = Fallbacks[i];
    }
    TextFontFallback(D2D.Get(), Title, Fallbacks[0]);
    char line[96];
    for (const char* text : Lines) {
        std::snprintf(line, sizeof(line), "Example : %d characters without a glyph",
                      TextMissing(D2D.Get(), Body, text));
        Log->Print(line);
    }
    InpTextStart(30, FieldY, Width - 60, FieldHeight);
}

void Update() {
    if (Inp->KeyDown(KEY_ESCAPE, false)) Eng->Quit();
    if (InpTextEdit(Field, 200) == INP_TEXT_ENTER) {
        Entered = Field;
        Field.clear();
    }
}

/// An untextured rectangle: D2D's quads leave texturing on, and one drawn with it on would take
/// the bound texture's colours.
void Box(int32_t X, int32_t Y, int32_t W, int32_t H, uint32_t Color, bool Fill) {
    glDisable(GL_TEXTURE_2D);
    D2D->Quad(X, Y, W, H, Color, 255, Fill, false);
}

/// The field: its text, an input method's composition (underlined) and the caret after them.
void DrawField() {
    Box(30, FieldY, Width - 60, FieldHeight, 0x201810, true);
    Box(30, FieldY, Width - 60, FieldHeight, 0x80C0E0, false);
    const int32_t x = 40, y = FieldY + 4, line = TextLineHeight(D2D.Get(), Body);
    TextDraw(D2D.Get(), Body, x, y, Field.c_str(), 0xFFFFFF, 255);
    int32_t caret = x + TextMeasure(D2D.Get(), Body, Field.c_str(), 0).Width;
    const std::string composing = InpTextComposition();
    if (!composing.empty()) {
        const int32_t w = TextMeasure(D2D.Get(), Body, composing.c_str(), 0).Width;
        TextDraw(D2D.Get(), Body, caret, y, composing.c_str(), 0xFFE080, 255);
        Box(caret, y + line - 2, w, 1, 0xFFE080, true);
        caret += w;
    }
    Box(caret + 1, y, 2, line, 0xFFFFFF, true);
    const std::string took =
        Entered.empty() ? std::string("Type in any script; Enter takes the line") : "Entered: " + Entered;
    TextDraw(D2D.Get(), Body, 30, FieldY + FieldHeight + 6, took.c_str(), 0x909090, 255);
}

void Render() {
    OGL->Clear(true, true, true);
    OGL->Set2D();
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    D2D->GradientQuad(0, 0, Width, Height, 0x3A2616, 0x3A2616, 0x140C08, 0x140C08, 255);
    if (Body < 0) return;
    TextDraw(D2D.Get(), Title, 30, 20, "Text in every language", 0x40D0FF, 255);
    int32_t y = 80;
    for (const char* text : Lines) {
        // Each line at the start of its own direction: the Arabic one at the right.
        TextDrawBox(D2D.Get(), Body, 30, y, Width - 60, 40, text, 0xF0F0F0, 255, TextAlignStart);
        y += TextLineHeight(D2D.Get(), Body) + 14;
    }
    Box(30, y, Width - 60, 170, 0x80C0E0, false);
    TextDrawBox(D2D.Get(), Body, 40, y + 8, Width - 80, 160, Paragraph, 0xC0E8FF, 255, TextAlignLeft);
    DrawField();
    TextDraw(D2D.Get(), Body, 30, Height - 30, "Escape quits", 0x909090, 255);
}

void Shutdown() {
    InpTextStop();
    for (int32_t font : Fallbacks)
        TextFontFree(D2D.Get(), font);
    TextFontFree(D2D.Get(), Title);
    TextFontFree(D2D.Get(), Body);
}

} // namespace

void GameMain() {
    if (!Wnd->Create("Orvex example: text", false)) return;
    Wnd->SetMode(false, Width, Height, 32, 60);
    Init();
    Eng->SetProc(0, Update);
    Eng->SetProc(1, Render);
    Eng->MainLoop(50);
    Shutdown();
}
