// The game's peak resident memory in play against the floor of its window. In one run, processes
// of this program, each started fresh so none inherits another's peak, each reporting its peak
// (VmHWM) when it ends:
//   floor  the window and OpenGL context the game asks for (the engine's own platform layer, the
//          same surface attributes, 1024 by 768), only cleared and swapped;
//   draw   the floor drawing one textured, lit triangle a frame: what the driver costs as soon as
//          anything at all is drawn (llvmpipe compiles its shaders, keeps their code and its
//          per-frame memory), the floor of any program that draws;
//   game   the game's own start-up and main loop at 50 updates a second: the menu, then "new"
//          pressed (with its click), play on level l1 with the music on.
// The game runs once before the measured runs so that the driver's shader cache (Mesa's, in the
// user's cache folder) holds what it compiles, as it does from a player's second start on; that
// first run is reported as game_cold_mb. The game's audio goes to SDL's disk driver (into
// /dev/null) unless SDL_AUDIODRIVER says otherwise, so the sound is mixed on any machine. Needs an
// X display.
//   mem_bench [benchmark options]          all runs, the peaks, the differences and the ratio
//   mem_bench --floor|--draw|--game SECS   one process; its peak and last resident size on stdout
#include <benchmark/benchmark.h>

#include <orvex/gl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "orvex/orvex.h"
#include "os/os.h"
#include "vx_gui.h"
#include "vx_main.h"
#include "vx_var.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double RunSeconds = 6;  ///< each process draws frames this long
constexpr double MenuSeconds = 1; ///< the game shows the menu this long before "new"

Clock::duration SecondsOf(double Seconds) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(Seconds));
}

// A field of /proc/self/status in kB ("VmHWM:", "VmRSS:"), 0 when missing.
long StatusKB(const char* Field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(Field);
    while (std::getline(status, line))
        if (line.compare(0, length, Field) == 0) return std::atol(line.c_str() + length);
    return 0;
}

// A child's whole answer, the one line its parent reads.
void Report() {
    std::printf("peak_kb %ld rss_kb %ld\n", StatusKB("VmHWM:"), StatusKB("VmRSS:"));
    std::fflush(stdout);
}

// ---- The floor and the drawing reference -----------------------------------------------------
void IgnoreMessage(const os::Message&) {}

// One lit triangle with a small mipmapped texture, in the window's corner.
void DrawTriangle() {
    static GLuint texture = 0;
    if (!texture) {
        static uint32_t pixels[64 * 64];
        for (int i = 0; i < 64 * 64; ++i)
            pixels[i] = ((i / 64 + i % 64) & 8) ? 0xFF3080C0u : 0xFFFFFFFFu;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        for (int level = 0, side = 64; side > 0; ++level, side /= 2)
            glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        const GLfloat position[4] = {0, 0, 1, 0};
        glLightfv(GL_LIGHT0, GL_POSITION, position);
        glEnable(GL_LIGHT0);
        glEnable(GL_LIGHTING);
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_DEPTH_TEST);
    }
    glBegin(GL_TRIANGLES);
    glNormal3f(0, 0, 1);
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    glTexCoord2f(1, 0);
    glVertex2f(-0.5f, -1);
    glTexCoord2f(0, 1);
    glVertex2f(-1, -0.5f);
    glEnd();
}

int RunWindow(double Seconds, bool Draw) {
    os::Platform& sys = os::Sys();
    sys.SetWindowProc(IgnoreMessage);
    if (!sys.WindowCreate("Vexmire 3D memory floor", true, 0) || sys.GLCreateContext() != os::GLResult::Ok) {
        std::fprintf(stderr, "mem_bench: no window: %s\n", sys.WindowError().c_str());
        return 3;
    }
    sys.WindowPlace(1024, 768);
    sys.WindowShow();
    glViewport(0, 0, 1024, 768);
    glClearColor(0, 0, 0, 0);
    const auto end = Clock::now() + SecondsOf(Seconds);
    while (Clock::now() < end) {
        while (sys.DispatchNext()) {}
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        if (Draw) DrawTriangle();
        sys.GLSwap();
    }
    Report();
    sys.GLDeleteContext();
    sys.WindowDestroy();
    return 0;
}

// ---- The game ------------------------------------------------------------------------------
Clock::time_point MenuEnd, GameEnd;

// The game's update procedure, with what a player does: after the menu has been shown for a
// moment, "new" is pressed as a click on it does, and the game ends after a while of play.
void PlayUpdate() {
    const auto now = Clock::now();
    if (!NewClicked && now >= MenuEnd) {
        NewClicked = true;
        LevelSwitchPending = true;
        MenuHiding = true;
        MenuShowing = false;
        PlayClick();
    }
    GameUpdate();
    if (now >= GameEnd) Eng->Quit();
}

