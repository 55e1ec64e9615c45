// Model import against Assimp, on the largest glTF model of Debian's assimp-testmodels
// (2CylinderEngine.glb, 1.8 MB, 110 336 triangles in 115 mesh instances):
//   import: orvex-import converting it, against `assimp export` writing it as OBJ (goal: at most
//           1.5 times the reference's time);
//   load:   the engine loading the converted .mxss scene (IASE.LoadScene, headless: vertex-buffer
//           units in client arrays), against Assimp importing the source file with the importer's
//           post-processing (goal: the engine at least 5 times faster, a ratio of at most 0.2).
// Both are timed as pairs in one run (bench_pairs.h); the ratio counter is the median of the
// per-iteration ratios, ref_ms the reference's mean time.
#include <benchmark/benchmark.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include <algorithm>

#include "../tools/importer.h"
#include "bench_pairs.h"
#include "core/eng.h"
#include "graphics/ogl.h"
#include "orvex/orvex.h"
#include "os/os.h"
#include "scene/ase.h"

namespace {

std::string Source() {
    const char* dir = std::getenv("ORVEX_ASSIMP_MODELS");
    return std::string(dir && *dir ? dir : "/usr/share/assimp/models") +
           "/glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb";
}

bool Run(const std::string& Command) {
    const int status = std::system((Command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Import(benchmark::State& State) {
    const std::string source = "'" + Source() + "'";
    bool ok = true;
    bench_pairs::Pair(
        State,
        [&] {
            ok = Run(std::string("'") + ORVEX_IMPORT_TOOL + "' --quiet " + source + " import/engine.mxss") &&
                 ok;
        },
        [&] { ok = Run("assimp export " + source + " export/engine.obj") && ok; });
    if (!ok) State.SkipWithError("a conversion failed");
}

void Load(benchmark::State& State) {
    const std::string source = Source();
    bool ok = true;
    std::vector<double> ratios;
    double referenceTotal = 0;
    for (auto _ : State) {
        // A fresh engine each time, started outside the timing: loaded scenes stay until it is
        // shut down. Its log is not flushed line by line, as in the other loading benchmarks.
        OrvexStartup("XLOG.txt");
        Log->SetFlush(false);
        // No window: the loader runs as it would once the window and context are up.
        Reg.OGL->Ready = true;
        ShutdownBegun = false;
        auto start = bench_pairs::Clock::now();
        const int32_t scene = ASE->LoadScene("import\\engine.mxss");
        const double engine = bench_pairs::Seconds(start, bench_pairs::Clock::now());
        ok = ok && static_cast<TASE*>(ASE.Get())->Scenes.at(size_t(scene)).Count == 115;
        OrvexShutdown();
        start = bench_pairs::Clock::now();
        {
            Assimp::Importer importer;
            ok = importer.ReadFile(source, ImportPostProcess) != nullptr && ok;
        }
        const double assimp = bench_pairs::Seconds(start, bench_pairs::Clock::now());
        State.SetIterationTime(engine);
        referenceTotal += assimp;
        ratios.push_back(engine / assimp);
    }
    if (!ok) State.SkipWithError("a load failed");
    if (ratios.empty()) return;
    std::nth_element(ratios.begin(), ratios.begin() + ptrdiff_t(ratios.size() / 2), ratios.end());
    State.counters["ref_ms"] = referenceTotal * 1000 / double(State.iterations());
    State.counters["ratio"] = ratios[ratios.size() / 2];
}

BENCHMARK(Import)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(Load)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "orvex-import-bench";
    std::filesystem::create_directories(folder / "import");
    std::filesystem::create_directories(folder / "export");
    if (chdir(folder.c_str()) != 0) return 1;
    if (!Run(std::string("'") + ORVEX_IMPORT_TOOL + "' --quiet '" + Source() + "' import/engine.mxss")) {
        std::fprintf(stderr, "cannot convert %s\n", Source().c_str());
        return 1;
    }
    os::SetPlatform(std::make_unique<os::HeadlessPlatform>());
    std::printf("model: %s\n", Source().c_str());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("goals: Import ratio at most 1.5; Load ratio at most 0.2 (engine 5 times faster)\n");
    return 0;
}
