// An imported model drawn by the engine against Irrlicht 1.8 drawing the same model the same way
// (irr_model, its scene manager), each in a process of its own under the same display, in turns.
// The corpus's 2CylinderEngine (110,336 triangles in 115 meshes) is converted with orvex-import for
// the engine and with `assimp export` to OBJ for Irrlicht. Frames of 640 by 480, lit: the model in
// view, the camera turned away from it, and without it; then the resident memory a 4-million-
// triangle mesh adds (big_grid.h), loaded from its file by the engine and built in one 32-bit-index
// buffer by Irrlicht, in static hardware buffers and in memory alone; and orvex-import's peak memory
// converting nearly as large a grid from a PLY file, against the files it writes. Needs an X display.
//   model_bench --child draw SCENE SECONDS | --child memory MESH   (the engine's side)
#include <benchmark/benchmark.h>

#include <orvex/gl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "big_grid.h"
#include "frame_turns.h"
#include "orvex/collide.h"
#include "orvex/orvex.h"
#include "orvex/scene.h"
#include "proc_memory.h"

namespace {

bool OpenWindow() {
    OrvexStartup("XLOG.txt");
    if (!(Wnd->Create("model benchmark", false) && Wnd->SetMode(false, 640, 480, 32, 60))) return false;
    OGL->Swap();
    return true;
}

int ChildDraw(const char* Scene, double Seconds, bool KeepNormals) {
    if (!OpenWindow()) return 3;
    Log->SetFlush(false);
    TSceneOptions options;
    options.KeepNormals = KeepNormals;
    const int32_t scene = TryLoadScene(ASE.Get(), Scene, options);
    if (scene < 0) return 4;
    // The scene's bounds as drawn (the file's z axis turned up); its meshes keep no positions.
    TBox box;
    TSphere sphere;
    if (!SceneBounds(ASE.Get(), scene, box, sphere)) return 4;
    const float low[3] = {box.Min.x, box.Min.y, box.Min.z}, high[3] = {box.Max.x, box.Max.y, box.Max.z};
    const float centre[3] = {(low[0] + high[0]) / 2, (low[1] + high[1]) / 2, (low[2] + high[2]) / 2};
    const float dx = high[0] - low[0], dy = high[1] - low[1], dz = high[2] - low[2];
    const float radius = std::sqrt(dx * dx + dy * dy + dz * dz) / 2;
    const float eye[3] = {centre[0], centre[1] + radius * 0.6f, centre[2] + radius * 2.4f};
    OGL->Set3D(45, radius * 0.05f, radius * 10);
    auto frame = [&](int kind) {
        // The whole depth and stencil buffer, as Irrlicht clears its depth buffer (it has no stencil):
        // depth alone in a buffer that packs both is a read and a write of every pixel.
        OGL->Clear(true, true, true);
        glLoadIdentity();
        const float sign = kind == 2 ? -1.0f : 1.0f;
        gluLookAt(eye[0], eye[1], eye[2], eye[0] + sign * (centre[0] - eye[0]),
                  eye[1] + sign * (centre[1] - eye[1]), eye[2] + sign * (centre[2] - eye[2]), 0, 1, 0);
        if (kind != 0) ASE->RenderScene(scene);
        OGL->Swap();
    };
    frame_turns::TimeKinds({"empty", "inview", "outview"}, Seconds, frame);
    OrvexShutdown();
    return 0;
}

int ChildMemory(const char* Mesh) {
    if (!OpenWindow()) return 3;
    OGL->Set3D(45, 0.1f, 100);
    OGL->Clear(true, true, false);
    OGL->Swap();
    const proc_memory::TUsage before = proc_memory::Usage();
    const int32_t mesh = ASE->LoadMesh(Mesh, false);
    for (int i = 0; i < 2; ++i) {
        OGL->Clear(true, true, false);
        glLoadIdentity();
        gluLookAt(0, 2, 3, 0, 0, 0, 0, 1, 0);
        ASE->RenderMesh(mesh, true);
        OGL->Swap();
    }
    const proc_memory::TUsage after = proc_memory::Usage();
    std::printf("rss %lld peak %lld\n", after.RssKiB - before.RssKiB, after.PeakKiB - before.RssKiB);
    OrvexShutdown();
    return 0;
}

using frame_turns::Median;
using frame_turns::Run;

std::string Self, Folder;

// The engine's side with the scene's own normals kept (TSceneOptions::KeepNormals) when Kept.
void DrawTheEngineModel(benchmark::State& State, bool Kept) {
    const std::vector<std::string> names = {"empty", "inview", "outview"};
    std::array<std::vector<double>, 3> engine, peer;
    const std::string child = Kept ? " --child draw-kept " : " --child draw ";
    for (auto _ : State)
        for (int turn = 0; turn < 3; ++turn) {
            const auto mine = Run(Self + child + Folder + "/eng/engine.mxss 3", names);
            const auto theirs =
                Run(std::string(ORVEX_IRR_MODEL) + " draw " + Folder + "/engine.obj 3", names);
            if (mine.size() != 3 || theirs.size() != 3) {
                State.SkipWithError("a child failed");
                return;
            }
            for (size_t k = 0; k < 3; ++k)
                engine[k].push_back(mine[k]), peer[k].push_back(theirs[k]);
        }
    const double e[3] = {Median(engine[0]), Median(engine[1]), Median(engine[2])};
    const double p[3] = {Median(peer[0]), Median(peer[1]), Median(peer[2])};
    State.counters["engine_empty_ms"] = e[0];
    State.counters["engine_inview_ms"] = e[1];
    State.counters["engine_outview_ms"] = e[2];
    State.counters["irr_empty_ms"] = p[0];
    State.counters["irr_inview_ms"] = p[1];
    State.counters["irr_outview_ms"] = p[2];
    // Frame rates: above 1 the engine draws faster.
    State.counters["inview_fps_ratio"] = p[1] / e[1];
    State.counters["outview_fps_ratio"] = p[2] / e[2];
    // The frame looking away against the frame without the model, each side's own.
    State.counters["engine_outview_cost"] = e[2] / e[0];
    State.counters["irr_outview_cost"] = p[2] / p[0];
}
BENCHMARK_CAPTURE(DrawTheEngineModel, FlatNormals, false)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DrawTheEngineModel, KeptNormals, true)->Iterations(1)->Unit(benchmark::kMillisecond);

