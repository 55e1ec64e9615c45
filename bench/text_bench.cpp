// Text in UTF-8 against the code-page-1251 path. Drawing 10,000 glyphs a frame of a text whose
// layout and glyphs are cached (TextDraw with a TrueType font) against ID2D::TextOut printing the
// same characters with the game's .fon font; and the first use of 1,000 ideographs (rendered and
// put into the atlas) against drawing them once they are there. Needs an X display.
#include <benchmark/benchmark.h>

#include <orvex/gl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_pairs.h"
#include "core/codepage.h"
#include "core/utf8.h"
#include "orvex/orvex.h"
#include "orvex/text.h"
#include "scene/d2d.h"

namespace {

// Lines * PerLine gives the 10,000 glyphs of a frame. At 8 pixels apart the 80 lines take 640 of
// the 720 rows, so none starts below the window.
constexpr int32_t W = 1280, H = 720, Lines = 80, PerLine = 125;

// All three stay -1 until main has loaded the fonts; main ends the run if one is still negative,
// so the frame functions get only valid numbers.
int32_t Fon = -1, Sans = -1, Cjk = -1;
std::vector<std::string> Cp1251Lines, Utf8Lines;
std::string Ideographs;

void Cp1251Frame() {
    OGL->Clear(true, false, false);
    for (int32_t i = 0; i < Lines; ++i)
        D2D->TextOut(Fon, 0, i * 8, Cp1251Lines[size_t(i)].c_str(), 0xFFFFFF, 255, 1.0, 1);
    // OpenGL may queue commands and return early; waiting for them to finish puts the drawing
    // itself inside the measured time. The other frame functions end the same way.
    glFinish();
}

void Utf8Frame() {
    OGL->Clear(true, false, false);
    for (int32_t i = 0; i < Lines; ++i)
        TextDraw(D2D.Get(), Sans, 0, i * 8, Utf8Lines[size_t(i)].c_str(), 0xFFFFFF, 255);
    glFinish();
}

void CachedUtf8AgainstCp1251(benchmark::State& State) { bench_pairs::Pair(State, Utf8Frame, Cp1251Frame); }

void DrawIdeographs() {
    OGL->Clear(true, false, false);
    TextDrawBox(D2D.Get(), Cjk, 0, 0, W, H, Ideographs.c_str(), 0xFFFFFF, 255, TextAlignLeft);
    glFinish();
}

void FirstUseOfIdeographs(benchmark::State& State) {
    auto* draw = static_cast<TD2D*>(D2D.Get());
    // Emptying the atlas before each measured draw makes every pass pay for rendering the
    // ideographs again; without it only the very first pass would.
    bench_pairs::Pair(
        State,
        [draw] {
            draw->Text.ResetAtlas();
            DrawIdeographs();
        },
        DrawIdeographs);
    State.counters["glyphs"] = double(draw->Text.CachedGlyphs());
}

BENCHMARK(CachedUtf8AgainstCp1251)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(FirstUseOfIdeographs)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "text_bench needs an X display (run it under Xvfb)\n");
        return 1;
    }
    std::error_code error;
    // Taken from the program's own path, so it still holds after the chdir below. The error_code
    // overload reports a failure without throwing.
    const std::string data =
        (std::filesystem::read_symlink("/proc/self/exe", error).parent_path() / "Data").string();
    const std::string folder = (std::filesystem::temp_directory_path() / "orvex-text-bench").string();
    std::filesystem::create_directories(folder);
    // The log is opened by a relative name, so this must come before OrvexStartup for it to land
    // in the folder removed at the end.
    if (chdir(folder.c_str()) != 0) return 1;

    OrvexStartup("XLOG.txt");
    if (!(Wnd->Create("text benchmark", false) && Wnd->SetMode(false, W, H, 32, 60))) {
        std::fprintf(stderr, "no window\n");
        return 1;
    }
    OGL->Swap();
    OGL->Set2D();
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    Fon = TryFontLoad(D2D.Get(), (data + "/Fonts/bb.fon").c_str());
    Sans = TextFontCreate(D2D.Get(), "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 12);
    Cjk = TextFontCreate(D2D.Get(), "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc", 16);
    if (Fon < 0 || Sans < 0 || Cjk < 0) {
        std::fprintf(stderr, "no fonts (the build's Data/Fonts/bb.fon, DejaVu Sans, WenQuanYi Zen Hei)\n");
        OrvexShutdown();
        return 1;
    }
    // The same characters for both: Latin and Cyrillic letters, digits and spaces.
    const std::string alphabet =
        "The quick brown fox 0123456789 \xD1\xFA\xE5\xF8\xFC \xE5\xF9\xB8 \xFD\xF2\xE8\xF5 ";
    for (int32_t i = 0; i < Lines; ++i) {
        std::string line;
        for (int32_t k = 0; k < PerLine; ++k)
            line += alphabet[size_t(i + k) % alphabet.size()];
        Cp1251Lines.push_back(line);
        // Converted from the same bytes, so both paths draw equal characters, though a Cyrillic
        // letter takes two bytes here.
        Utf8Lines.push_back(Cp1251ToUtf8(line.c_str()));
    }
    // Code points 0x4E00 to 0x51E7, all different, each three bytes in UTF-8: a text of 3,000
    // bytes.
    for (uint32_t cp = 0x4E00; cp < 0x4E00 + 1000; ++cp)
        Utf8Append(Ideographs, cp);
    std::printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The engine closes its log before the folder that holds it is removed.
    OrvexShutdown();
    std::filesystem::remove_all(folder);
    return 0;
}
