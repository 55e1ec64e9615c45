// Animated models, each timed as a pair in one run (bench_pairs.h; ratio = subject / reference):
//   skin:       SkinMesh on 10 000 vertices with 50 bones and four weights each, against a plain
//               loop doing the same arithmetic (goal: at most 1.5 times its time);
//   characters: a frame of 20 characters of the corpus's largest skinned model
//               (FBX/animation_with_skeleton.fbx, 2 464 vertices, 14 bones) playing its clip
//               (clock, pose, skinning, buffer update and draw, then glFinish), against the same 20
//               drawn standing still (no pose to work out); frames per second of both are counters;
//               both skinned on the CPU;
//   gpu:        the same frame of the 20 playing characters skinned by the vertex shader, against
//               them skinned on the CPU (a ratio below 1: the shader's frame is cheaper); skipped
//               where the shader does not run (the gles2 backend);
//   load:       AnimLoad of the converted .mxa against Assimp importing the FBX source with the
//               importer's post-processing (goal: at least 5 times faster, a ratio of at most 0.2).
// Needs an X display (the characters draw in a window) and Debian's assimp-testmodels.
#include <benchmark/benchmark.h>

#include <orvex/gl.h>
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "../tools/importer.h"
#include "bench_pairs.h"
#include "orvex/anim.h"
#include "orvex/orvex.h"
#include "scene/anim.h"

