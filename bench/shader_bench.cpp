// Drawing the same 4 800 lit-colour quads over a 640 by 480 window through a trivial GLSL program
// (the subject) and through the fixed-function pipeline (the reference), each frame a clear, the
// quads and glFinish, timed in pairs; the ratio says what the shader path costs on this driver.
// Needs an X display.
#include <benchmark/benchmark.h>

#include <orvex/gl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench_pairs.h"
#include "graphics/ogl.h"
#include "orvex/orvex.h"

namespace {

// Setup comes first: main opens the window, fixes the drawing state and stores the compiled
// program in Program, and only then lets the benchmark run. Both halves of each pair call the same
// Quads, so the enabled program is the only intended difference between them.
constexpr int32_t W = 640, H = 480, Tile = 8;

// ftransform() transforms vertices as the fixed-function pipeline does, so both paths cover the
// same pixels.
const char* const Passthrough = "[VP]\r\n"
                                "void main() { gl_Position = ftransform(); gl_FrontColor = gl_Color; }\r\n"
                                "[FP]\r\n"
                                "void main() { gl_FragColor = gl_Color; }\r\n";

int32_t Program = 0;

// Walks 80 by 60 tiles; the largest colour values are 79 * 3 = 237 and 59 * 4 = 236, so neither
// wraps in a byte.
void Quads() {
    OGL->Clear(true, false, false);
    glBegin(GL_QUADS);
    for (int32_t y = 0; y < H / Tile; ++y)
        for (int32_t x = 0; x < W / Tile; ++x) {
            glColor3ub(uint8_t(x * 3), uint8_t(y * 4), 128);
            const float x0 = float(x * Tile), y0 = float(y * Tile);
            glVertex2f(x0, y0);
            glVertex2f(x0, y0 + Tile);
            glVertex2f(x0 + Tile, y0 + Tile);
            glVertex2f(x0 + Tile, y0);
        }
    glEnd();
    // Waits for the drawing to complete; otherwise the timing could cover little more than queuing
    // the commands.
    glFinish();
}

void ShaderAgainstFixedFunction(benchmark::State& State) {
    bench_pairs::Pair(
        State,
        [] {
            VFP->Enable(Program);
            Quads();
            VFP->Disable();
        },
        [] { Quads(); });
}

BENCHMARK(ShaderAgainstFixedFunction)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "shader_bench needs an X display (run it under Xvfb)\n");
        return 1;
    }
    const std::string folder = (std::filesystem::temp_directory_path() / "orvex-shader-bench").string();
    std::filesystem::create_directories(folder);
    // Must precede startup, so that the relative log name resolves inside the temporary folder.
    if (chdir(folder.c_str()) != 0) return 1;

    OrvexStartup("XLOG.txt");
    if (!(Wnd->Create("shader benchmark", false) && Wnd->SetMode(false, W, H, 32, 60))) {
        std::fprintf(stderr, "no window\n");
        return 1;
    }
    OGL->Swap();
    OGL->Set2D();
    // Lighting or texturing left on would alter the fixed-function colours, while the shader would
    // ignore both. All quads share one depth, so a depth test could reject overlapping ones from
    // an earlier frame.
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    Tex->Disable(0);
    // Program stays 0 if the source is not accepted, because Compile is then skipped; the check
    // below catches both failures.
    if (VFP->AddFromMemory(Passthrough, int32_t(std::strlen(Passthrough)), nullptr)) Program = VFP->Compile();
    if (!Program) {
        std::fprintf(stderr, "no shader program (%s)\n",
                     ShadingLanguageSupported ? "build failed" : "no support");
        OrvexShutdown();
        return 1;
    }
    std::printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Freed before shutdown, while the engine is still up.
    VFP->Free(Program);
    OrvexShutdown();
    std::filesystem::remove_all(folder);
    return 0;
}
