// Drawing the 513 by 513 heightmap as a wireframe in a 640 by 480 window: IMAP::Draw (immediate
// mode, one glVertex3f per corner, the heights looked up every call) against the reference, the
// same quads in line mode from a vertex array prepared once and drawn with one glDrawArrays. A frame
// is a clear, the draw and glFinish; milliseconds per frame of each and their ratio are printed.
// Needs an X display.
#include <benchmark/benchmark.h>

#include <orvex/gl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "scene/map.h"
#include "orvex/orvex.h"

namespace {

std::map<bool, double> SecondsPerFrame; // by prepared array
std::vector<float> Prepared;            // x, y, z of every quad corner, in the order Draw sends them

using Clock = std::chrono::steady_clock;

void View() {
    glLoadIdentity();
    glTranslatef(-264, -120, -700);
    glRotatef(35, 1, 0, 0);
}

void Frame(benchmark::State& state, bool prepared) {
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        OGL->Clear(true, true, false);
        View();
        if (prepared) {
            glColor3f(0, 1, 0);
            glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
            glDrawArrays(GL_QUADS, 0, GLsizei(Prepared.size() / 3));
            glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        } else {
            MAP->Draw();
        }
        glFinish();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        total += seconds;
        state.SetIterationTime(seconds);
    }
    SecondsPerFrame[prepared] = total / double(state.iterations());
}

void Draw(benchmark::State& state) { Frame(state, false); }
void PreparedArray(benchmark::State& state) { Frame(state, true); }

BENCHMARK(Draw)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(PreparedArray)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "map_bench needs an X display (run it under Xvfb)\n");
        return 1;
    }
    const std::string folder = (std::filesystem::temp_directory_path() / "orvex-map-bench").string();
    std::filesystem::create_directories(folder);
    if (chdir(folder.c_str()) != 0) return 1;

    OrvexStartup("XLOG.txt");
    if (!(Wnd->Create("heightmap benchmark", false) && Wnd->SetMode(false, 640, 480, 32, 60))) {
        std::fprintf(stderr, "no window\n");
        return 1;
    }
    OGL->Swap();
    OGL->Set3D(45, 1, 5000);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);

    // Rolling hills.
    std::string bytes(TMAP::HeaderSize, '\0');
    for (int32_t b = 0; b < TMAP::Side; ++b)
        for (int32_t a = 0; a < TMAP::Side; ++a)
            bytes.push_back(
                char((a * 7 + b * 13) % 256 > 128 ? 255 - (a * 7 + b * 13) % 256 : (a * 7 + b * 13) % 256));
    std::FILE* out = std::fopen("hills.raw", "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    if (!MAP->Load("hills.raw")) return 1;

    const TMAP& map = *static_cast<TMAP*>(MAP.Get());
    Prepared.reserve(size_t(TMAP::SampleCount) * 12);
    for (int32_t a = 0; a < TMAP::Side; ++a)
        for (int32_t b = 0; b < TMAP::Side; ++b)
            for (auto [da, db] : {std::pair{0, 0}, {0, 1}, {1, 0}, {1, 1}}) {
                Prepared.push_back(float(a + 16 * da));
                Prepared.push_back(float(map.Height(a + da, b + db) / 10.0));
                Prepared.push_back(float(b + 16 * db));
            }
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, Prepared.data());
    std::printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (SecondsPerFrame.count(false) && SecondsPerFrame.count(true))
        std::printf("milliseconds per frame: Draw %.1f, prepared array %.1f, ratio %.2f\n",
                    SecondsPerFrame[false] * 1000, SecondsPerFrame[true] * 1000,
                    SecondsPerFrame[false] / SecondsPerFrame[true]);
    glDisableClientState(GL_VERTEX_ARRAY);
    OrvexShutdown();
    std::filesystem::remove_all(folder);
    return 0;
}
