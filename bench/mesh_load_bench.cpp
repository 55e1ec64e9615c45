// Loading a 100 000-triangle mesh file: ReadMesh against a plain read of the same bytes into one
// buffer (the reference), and the whole IASE.LoadMesh with its vertex-buffer unit beside them.
// With an X display the unit is uploaded into buffer objects; without one it stays in client arrays.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "scene/ase.h"
#include "core/eng.h"
#include "mesh_files.h"
#include "graphics/ogl.h"
#include "orvex/orvex.h"
#include "os/os.h"
#include "graphics/vbo.h"

namespace {

const char* const MeshName = "grid.mxs";
std::map<std::string, double> SecondsPerRun; // filled by each benchmark for the ratios printed last

using Clock = std::chrono::steady_clock;
double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void Record(benchmark::State& state, const std::string& name, double seconds) {
    SecondsPerRun[name] = seconds / double(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(MeshName)));
}

void PlainRead(benchmark::State& state) {
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        TFileHandle file = FileOpen(MeshName, false);
        auto bytes = std::make_unique_for_overwrite<uint8_t[]>(size_t(FileSize(file)));
        benchmark::DoNotOptimize(FileRead(file, bytes.get(), FileSize(file)));
        FileClose(file);
        bytes.reset();
        const double seconds = Since(start);
        total += seconds;
        state.SetIterationTime(seconds);
    }
    Record(state, "plain read", total);
}

void ReadMesh(benchmark::State& state) {
    auto* ase = static_cast<TASE*>(ASE.Get());
    const int32_t index = ase->NewMesh();
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        ase->Meshes[size_t(index)] = std::make_unique<TMesh>();
        TFileHandle file = FileOpen(MeshName, false);
        if (!ase->ReadMesh(MeshName, file, index)) state.SkipWithError("the mesh did not load");
        FileClose(file);
        ase->Meshes[size_t(index)].reset();
        const double seconds = Since(start);
        total += seconds;
        state.SetIterationTime(seconds);
    }
    Record(state, "ReadMesh", total);
}

void LoadMesh(benchmark::State& state) {
    auto* ase = static_cast<TASE*>(ASE.Get());
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const int32_t index = ASE->LoadMesh(MeshName, false);
        const double seconds = Since(start);
        total += seconds;
        state.SetIterationTime(seconds);
        // Meshes are never freed by the manager; the benchmark drops each one to stay small.
        VBO->Free(ase->Meshes[size_t(index)]->VBOUnit);
        ase->Meshes.pop_back();
    }
    Record(state, "IASE.LoadMesh", total);
}

BENCHMARK(PlainRead)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ReadMesh)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(LoadMesh)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const std::string folder = (std::filesystem::temp_directory_path() / "orvex-mesh-load-bench").string();
    std::filesystem::create_directories(folder);
    if (chdir(folder.c_str()) != 0) return 1;

    const bool display = std::getenv("DISPLAY") != nullptr;
    if (!display) os::SetPlatform(std::make_unique<os::HeadlessPlatform>());
    OrvexStartup("XLOG.txt");
    Log->SetFlush(false);
    if (display && !(Wnd->Create("mesh load benchmark", false) && Wnd->SetMode(false, 320, 240, 32, 60))) {
        std::fprintf(stderr, "no window\n");
        return 1;
    }
    // Without a display the loader runs as it would once the window and context are up.
    if (!display) Reg.OGL->Ready = true;
    const std::string bytes = mesh_files::MeshFile(mesh_files::Grid(250, 200));
    std::FILE* out = std::fopen(MeshName, "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    std::printf("mesh: 100000 triangles, 50451 vertices, %zu bytes; vertex-buffer unit in %s\n", bytes.size(),
                VertexBufferSupported ? "buffer objects" : "client arrays");

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (SecondsPerRun.count("plain read") && SecondsPerRun.count("ReadMesh") &&
        SecondsPerRun.count("IASE.LoadMesh")) {
        const double plain = SecondsPerRun["plain read"];
        std::printf("ratio ReadMesh / plain read:      %.2f (goal: within 2)\n",
                    SecondsPerRun["ReadMesh"] / plain);
        std::printf("ratio IASE.LoadMesh / plain read: %.2f\n", SecondsPerRun["IASE.LoadMesh"] / plain);
    }
    OrvexShutdown();
    std::filesystem::remove_all(folder);
    return 0;
}