int RunGame(double Seconds) {
    // The settings and saved games of this run stay in its own folder: defaults, music on.
    setenv("XDG_CONFIG_HOME", std::filesystem::current_path().c_str(), 1);
    if (!std::getenv("SDL_AUDIODRIVER")) {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    }
    OrvexStartup("XLOG.txt");
    if (!Wnd->Create("Vexmire 3D", true)) {
        std::fprintf(stderr, "mem_bench: no window\n");
        return 3;
    }
    Eng->SetProc(0, PlayUpdate);
    Eng->SetProc(1, GameRender);
    Eng->SetProc(2, ProcPtr(GameMessage));
    Wnd->SetMode(false, 1024, 768, 32, 100);
    OGL->Clear(true, true, true);
    glClearColor(0, 0, 0, 0);
    GameLoad();
    MenuEnd = Clock::now() + SecondsOf(MenuSeconds);
    GameEnd = MenuEnd + SecondsOf(Seconds);
    Eng->MainLoop(50);
    Eng->SetProc(2, nullptr);
    const bool played = NewClicked && HeroVisible;
    Report();
    OrvexShutdown();
    if (!played) {
        std::fprintf(stderr, "mem_bench: the game never reached play\n");
        return 1;
    }
    return 0;
}

// ---- The parent ----------------------------------------------------------------------------
struct TPeak {
    long PeakKB = 0, RssKB = 0;
};

// Runs this program again as "Mode RunSeconds" in Folder; false when it fails.
bool RunChild(const char* Mode, const std::string& Folder, TPeak& Result) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string seconds = std::to_string(RunSeconds);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return false;
    const pid_t child = fork();
    if (child < 0) {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        return false;
    }
    if (child == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        if (chdir(Folder.c_str()) != 0) _exit(127);
        execl(self.c_str(), self.c_str(), Mode, seconds.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeEnds[1]);
    std::string output;
    char buffer[256];
    ssize_t got;
    while ((got = read(pipeEnds[0], buffer, sizeof(buffer))) > 0)
        output.append(buffer, size_t(got));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    const size_t line = output.rfind("peak_kb");
    std::istringstream words(line == std::string::npos ? std::string() : output.substr(line));
    std::string peakWord, rssWord;
    Result = {};
    words >> peakWord >> Result.PeakKB >> rssWord >> Result.RssKB;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && Result.PeakKB > 0;
}

std::string WorkFolder;

void Memory(benchmark::State& State) {
    TPeak cold, floor, draw, game;
    for (auto _ : State) {
        if (!RunChild("--game", WorkFolder, cold) || !RunChild("--floor", WorkFolder, floor) ||
            !RunChild("--draw", WorkFolder, draw) || !RunChild("--game", WorkFolder, game)) {
            State.SkipWithError("a child process failed");
            return;
        }
    }
    const auto mb = [](long KB) { return double(KB) / 1024.0; };
    State.counters["floor_mb"] = mb(floor.PeakKB);
    State.counters["draw_mb"] = mb(draw.PeakKB);
    State.counters["game_mb"] = mb(game.PeakKB);
    State.counters["game_cold_mb"] = mb(cold.PeakKB);
    State.counters["game_end_mb"] = mb(game.RssKB); ///< resident when play ends
    State.counters["over_floor_mb"] = mb(game.PeakKB - floor.PeakKB);
    State.counters["over_draw_mb"] = mb(game.PeakKB - draw.PeakKB);
    State.counters["ratio"] = double(game.PeakKB) / double(floor.PeakKB);
}

BENCHMARK(Memory)->Iterations(1)->Unit(benchmark::kSecond);

// Content lives in Data beside the program (build/Data); the runs work in a folder of their own so
// that XLOG.txt, the settings and any saved game stay out of build/ and the user's folders.
bool MakeWorkFolder(std::string& Folder) {
    const std::filesystem::path data = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "Data";
    if (!std::filesystem::is_directory(data)) {
        std::fprintf(stderr, "mem_bench: no Data folder at %s\n", data.c_str());
        return false;
    }
    Folder =
        (std::filesystem::temp_directory_path() / ("orvex-mem-bench-" + std::to_string(getpid()))).string();
    std::filesystem::remove_all(Folder);
    std::filesystem::create_directories(Folder);
    std::filesystem::create_directory_symlink(data, std::filesystem::path(Folder) / "Data");
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3) {
        const std::string mode = argv[1];
        const double seconds = std::atof(argv[2]);
        if (mode == "--floor" || mode == "--draw") return RunWindow(seconds, mode == "--draw");
        if (mode == "--game") return RunGame(seconds);
    }
    benchmark::Initialize(&argc, argv);
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "mem_bench needs an X display (run it under Xvfb)\n");
        return 1;
    }
    if (!MakeWorkFolder(WorkFolder)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(WorkFolder);
    return 0;
}
