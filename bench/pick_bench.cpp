// A ray against a 110 450-triangle mesh through its bounding-volume hierarchy (RayMesh), against
// the same ray tested on every face (the reference); the hierarchy's build against the mesh's load
// (IASE.LoadMesh), from the bounds the load made, as the first query builds it; and the read-back of
// the positions and faces a loaded mesh gave up to the driver, which that query makes first, against
// the load. Each pair runs back to back in every iteration; the ratio is the median.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_pairs.h"
#include "core/eng.h"
#include "graphics/ogl.h"
#include "graphics/vbo.h"
#include "mesh_files.h"
#include "orvex/collide.h"
#include "orvex/orvex.h"
#include "os/os.h"
#include "scene/ase.h"
#include "scene/collide.h"
#include "scene/geom.h"

namespace {

const char* const MeshName = "grid.mxs";
int32_t Mesh = -1;

TMesh& TheMesh() { return *static_cast<TASE*>(ASE.Get())->Meshes[size_t(Mesh)]; }

// Rays from above at changing slants onto the grid (which lies over -1..1 in x and z as drawn).
TRay RayNumber(int i) {
    const float x = std::sin(float(i) * 0.37f) * 0.9f, z = std::cos(float(i) * 0.23f) * 0.9f;
    return {{x, 2, z}, {std::sin(float(i)) * 0.2f, -1, std::cos(float(i) * 1.3f) * 0.2f}};
}

void RayAgainstMesh(benchmark::State& state) {
    int i = 0;
    bench_pairs::Pair(
        state,
        [&] {
            THit hit;
            benchmark::DoNotOptimize(RayMesh(ASE.Get(), Mesh, RayNumber(i), hit));
        },
        [&] {
            const TRay ray = RayNumber(i++);
            float best = INFINITY;
            int32_t face = -1;
            benchmark::DoNotOptimize(RayEveryFace(TheMesh(), geom::ToFile(ray.Origin),
                                                  geom::ToFile(geom::Unit(ray.Direction)), best, face));
        });
}

void BuildAgainstLoad(benchmark::State& state) {
    auto* ase = static_cast<TASE*>(ASE.Get());
    bench_pairs::Pair(
        state,
        [&] {
            TMeshShape shape;
            const TMeshShape& loaded = ShapeOf(TheMesh());
            shape.Empty = loaded.Empty, shape.Box = loaded.Box, shape.Sphere = loaded.Sphere;
            BuildTree(TheMesh(), shape);
            benchmark::DoNotOptimize(shape.Nodes.data());
        },
        [&] {
            const int32_t index = ASE->LoadMesh(MeshName, false);
            // Meshes are never freed by the manager; the benchmark drops each one to stay small.
            VBO->Free(ase->Meshes[size_t(index)]->VBOUnit);
            ase->Meshes.pop_back();
        });
}

void ReadBackAgainstLoad(benchmark::State& state) {
    auto* ase = static_cast<TASE*>(ASE.Get());
    // Meshes loaded and not yet read back, and those read back, which the next load frees first.
    std::vector<int32_t> loaded, read;
    auto drop = [&](int32_t Index) {
        VBO->Free(ase->Meshes[size_t(Index)]->VBOUnit);
        ase->Meshes[size_t(Index)].reset();
    };
    auto load = [&] {
        for (int32_t index : read)
            drop(index);
        read.clear();
        loaded.push_back(ASE->LoadMesh(MeshName, false));
        if (!ase->Meshes[size_t(loaded.back())]->ShapeListsReleased)
            state.SkipWithError("the mesh kept its positions and faces");
    };
    load();
    bench_pairs::Pair(
        state,
        [&] {
            benchmark::DoNotOptimize(TASE::ShapeLists(*ase->Meshes[size_t(loaded.front())]));
            read.push_back(loaded.front());
            loaded.erase(loaded.begin());
        },
        load);
    for (int32_t index : loaded)
        drop(index);
    for (int32_t index : read)
        drop(index);
}

BENCHMARK(RayAgainstMesh)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BuildAgainstLoad)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ReadBackAgainstLoad)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const std::string folder = (std::filesystem::temp_directory_path() / "orvex-pick-bench").string();
    std::filesystem::create_directories(folder);
    if (chdir(folder.c_str()) != 0) return 1;
    const bool display = std::getenv("DISPLAY") != nullptr;
    if (!display) os::SetPlatform(std::make_unique<os::HeadlessPlatform>());
    OrvexStartup("XLOG.txt");
    Log->SetFlush(false);
    if (display && !(Wnd->Create("pick benchmark", false) && Wnd->SetMode(false, 320, 240, 32, 60))) {
        std::fprintf(stderr, "no window\n");
        return 1;
    }
    if (!display) Reg.OGL->Ready = true;
    const std::string bytes = mesh_files::MeshFile(mesh_files::Grid(235, 235));
    std::FILE* out = std::fopen(MeshName, "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    Mesh = ASE->LoadMesh(MeshName, false);
    // The hierarchy is built by the first query, before the timed ones.
    THit hit;
    RayMesh(ASE.Get(), Mesh, RayNumber(0), hit);
    std::printf("mesh: %d triangles\n", TheMesh().FaceCount);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    OrvexShutdown();
    std::filesystem::remove_all(folder);
    return 0;
}