namespace {

std::string Source() {
    const char* dir = std::getenv("ORVEX_ASSIMP_MODELS");
    return std::string(dir && *dir ? dir : "/usr/share/assimp/models") + "/FBX/animation_with_skeleton.fbx";
}

struct TSkinCase {
    TAnimMesh Mesh;
    std::vector<TMat34> Globals, Joints;
    std::vector<TAnimVec3> Positions, Normals;
};

TSkinCase MakeSkinCase() {
    TSkinCase c;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(-1, 1);
    std::uniform_int_distribution<int> bone(0, 49);
    for (int j = 0; j < 50; ++j) {
        TTrs t;
        t.T[0] = unit(random), t.T[1] = unit(random), t.T[2] = unit(random);
        float q[4] = {unit(random), unit(random), unit(random), 1};
        const float n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        for (int k = 0; k < 4; ++k)
            t.R[k] = q[k] / n;
        c.Globals.push_back(MatrixOf(t));
        TAnimJoint joint;
        joint.Node = j;
        c.Mesh.Joints.push_back(joint);
    }
    for (int v = 0; v < 10000; ++v) {
        c.Mesh.Positions.push_back({unit(random), unit(random), unit(random)});
        c.Mesh.Normals.push_back({0, 0, 1});
        c.Mesh.Bones.push_back(
            {uint8_t(bone(random)), uint8_t(bone(random)), uint8_t(bone(random)), uint8_t(bone(random))});
        c.Mesh.Weights.push_back({0.4f, 0.3f, 0.2f, 0.1f});
    }
    c.Joints.resize(50);
    c.Positions.resize(10000);
    c.Normals.resize(10000);
    return c;
}

// The same arithmetic written as plainly as it goes: joint matrices, then per vertex the weighted
// sum of its four matrices applied to its position and normal, the normal made unit.
void ReferenceSkin(TSkinCase& C) {
    for (size_t j = 0; j < C.Mesh.Joints.size(); ++j)
        C.Joints[j] = Multiply(C.Globals[size_t(C.Mesh.Joints[j].Node)], C.Mesh.Joints[j].InverseBind);
    for (size_t v = 0; v < C.Mesh.Positions.size(); ++v) {
        float m[3][4] = {};
        for (int k = 0; k < 4; ++k)
            for (int r = 0; r < 3; ++r)
                for (int col = 0; col < 4; ++col)
                    m[r][col] += C.Joints[C.Mesh.Bones[v][k]].M[r][col] * C.Mesh.Weights[v][k];
        const TAnimVec3 p = C.Mesh.Positions[v], n = C.Mesh.Normals[v];
        C.Positions[v] = {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
                          m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
                          m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
        const float x = m[0][0] * n.x + m[0][1] * n.y + m[0][2] * n.z;
        const float y = m[1][0] * n.x + m[1][1] * n.y + m[1][2] * n.z;
        const float z = m[2][0] * n.x + m[2][1] * n.y + m[2][2] * n.z;
        const float length = std::sqrt(x * x + y * y + z * z);
        const float inverse = length > 0 ? 1 / length : 0;
        C.Normals[v] = {x * inverse, y * inverse, z * inverse};
    }
}

void Skin(benchmark::State& State) {
    TSkinCase subject = MakeSkinCase(), reference = MakeSkinCase();
    bench_pairs::Pair(
        State,
        [&] {
            SkinMesh(subject.Mesh, subject.Globals.data(), subject.Joints.data(), subject.Positions.data(),
                     subject.Normals.data());
            benchmark::DoNotOptimize(subject.Positions.data());
        },
        [&] {
            ReferenceSkin(reference);
            benchmark::DoNotOptimize(reference.Positions.data());
        });
}

int32_t Model = 0;
std::vector<int32_t> Playing, Standing, OnGpu;

void DrawAll(const std::vector<int32_t>& Actors, float Step) {
    OGL->Clear(true, true, true);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1500, 1500, -1200, 1200, -3000, 3000);
    glMatrixMode(GL_MODELVIEW);
    for (size_t i = 0; i < Actors.size(); ++i) {
        glLoadIdentity();
        glTranslatef(float(int(i % 5) - 2) * 500, float(int(i / 5) - 2) * 500, 0);
        if (Step > 0) AnimAdvance(Actors[i], Step);
        AnimRender(Actors[i]);
    }
    glFinish();
}

void Characters(benchmark::State& State) {
    double playing = 0, standing = 0;
    auto timed = [](double& Total, auto&& Call) {
        const auto start = bench_pairs::Clock::now();
        Call();
        Total += bench_pairs::Seconds(start, bench_pairs::Clock::now());
    };
    bench_pairs::Pair(
        State, [&] { timed(playing, [] { DrawAll(Playing, 1 / 60.0f); }); },
        [&] { timed(standing, [] { DrawAll(Standing, 0); }); });
    if (playing > 0 && standing > 0) {
        State.counters["fps"] = double(State.iterations()) / playing;
        State.counters["ref_fps"] = double(State.iterations()) / standing;
    }
}

void Gpu(benchmark::State& State) {
    if (!AnimGpuSkinningAvailable()) {
        State.SkipWithError("the skinning shader does not run here");
        return;
    }
    double gpu = 0, cpu = 0;
    auto timed = [](double& Total, auto&& Call) {
        const auto start = bench_pairs::Clock::now();
        Call();
        Total += bench_pairs::Seconds(start, bench_pairs::Clock::now());
    };
    bench_pairs::Pair(
        State, [&] { timed(gpu, [] { DrawAll(OnGpu, 1 / 60.0f); }); },
        [&] { timed(cpu, [] { DrawAll(Playing, 1 / 60.0f); }); });
    if (gpu > 0 && cpu > 0) {
        State.counters["fps"] = double(State.iterations()) / gpu;
        State.counters["ref_fps"] = double(State.iterations()) / cpu;
    }
}

void Load(benchmark::State& State) {
    bool ok = true;
    bench_pairs::Pair(
        State,
        [&] {
            const int32_t model = AnimLoad("anim/model.mxa");
            ok = model > 0 && ok;
            AnimUnload(model);
        },
        [&] {
            Assimp::Importer importer;
            ok = importer.ReadFile(Source(), ImportPostProcess) != nullptr && ok;
        });
    if (!ok) State.SkipWithError("a load failed");
}

BENCHMARK(Skin)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1);
BENCHMARK(Characters)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(Gpu)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(Load)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "orvex-anim-bench";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    const std::string command =
        std::string("'") + ORVEX_IMPORT_TOOL + "' --quiet '" + Source() + "' anim/model.mxa >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "cannot convert %s\n", Source().c_str());
        return 1;
    }
    OrvexStartup("XLOG.txt");
    Log->SetFlush(false);
    if (!(Wnd->Create("animation benchmark", false) && Wnd->SetMode(false, 800, 600, 32, 60))) {
        std::fprintf(stderr, "no window\n");
        OrvexShutdown();
        return 1;
    }
    OGL->Swap();
    Model = AnimLoad("anim/model.mxa");
    for (int i = 0; i < 20; ++i) {
        Playing.push_back(AnimCreate(Model));
        Standing.push_back(AnimCreate(Model));
        OnGpu.push_back(AnimCreate(Model));
        AnimSetSkinning(Playing.back(), ANIM_SKIN_CPU);
        AnimSetSkinning(Standing.back(), ANIM_SKIN_CPU);
        AnimSetSkinning(OnGpu.back(), ANIM_SKIN_GPU);
        for (int32_t actor : {Playing.back(), OnGpu.back()}) {
            AnimPlay(actor, 0, true, 1);
            // Each character at its own place in the clip, so no two poses are the same.
            AnimSetTime(actor, 0.04f * float(i));
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    OrvexShutdown();
    std::filesystem::current_path(folder.parent_path());
    std::filesystem::remove_all(folder);
    return 0;
}
