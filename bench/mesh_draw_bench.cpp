// Drawing a 100 000-triangle mesh, lit, in a 640 by 480 window: immediate mode (one glBegin/glEnd
// pair per triangle, the reference) against the mesh's vertex-buffer unit. A frame is a clear, the
// draw and glFinish; frames per second of each and their ratio are printed. Needs an X display.
#include <benchmark/benchmark.h>

#include <orvex/gl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "core/eng.h"
#include "mesh_files.h"
#include "graphics/ogl.h"
#include "orvex/orvex.h"

namespace {

// Main opens the window, writes and loads the mesh, and only then runs the two benchmarks, since
// both draw through this one index. Each hands its flag to the same timing loop, which leaves a
// mean frame time in the map for main to compare at the end.
int32_t Mesh = -1;
std::map<bool, double> SecondsPerFrame; // by UseVBO

using Clock = std::chrono::steady_clock;

void Draw(benchmark::State& state, bool useVBO) {
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        OGL->Clear(true, true, false);
        glLoadIdentity();
        glTranslatef(0, 0, -2.6f);
        glRotatef(40, 1, 0, 0);
        ASE->RenderMesh(Mesh, useVBO);
        // Waits until the GL has finished the frame; without it the clock could stop while drawing
        // is still queued.
        glFinish();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        total += seconds;
        // With UseManualTime this value, not the library's own clock, counts towards MinTime and
        // the reported rate.
        state.SetIterationTime(seconds);
    }
    // The library may call this function several times with growing iteration counts; each call
    // overwrites the mean, so the last one stays.
    SecondsPerFrame[useVBO] = total / double(state.iterations());
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void Immediate(benchmark::State& state) { Draw(state, false); }
void VertexBufferUnit(benchmark::State& state) { Draw(state, true); }

BENCHMARK(Immediate)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(VertexBufferUnit)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "mesh_draw_bench needs an X display (run it under Xvfb)\n");
        return 1;
    }
    const std::string folder = (std::filesystem::temp_directory_path() / "orvex-mesh-draw-bench").string();
    std::filesystem::create_directories(folder);
    // The log and the mesh file have relative names, so they land in the folder removed at the
    // end.
    if (chdir(folder.c_str()) != 0) return 1;

    OrvexStartup("XLOG.txt");
    if (!(Wnd->Create("mesh draw benchmark", false) && Wnd->SetMode(false, 640, 480, 32, 60))) {
        std::fprintf(stderr, "no window\n");
        return 1;
    }
    OGL->Swap();
    OGL->Set3D(45, 0.1f, 100);
    // 250 by 200 cells of two triangles each give the 100 000 triangles, on 251 * 201 = 50 451
    // vertices.
    const std::string bytes = mesh_files::MeshFile(mesh_files::Grid(250, 200));
    std::FILE* out = std::fopen("grid.mxs", "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    Mesh = ASE->LoadMesh("grid.mxs", false);
    std::printf("renderer: %s; unit in %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                VertexBufferSupported ? "buffer objects" : "client arrays");

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A benchmark filter can leave either one out; count looks without inserting, where operator[]
    // would add a zero and the division would use it.
    if (SecondsPerFrame.count(false) && SecondsPerFrame.count(true)) {
        // Seconds become rates: 0.020 s and 0.002 s a frame give 50 and 500, ratio 10.
        const double immediate = 1 / SecondsPerFrame[false], unit = 1 / SecondsPerFrame[true];
        std::printf("frames per second: immediate %.1f, vertex-buffer unit %.1f, ratio %.1f\n", immediate,
                    unit, unit / immediate);
    }
    OrvexShutdown();
    std::filesystem::remove_all(folder);
    return 0;
}