void LargeMeshMemory(benchmark::State& State) {
    const std::vector<std::string> names = {"rss", "peak"};
    std::vector<double> engine, engineP, stat, statP, never, neverP;
    for (auto _ : State)
        for (int turn = 0; turn < 3; ++turn) {
            const auto mine = Run(Self + " --child memory " + Folder + "/grid.mxs", names);
            const auto s = Run(std::string(ORVEX_IRR_MODEL) + " memory static", names);
            const auto n = Run(std::string(ORVEX_IRR_MODEL) + " memory never", names);
            if (mine.size() != 2 || s.size() != 2 || n.size() != 2) {
                State.SkipWithError("a child failed");
                return;
            }
            engine.push_back(mine[0]), engineP.push_back(mine[1]);
            stat.push_back(s[0]), statP.push_back(s[1]);
            never.push_back(n[0]), neverP.push_back(n[1]);
        }
    State.counters["engine_MiB"] = Median(engine) / 1024;
    State.counters["engine_peak_MiB"] = Median(engineP) / 1024;
    State.counters["irr_static_MiB"] = Median(stat) / 1024;
    State.counters["irr_static_peak_MiB"] = Median(statP) / 1024;
    State.counters["irr_never_MiB"] = Median(never) / 1024;
    State.counters["irr_never_peak_MiB"] = Median(neverP) / 1024;
    State.counters["vs_static"] = Median(engine) / Median(stat);
    State.counters["vs_never"] = Median(engine) / Median(never);
}
BENCHMARK(LargeMeshMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// The importer's peak: the large grid (one cell a side smaller, within its triangle limit) as a
// binary PLY converted by orvex-import, each of its two processes' peak resident size (the tool
// and the reader it runs Assimp in) against the size of the files it writes.
void ImportPeak(benchmark::State& State) {
    for (auto _ : State) {
        std::filesystem::remove_all("imported");
        const std::string command =
            std::string(ORVEX_IMPORT_TOOL) +
            " --quiet --memory-report --time-limit 600 --memory-limit 8192 --output-limit 8192 "
            "grid.ply imported/grid.mxss";
        const auto peaks = Run(command, {"tool", "reader"});
        uint64_t written = 0;
        std::error_code error;
        for (const auto& file : std::filesystem::directory_iterator("imported", error))
            written += file.file_size();
        if (peaks.size() != 2 || written == 0) {
            State.SkipWithError("the grid was not converted");
            return;
        }
        const double files = double(written) / 1024;
        State.counters["files_MiB"] = files / 1024;
        State.counters["tool_peak_MiB"] = peaks[0] / 1024;
        State.counters["reader_peak_MiB"] = peaks[1] / 1024;
        State.counters["tool_vs_files"] = peaks[0] / files;
        State.counters["both_vs_files"] = (peaks[0] + peaks[1]) / files;
    }
    std::filesystem::remove_all("imported");
}
BENCHMARK(ImportPeak)->Iterations(1)->Unit(benchmark::kMillisecond);

// The importer's grid as a binary PLY: shared vertices with their normals, three-cornered faces.
void WritePlyGrid(const std::string& Name) {
    constexpr int32_t across = big_grid::ImportCells, side = across + 1;
    const int64_t vertices = int64_t(side) * side, triangles = int64_t(across) * across * 2;
    std::FILE* out = std::fopen(Name.c_str(), "wb");
    std::fprintf(out,
                 "ply\nformat binary_little_endian 1.0\nelement vertex %lld\nproperty float x\nproperty "
                 "float y\nproperty float z\nproperty float nx\nproperty float ny\nproperty float nz\n"
                 "element face %lld\nproperty list uchar int vertex_indices\nend_header\n",
                 static_cast<long long>(vertices), static_cast<long long>(triangles));
    for (int32_t row = 0; row < side; ++row)
        for (int32_t column = 0; column < side; ++column) {
            float v[6];
            big_grid::Vertex(column, row, v, v + 3, across);
            std::fwrite(v, 4, 6, out);
        }
    for (int64_t t = 0; t < triangles; ++t) {
        uint8_t face[13] = {3};
        int32_t corners[3];
        big_grid::Triangle(t, corners, across);
        std::memcpy(face + 1, corners, 12);
        std::fwrite(face, 1, 13, out);
    }
    std::fclose(out);
}

// The large grid as a mesh file: shared vertices, a normal for every corner.
void WriteGrid(const std::string& Name) {
    std::FILE* out = std::fopen(Name.c_str(), "wb");
    const uint8_t head[4] = {47, 1, 0, 0};
    const int32_t fields[5] = {1, int32_t(big_grid::VertexCount), int32_t(big_grid::TriangleCount), 0, 0};
    const float colour[3] = {0.8f, 0.8f, 0.8f};
    std::fwrite(head, 1, 4, out);
    std::fwrite(fields, 4, 5, out);
    std::fwrite(colour, 4, 3, out);
    std::vector<float> positions, normals;
    for (int32_t row = 0; row < big_grid::Side; ++row)
        for (int32_t column = 0; column < big_grid::Side; ++column) {
            float p[3], n[3];
            big_grid::Vertex(column, row, p, n);
            positions.insert(positions.end(), p, p + 3);
            normals.insert(normals.end(), n, n + 3);
        }
    std::fwrite(positions.data(), 4, positions.size(), out);
    std::vector<int32_t> faces(size_t(big_grid::TriangleCount) * 3);
    for (int64_t t = 0; t < big_grid::TriangleCount; ++t)
        big_grid::Triangle(t, &faces[size_t(t) * 3]);
    std::fwrite(faces.data(), 4, faces.size(), out);
    std::vector<float> corners(faces.size() * 3);
    for (size_t c = 0; c < faces.size(); ++c)
        std::memcpy(&corners[c * 3], &normals[size_t(faces[c]) * 3], 12);
    std::fwrite(corners.data(), 4, corners.size(), out);
    std::fclose(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], "--child") == 0) {
        if (std::strcmp(argv[2], "draw") == 0 && argc == 5)
            return ChildDraw(argv[3], std::atof(argv[4]), false);
        if (std::strcmp(argv[2], "draw-kept") == 0 && argc == 5)
            return ChildDraw(argv[3], std::atof(argv[4]), true);
        if (std::strcmp(argv[2], "memory") == 0) return ChildMemory(argv[3]);
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "model_bench needs an X display (run it under Xvfb)\n");
        return 1;
    }
    Self = std::filesystem::canonical("/proc/self/exe").string();
    Folder = (std::filesystem::temp_directory_path() / "orvex-model-bench").string();
    std::filesystem::create_directories(Folder);
    if (chdir(Folder.c_str()) != 0) return 1;
    const std::string model =
        "/usr/share/assimp/models/glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb";
    if (std::system((std::string(ORVEX_IMPORT_TOOL) + " --quiet " + model + " eng/engine.mxss").c_str()) !=
            0 ||
        std::system(("assimp export " + model + " engine.obj > /dev/null").c_str()) != 0) {
        std::fprintf(stderr, "model_bench: the model could not be converted\n");
        return 1;
    }
    WriteGrid("grid.mxs");
    WritePlyGrid("grid.ply");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::current_path("/");
    std::filesystem::remove_all(Folder);
    return 0;
}
