// A small game's whole frame drawn by the engine against the same frame drawn by Irrlicht 1.8
// (irr_scene: its scene manager and GUI environment), each in a process of its own under the same
// display, in turns. The scene is examples/third_person.cpp's as its camera first sees it: the
// textured ground and platform, the sky box, the obstacles from Debian's assimp-testmodels (the
// example's conversions for the engine, `assimp export` to OBJ of the same files for Irrlicht),
// one light, at 800 by 600; then the heads-up text (three lines) and a GUI window (a panel, texts,
// a check box, two choices and a button) over it. Irrlicht's loader mirrors OBJ files along x, so
// its world is the engine's mirrored: the same things in view, at the same sizes. Two kinds of
// frame: the scene alone and the whole frame with the overlay. The walker is left out: Irrlicht
// reads none of the formats it comes in. Needs an X display and the build's Data.
//   scene_bench --child SECONDS   (the engine's side, run in a folder holding Data)
#include <benchmark/benchmark.h>

#include <orvex/gl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "frame_turns.h"
#include "orvex/camera.h"
#include "orvex/collide.h"
#include "orvex/gui.h"
#include "orvex/orvex.h"
#include "orvex/scene.h"
#include "orvex/shapes.h"

namespace {

constexpr int32_t Width = 800, Height = 600;

// The obstacles as the example places them (its scenes, with their own normals).
struct TObstacle {
    const char* File;
    TPlace Place;
};
const TObstacle Obstacles[] = {
    {"crate", {{-2.5f, 1, -6}, {0, 0, 0}, 2}},  {"crate", {{-4.5f, 1, -6}, {0, 0, 0}, 2}},
    {"crate", {{4, 1, -4}, {0, 25, 0}, 2}},     {"duck", {{0.8f, 0.3f, -11}, {0, -30, 0}, 1.2f}},
    {"wuson", {{-7, 0, -1}, {0, 60, 0}, 1.5f}}, {"rock", {{1, 0, 12}, {0, 0, 0}, 1}},
    {"crate", {{8, 1, 9}, {0, 10, 0}, 2}},
};
const TPlace PlatformPlace = {{0, 0.15f, -10}, {0, 0, 0}, 1};

int ChildScene(double Seconds) {
    OrvexStartup("XLOG.txt");
    if (!(Wnd->Create("scene benchmark", false) && Wnd->SetMode(false, Width, Height, 32, 60))) return 3;
    OGL->Swap();
    Log->SetFlush(false);
    std::vector<int32_t> scenes;
    for (const TObstacle& obstacle : Obstacles) {
        const std::string file = std::string("Data\\Imported\\third_person\\") + obstacle.File + ".mxss";
        TSceneOptions options;
        options.KeepNormals = true;
        scenes.push_back(TryLoadScene(ASE.Get(), file.c_str(), options));
        if (scenes.back() < 0) return 4;
    }
    const int32_t ground = ShapePlane(ASE.Get(), 80, 80, 16, 4);
    const int32_t platform = ShapeBox(ASE.Get(), 4, 0.3f, 4);
    const uint32_t groundTexture = Tex->LoadFromFile("Data\\Textures\\ground1.jpg", false, true, 0);
    const uint32_t platformTexture = Tex->LoadFromFile("Data\\Textures\\Clay.jpg", false, true, 0);
    D3D->SkyLoad("1_");
    const int32_t font = OGL->FontCreate("Sans", 12);
    GuiWin->Init("Data\\Gui\\skin.tga", 380, 140, 360, 260);
    GuiWin->LoadFont();
    GuiWin->AddPanel(8, 8, 336, 150);
    GuiWin->AddText(24, 42, "Box behind this window");
    GuiWin->AddCheck(24, 72, true);
    GuiWin->AddText(48, 72, "Turning");
    GuiWin->AddRadio(24, 108, 1, true);
    GuiWin->AddText(48, 108, "Orange");
    GuiWin->AddRadio(24, 136, 1, false);
    GuiWin->AddText(48, 136, "Blue");
    GuiWin->AddText(16, 198, "Close box hides, G shows");
    GuiWin->AddButton(236, 214, 104, 28, "Reverse");

    glEnable(GL_LIGHTING);
    glEnable(GL_NORMALIZE);
    OGL->LightDefault(GL_LIGHT0);
    OGL->LightColor(GL_LIGHT0, 1.0f, 0.95f, 0.85f);
    const GLfloat ambient[4] = {0.35f, 0.35f, 0.4f, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    // Where the example's follow camera first stands: behind the walker at the origin.
    TCamera camera;
    camera.Position = {0, 2.5f, 6};
    camera.Target = {0, 1, 0};
    if (!CameraPlace(D3D.Get(), camera)) return 5;

    auto frame = [&](int Kind) {
        OGL->Clear(true, true, true);
        CameraApply(D3D.Get());
        glDisable(GL_LIGHTING);
        D3D->SkyRender();
        glEnable(GL_LIGHTING);
        OGL->LightPosition(GL_LIGHT0, 20, 40, 30);
        Tex->Enable(groundTexture, 0);
        ASE->RenderMesh(ground, true);
        glPushMatrix();
        glTranslatef(PlatformPlace.Position.x, PlatformPlace.Position.y, PlatformPlace.Position.z);
        Tex->Enable(platformTexture, 0);
        ASE->RenderMesh(platform, true);
        glPopMatrix();
        Tex->Disable(0);
        for (size_t i = 0; i < scenes.size(); ++i)
            RenderScenePlaced(ASE.Get(), scenes[i], Obstacles[i].Place);
        if (Kind == 1) {
            OGL->Set2D();
            glDisable(GL_LIGHTING);
            glDisable(GL_DEPTH_TEST);
            glColor3f(1, 1, 1);
            OGL->TextOut(font, "12 meshes drawn, 3 culled  (60 frames a second)", 10, 10);
            OGL->TextOut(font, "Picked: nothing", 10, 30);
            OGL->TextOut(font, "Arrows, W/A/S/D or a pad's stick walk; click picks; Escape quits", 10, 50);
            GuiWin->Draw();
            glEnable(GL_DEPTH_TEST);
            glEnable(GL_LIGHTING);
        }
        OGL->Swap();
    };
    frame_turns::TimeKinds({"scene", "whole"}, Seconds, frame);
    OGL->FontFree(font);
    Tex->Unload(groundTexture);
    Tex->Unload(platformTexture);
    OrvexShutdown();
    return 0;
}

std::string Self, Folder;

void DrawTheScene(benchmark::State& State) {
    const std::vector<std::string> names = {"scene", "whole"};
    std::vector<double> engine[2], peer[2];
    for (auto _ : State)
        for (int turn = 0; turn < 3; ++turn) {
            const auto mine = frame_turns::Run("cd " + Folder + " && " + Self + " --child 4", names);
            const auto theirs = frame_turns::Run(std::string(ORVEX_IRR_SCENE) + " " + Folder + " 4", names);
            if (mine.size() != 2 || theirs.size() != 2) {
                State.SkipWithError("a child failed");
                return;
            }
            for (size_t k = 0; k < 2; ++k)
                engine[k].push_back(mine[k]), peer[k].push_back(theirs[k]);
        }
    const double e[2] = {frame_turns::Median(engine[0]), frame_turns::Median(engine[1])};
    const double p[2] = {frame_turns::Median(peer[0]), frame_turns::Median(peer[1])};
    State.counters["engine_scene_ms"] = e[0];
    State.counters["engine_whole_ms"] = e[1];
    State.counters["irr_scene_ms"] = p[0];
    State.counters["irr_whole_ms"] = p[1];
    // Frame rates: above 1 the engine draws faster.
    State.counters["scene_fps_ratio"] = p[0] / e[0];
    State.counters["whole_fps_ratio"] = p[1] / e[1];
    // What the heads-up text and the GUI window add to each side's frame.
    State.counters["engine_overlay_ms"] = e[1] - e[0];
    State.counters["irr_overlay_ms"] = p[1] - p[0];
}
BENCHMARK(DrawTheScene)->Iterations(1)->Unit(benchmark::kMillisecond);

bool Export(const std::string& Model, const std::string& Name) {
    return std::system(("assimp export " + Model + " " + Folder + "/" + Name + ".obj > /dev/null").c_str()) ==
           0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0) return ChildScene(std::atof(argv[2]));
    benchmark::Initialize(&argc, argv);
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "scene_bench needs an X display (run it under Xvfb)\n");
        return 1;
    }
    Self = std::filesystem::canonical("/proc/self/exe").string();
    const std::filesystem::path data = std::filesystem::path(Self).parent_path() / "Data";
    Folder = (std::filesystem::temp_directory_path() / "orvex-scene-bench").string();
    std::filesystem::remove_all(Folder);
    std::filesystem::create_directories(Folder);
    // Both sides read the build's Data through the folder, where the logs go.
    std::filesystem::create_directory_symlink(data, Folder + "/Data");
    const std::string corpus = "/usr/share/assimp/models/";
    std::error_code error;
    if (!Export(corpus + "Collada/duck.dae", "duck") ||
        !Export(corpus + "glTF2/BoxTextured-glTF/BoxTextured.gltf", "crate") ||
        !Export(corpus + "OBJ/WusonOBJ.obj", "wuson") || !Export(corpus + "3DS/fels.3ds", "rock") ||
        !std::filesystem::copy_file(corpus + "Collada/duckCM.tga", Folder + "/duckCM.tga", error) ||
        !std::filesystem::copy_file(corpus + "glTF2/BoxTextured-glTF/CesiumLogoFlat.png",
                                    Folder + "/CesiumLogoFlat.png", error)) {
        std::fprintf(stderr, "scene_bench: the models could not be exported\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(Folder);
    return 0;
}
