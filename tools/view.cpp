// orvex-view: shows a model on the engine: a .mxs mesh, a .mxss scene, or any model file that
// orvex-import converts (into a private temporary folder, removed on exit). Framed to its bounds
// and lit; an orbit camera (drag with the left button, wheel to zoom) and the engine's fly camera
// (Q); F toggles wireframe; triangle count and frame rate as text. An animated model (.mxa) plays
// its clips: Space pauses, C cross-fades to the next. With --shot it draws one frame of the framed
// model (with --at, the pose at that time of the clip) into a BMP or TGA file and ends. Depends on the engine (Orvex::orvex),
// view_model for the model's bounds, and POSIX for starting the importer.
#include <orvex/gl.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <orvex/anim.h>
#include <orvex/collide.h>
#include <orvex/input.h>
#include <orvex/orvex.h>

#include "view_model.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const char* const Usage =
    "usage: orvex-view [options] FILE\n"
    "Shows FILE: a .mxs mesh, a .mxss scene, a .mxa animated model, or any model file orvex-import\n"
    "reads (glTF, OBJ, 3DS, Collada, PLY, STL, FBX, X, BVH...), converted into a temporary folder first.\n"
    "  --shot PICTURE    draw one frame of the framed model into PICTURE (.bmp, or .tga) and end\n"
    "  --clip NAME       play the animated model's clip NAME (by default its first)\n"
    "  --at SECONDS      start the clip at SECONDS (with --shot: the pose drawn)\n"
    "  --size WxH        the window's size in pixels (default 1024x768; 16..4096 each)\n"
    "  --texture PICTURE the texture of a textured .mxs (a scene names its own textures)\n"
    "  --log FILE        keep the engine's log in FILE (by default it goes with the temporary folder)\n"
    "Keys: drag with the left button to turn, wheel to zoom, Q the fly camera (mouse and W/A/S/D),\n"
    "F wireframe, Space pauses and plays the clip, C cross-fades to the next clip, Escape quits.\n";

constexpr float FieldOfView = 45; // vertical, degrees
constexpr int32_t UpdatesPerSecond = 50;
// The model is scaled to this radius, so the fly camera's fixed step suits every model.
constexpr float ModelRadius = 10;
constexpr float StartYaw = -30, StartPitch = 20;
// The engine's fly camera starts here; the view is moved so that its start sees the framed model.
constexpr float FlyStartX = 17, FlyStartY = -10;

struct TOptions {
    std::string File, Shot, Texture, Log, Clip;
    float At = 0;
    int32_t Width = 1024, Height = 768;
};

// Everything the running viewer knows.
struct TViewer {
    TOptions Options;
    TModelInfo Model;
    std::string ModelFile;
    bool IsScene = false, IsAnimated = false;
    int32_t Scene = 0, Mesh = 0, Font = 0;
    int32_t Animated = 0, Actor = 0, Clip = -1; ///< the animated model, its character and clip
    uint32_t Texture = 0;
    float Centre[3] = {0, 0, 0};
    float Scale = 1;
    float Distance = 30; ///< eye to centre when the model is framed
    float Yaw = StartYaw, Pitch = StartPitch, Zoom = 1;
    bool Fly = false, Wireframe = false, Hud = true;
    bool Dragging = false;
    int32_t DragX = 0, DragY = 0; ///< the drag's last point
};
TViewer View;

// A private folder under TMPDIR (else /tmp), removed with everything in it when the viewer ends.
class TTempFolder {
public:
    bool Make() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/orvex-view.XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (!mkdtemp(name.data())) return false;
        Path = name.data();
        return true;
    }
    ~TTempFolder() {
        std::error_code error;
        if (!Path.empty()) fs::remove_all(Path, error);
    }
    std::string Path;
};

bool ParseSize(const std::string& Text, int32_t& Width, int32_t& Height) {
    int w = 0, h = 0;
    char tail = 0;
    if (std::sscanf(Text.c_str(), "%dx%d%c", &w, &h, &tail) != 2) return false;
    if (w < 16 || h < 16 || w > 4096 || h > 4096) return false;
    Width = w, Height = h;
    return true;
}

std::string Absolute(const std::string& Path) {
    std::error_code error;
    fs::path absolute = fs::absolute(Path, error);
    return error ? Path : absolute.lexically_normal().string();
}

// orvex-import beside this program, else the name for a PATH search.
std::string ImporterPath() {
    std::error_code error;
    const fs::path beside = fs::read_symlink("/proc/self/exe", error).parent_path() / "orvex-import";
    if (!error && access(beside.c_str(), X_OK) == 0) return beside.string();
    return "orvex-import";
}

// Runs orvex-import --quiet Input Output; false with Why (its own message) when it fails.
bool Convert(const std::string& Input, const std::string& Output, std::string& Why) {
    const std::string importer = ImporterPath();
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        Why = std::string("cannot start orvex-import: ") + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> words = {importer, "--quiet", Input, Output};
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, importer.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    std::string errors;
    if (spawned == 0) {
        char buffer[512];
        ssize_t got;
        while ((got = read(pipeFds[0], buffer, sizeof(buffer))) > 0 || (got < 0 && errno == EINTR))
            if (got > 0 && errors.size() < 4096) errors.append(buffer, size_t(got));
    }
    close(pipeFds[0]);
    if (spawned != 0) {
        Why = spawned == ENOENT ? "orvex-import is neither beside orvex-view nor on PATH"
                                : std::string("cannot start orvex-import: ") + std::strerror(spawned);
        return false;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    // The importer says why in one line; keep its last non-empty one.
    while (!errors.empty() && (errors.back() == '\n' || errors.back() == '\r'))
        errors.pop_back();
    const size_t lineStart = errors.find_last_of('\n');
    Why = errors.substr(lineStart == std::string::npos ? 0 : lineStart + 1);
    if (Why.empty())
        Why = WIFEXITED(status) ? "orvex-import failed with exit code " + std::to_string(WEXITSTATUS(status))
                                : "orvex-import ended abnormally";
    return false;
}

// The scale that gives the model ModelRadius, and the distance at which the start view shows
// every corner of its bounding box with a small margin.
void Frame() {
    float radius = 0;
    for (int k = 0; k < 3; ++k) {
        View.Centre[k] = (View.Model.Min[k] + View.Model.Max[k]) / 2;
        const float half = (View.Model.Max[k] - View.Model.Min[k]) / 2;
        radius += half * half;
    }
    radius = std::sqrt(radius);
    View.Scale = radius > 1e-20f ? ModelRadius / radius : 1;
    const float aspect = float(View.Options.Width) / float(View.Options.Height);
    const float tanVertical = std::tan(FieldOfView / 2 * float(M_PI) / 180),
                tanHorizontal = tanVertical * aspect;
    const float yaw = StartYaw * float(M_PI) / 180, pitch = StartPitch * float(M_PI) / 180;
    float distance = 0;
    for (int corner = 0; corner < 8; ++corner) {
        float p[3];
        for (int k = 0; k < 3; ++k)
            p[k] = ((corner >> k & 1) ? View.Model.Max[k] : View.Model.Min[k]) - View.Centre[k];
        // The corner in the eye's frame: turned by the yaw about y, then by the pitch about x.
        const float x = p[0] * std::cos(yaw) + p[2] * std::sin(yaw);
        const float turned = -p[0] * std::sin(yaw) + p[2] * std::cos(yaw);
        const float y = (p[1] * std::cos(pitch) - turned * std::sin(pitch)) * View.Scale;
        const float z = (p[1] * std::sin(pitch) + turned * std::cos(pitch)) * View.Scale;
        distance =
            std::max({distance, z + std::abs(x * View.Scale) / tanHorizontal, z + std::abs(y) / tanVertical});
    }
    View.Distance = std::max(distance * 1.08f, 0.5f);
}

// The orbit camera around the model's centre, at Distance times Zoom.
void OrbitView(float Yaw, float Pitch, float Zoom) {
    glTranslatef(0, 0, -View.Distance * Zoom);
    glRotatef(Pitch, 1, 0, 0);
    glRotatef(Yaw, 0, 1, 0);
}

void DrawModel() {
    glScalef(View.Scale, View.Scale, View.Scale);
    glTranslatef(-View.Centre[0], -View.Centre[1], -View.Centre[2]);
    glPolygonMode(GL_FRONT_AND_BACK, View.Wireframe ? GL_LINE : GL_FILL);
    if (View.IsAnimated) {
        AnimRender(View.Actor);
    } else if (View.IsScene) {
        ASE->RenderScene(View.Scene);
    } else {
        if (View.Texture)
            Tex->Enable(View.Texture, 0);
        else
            Tex->Disable(0);
        ASE->RenderMesh(View.Mesh, false);
        Tex->Disable(0);
    }
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

void Render() {
    OGL->Clear(true, true, true);
    OGL->Set3D(FieldOfView, 0.1f, 2000);
    // A light from above and to the right of the eye, whichever way the camera turns.
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    const GLfloat lightPosition[4] = {0.4f, 0.6f, 1.0f, 0}, white[4] = {1, 1, 1, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, lightPosition);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_SPECULAR, white);
    if (View.Fly) {
        D3D->FlyCamera();
        glTranslatef(FlyStartX, FlyStartY, 0);
        OrbitView(StartYaw, StartPitch, 1);
    } else {
        OrbitView(View.Yaw, View.Pitch, View.Zoom);
    }
    DrawModel();

    if (!View.Hud) return;
    OGL->Set2D();
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    Tex->Disable(0);
    glColor3f(0.9f, 0.92f, 0.96f);
    char line[160];
    std::snprintf(line, sizeof(line), "%lld triangles, %d frames a second",
                  static_cast<long long>(View.Model.Triangles), int(OGL->FPS()));
    OGL->TextOut(View.Font, line, 10, 10);
    if (View.IsAnimated) {
        const int32_t clips = AnimClipCount(View.Animated);
        if (View.Clip >= 0)
            std::snprintf(line, sizeof(line), "clip %d of %d: '%s' %.2f / %.2f s%s  Space: %s  C: next clip",
                          View.Clip + 1, clips, AnimClipName(View.Animated, View.Clip).c_str(),
                          double(AnimTime(View.Actor)), double(AnimClipDuration(View.Animated, View.Clip)),
                          AnimPaused(View.Actor) ? " (paused)" : "",
                          AnimPaused(View.Actor) ? "play" : "pause");
        else
            std::snprintf(line, sizeof(line), "no clips: the rest pose");
        OGL->TextOut(View.Font, line, 10, 50);
    }
    OGL->TextOut(View.Font,
                 View.Fly ? "Mouse, W/A/S/D: fly  Q: orbit  F: wireframe  Esc: quit"
                          : "Drag: turn  Wheel: zoom  Q: fly  F: wireframe  Esc: quit",
                 10, 30);
    glEnable(GL_DEPTH_TEST);
}

void Update() {
    // Every press counts, even one quicker than an update.
    bool switched = false;
    while (InpKeyPressed(KEY_Q)) {
        View.Fly = !View.Fly;
        View.Dragging = false;
        switched = true;
    }
    while (InpKeyPressed(KEY_F))
        View.Wireframe = !View.Wireframe;
    if (View.IsAnimated) {
        while (InpKeyPressed(KEY_SPACE))
            AnimPause(View.Actor, !AnimPaused(View.Actor));
        const int32_t clips = AnimClipCount(View.Animated);
        while (InpKeyPressed(KEY_C) && clips > 0) {
            View.Clip = (View.Clip + 1) % clips;
            AnimCrossFade(View.Actor, View.Clip, 0.3f, true, 1);
        }
        // The update runs at a fixed rate, so the clock moves by its step whatever the frame rate.
        AnimAdvance(View.Actor, 1.0f / UpdatesPerSecond);
    }
    if (Inp->KeyDown(KEY_ESCAPE, false)) Eng->Quit();
    // The orbit camera takes the mouse from its messages. The motion until the fly camera takes
    // over is not the fly camera's: it would turn away from its start view at once.
    if (!View.Fly || switched) {
        TMouseState motion{};
        Inp->MouseDelta(motion);
    }
}

// Turns the orbit camera by the pointer's motion from the last point of the drag to X, Y.
void DragTo(int32_t X, int32_t Y) {
    View.Yaw += float(X - View.DragX) * 0.5f;
    View.Pitch = std::clamp(View.Pitch + float(Y - View.DragY) * 0.5f, -89.0f, 89.0f);
    View.DragX = X, View.DragY = Y;
}

// The drag and the wheel come as messages, each in its order, so a drag quicker than an update
// still turns the model by the whole of its motion.
void Message(uint32_t Msg, uint32_t WParam, uint32_t LParam) {
    if (View.Fly) return;
    const int32_t x = int16_t(LParam & 0xFFFF), y = int16_t(LParam >> 16);
    switch (Msg) {
    case MSG_LBUTTONDOWN:
        View.Dragging = true;
        View.DragX = x, View.DragY = y;
        break;
    case MSG_MOUSEMOVE:
        if (View.Dragging) DragTo(x, y);
        break;
    case MSG_LBUTTONUP:
        if (View.Dragging) DragTo(x, y);
        View.Dragging = false;
        break;
    case MSG_MOUSEWHEEL: {
        const int16_t delta = int16_t(WParam >> 16);
        View.Zoom = std::clamp(View.Zoom * std::pow(0.9f, float(delta) / 120.0f), 0.05f, 20.0f);
        break;
    }
    default: break;
    }
}

// Loads the animated model and its character, plays the clip asked for at the time asked for, and
// frames the model to the box its clip sweeps through (16 poses across it), so it stays in view.
bool StartAnimation() {
    View.Animated = AnimLoad(View.ModelFile.c_str());
    View.Actor = View.Animated ? AnimCreate(View.Animated) : 0;
    if (!View.Actor) {
        std::fprintf(stderr,
                     "orvex-view: \"%s\" is not an animated model the engine loads (its log says why)\n",
                     View.Options.File.c_str());
        return false;
    }
    View.Model.Triangles = AnimTriangleCount(View.Animated);
    const int32_t clips = AnimClipCount(View.Animated);
    View.Clip = clips > 0 ? 0 : -1;
    if (!View.Options.Clip.empty()) {
        View.Clip = AnimFindClip(View.Animated, View.Options.Clip.c_str());
        if (View.Clip < 0) {
            std::string names;
            for (int32_t c = 0; c < clips; ++c)
                names += (c ? ", '" : "'") + AnimClipName(View.Animated, c) + "'";
            std::fprintf(stderr, "orvex-view: no clip '%s' in \"%s\" (its clips: %s)\n",
                         View.Options.Clip.c_str(), View.Options.File.c_str(),
                         names.empty() ? "none" : names.c_str());
            return false;
        }
    }
    float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    const float duration = View.Clip >= 0 ? AnimClipDuration(View.Animated, View.Clip) : 0;
    for (int i = 0; i < 16; ++i) {
        if (View.Clip >= 0) {
            AnimPlay(View.Actor, View.Clip, true, 1);
            AnimSetTime(View.Actor, duration * float(i) / 16);
        }
        float a[3], b[3];
        AnimBounds(View.Actor, a, b);
        for (int k = 0; k < 3; ++k)
            lo[k] = std::min(lo[k], a[k]), hi[k] = std::max(hi[k], b[k]);
    }
    std::copy(lo, lo + 3, View.Model.Min);
    std::copy(hi, hi + 3, View.Model.Max);
    Frame();
    if (View.Clip >= 0) {
        AnimPlay(View.Actor, View.Clip, true, 1);
        AnimSetTime(View.Actor, View.Options.At);
    }
    return true;
}

// One line on standard output: where the model lies as the engine draws it.
void PrintBounds() {
    TBox box;
    TSphere sphere;
    if (View.IsAnimated) {
        // The box the clip sweeps through, and the sphere around that box.
        std::copy(View.Model.Min, View.Model.Min + 3, &box.Min.x);
        std::copy(View.Model.Max, View.Model.Max + 3, &box.Max.x);
        sphere.Center = {(box.Min.x + box.Max.x) / 2, (box.Min.y + box.Max.y) / 2,
                         (box.Min.z + box.Max.z) / 2};
        sphere.Radius =
            std::hypot(box.Max.x - sphere.Center.x, box.Max.y - sphere.Center.y, box.Max.z - sphere.Center.z);
    } else if (View.IsScene ? !SceneBounds(ASE.Get(), View.Scene, box, sphere)
                            : !MeshBounds(ASE.Get(), View.Mesh, box, sphere)) {
        return;
    }
    std::printf("orvex-view: bounds: box (%g, %g, %g) to (%g, %g, %g), sphere at (%g, %g, %g) radius %g\n",
                double(box.Min.x), double(box.Min.y), double(box.Min.z), double(box.Max.x), double(box.Max.y),
                double(box.Max.z), double(sphere.Center.x), double(sphere.Center.y), double(sphere.Center.z),
                double(sphere.Radius));
    std::fflush(stdout);
}

// The viewer's program on the started engine; returns the exit code.
int Run() {
    const std::string caption = "orvex-view: " + fs::path(View.Options.File).filename().string();
    if (!Wnd->Create(caption.c_str(), false)) return OrvexExitNoWindow;
    Wnd->SetMode(false, View.Options.Width, View.Options.Height, 32, 0);
    glClearColor(0.16f, 0.18f, 0.23f, 0);
    glDisable(GL_CULL_FACE);
    glEnable(GL_NORMALIZE);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    const GLfloat ambient[4] = {0.3f, 0.3f, 0.33f, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);

    if (View.IsAnimated) {
        if (!StartAnimation()) return 1;
    } else if (View.IsScene) {
        View.Scene = ASE->LoadScene(View.ModelFile.c_str());
    } else {
        // A mesh without normals of its own gets flat ones.
        View.Mesh = ASE->LoadMesh(View.ModelFile.c_str(), true);
        if (!View.Options.Texture.empty())
            View.Texture = Tex->LoadFromFile(View.Options.Texture.c_str(), false, true, 0);
    }
    PrintBounds();

    if (!View.Options.Shot.empty()) {
        // Mesa sizes the back buffer to the window at the first swap after a resize.
        OGL->Swap();
        View.Hud = false;
        Render();
        if (!OGL->ScreenShot(View.Options.Shot.c_str())) {
            std::fprintf(stderr, "orvex-view: cannot write \"%s\"\n", View.Options.Shot.c_str());
            return 1;
        }
        return 0;
    }
    View.Font = OGL->FontCreate("Sans", 11);
    Eng->SetProc(0, Update);
    Eng->SetProc(1, Render);
    Eng->SetProc(2, ProcPtr(Message));
    Eng->MainLoop(UpdatesPerSecond);
    Eng->SetProc(2, nullptr);
    OGL->FontFree(View.Font);
    if (View.Texture) Tex->Unload(View.Texture);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    TOptions& options = View.Options;
    for (size_t i = 0; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--help" || args[i] == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        } else if (args[i] == "--shot" && hasValue) {
            options.Shot = Absolute(args[++i]);
        } else if (args[i] == "--texture" && hasValue) {
            options.Texture = Absolute(args[++i]);
        } else if (args[i] == "--clip" && hasValue) {
            options.Clip = args[++i];
        } else if (args[i] == "--at" && hasValue) {
            char* end = nullptr;
            options.At = std::strtof(args[++i].c_str(), &end);
            if (!end || *end || end == args[i].c_str() || !std::isfinite(options.At) || options.At < 0) {
                std::fprintf(stderr, "orvex-view: bad time \"%s\" (seconds, 0 or more)\n", args[i].c_str());
                return 2;
            }
        } else if (args[i] == "--log" && hasValue) {
            options.Log = Absolute(args[++i]);
        } else if (args[i] == "--size" && hasValue) {
            if (!ParseSize(args[++i], options.Width, options.Height)) {
                std::fprintf(stderr, "orvex-view: bad size \"%s\" (WIDTHxHEIGHT, 16..4096 each)\n",
                             args[i].c_str());
                return 2;
            }
        } else if (options.File.empty() && args[i].rfind("--", 0) != 0) {
            options.File = args[i];
        } else {
            std::fputs(Usage, stderr);
            return 2;
        }
    }
    if (options.File.empty()) {
        std::fputs(Usage, stderr);
        return 2;
    }

    TTempFolder temp;
    if (!temp.Make()) {
        std::fprintf(stderr, "orvex-view: cannot make a temporary folder: %s\n", std::strerror(errno));
        return 1;
    }
    const std::string file = Absolute(options.File);
    const std::string ext = LowerCase(FileExt(file));
    View.ModelFile = file;
    std::string why;
    if (ext != "mxs" && ext != "mxss" && ext != "mxa") {
        std::error_code error;
        if (!fs::is_regular_file(file, error)) {
            std::fprintf(stderr, "orvex-view: cannot read \"%s\"\n", options.File.c_str());
            return 1;
        }
        View.ModelFile = temp.Path + "/model.mxss";
        if (!Convert(file, View.ModelFile, why)) {
            std::fprintf(stderr, "orvex-view: cannot convert \"%s\": %s\n", options.File.c_str(),
                         why.c_str());
            return 1;
        }
        // A model with a skeleton or clips comes back as the animated model of that name.
        const std::string animated = temp.Path + "/model.mxa";
        if (fs::exists(animated)) View.ModelFile = animated;
    }
    View.IsAnimated = LowerCase(FileExt(View.ModelFile)) == "mxa";
    View.IsScene = LowerCase(FileExt(View.ModelFile)) == "mxss";
    if (!View.IsAnimated) {
        if (!ReadModelInfo(View.ModelFile, View.Model, why)) {
            std::fprintf(stderr, "orvex-view: %s\n", why.c_str());
            return 1;
        }
        Frame();
    }

    OrvexStartup((options.Log.empty() ? temp.Path + "/XLOG.txt" : options.Log).c_str());
    int code = 0;
    try {
        code = Run();
    } catch (...) {
        code = 217;
    }
    OrvexShutdown();
    return code;
}
