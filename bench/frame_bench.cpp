// The game's whole frame in its 1024 by 768 window: one update and one render by the game's own
// procedures (vx_main) and the buffer swap, on level l1 in play (fixed camera, heads-up text,
// hero), on a level with every cell filled, and on the start-up level with the menu at rest. Each
// iteration times the frame four ways, back to back in turn: as the game draws it (the level from
// compiled batches), drawn call by call in immediate mode (one glBegin/glEnd per triangle), the
// ideal reference (frame_ideal: every static triangle in world space in one buffer made once, one
// draw per texture and material, the same pixels), and the floor of the same window and context,
// a frame that only clears and swaps. Counts the heap allocations of a frame in the steady state
// on the main thread: C++ allocations (operator new, replaced here) and malloc calls made straight
// from engine or game code (malloc interposed here); malloc calls from the GL driver and system
// libraries are counted apart. Needs an X display.
//   frame_bench [benchmark options]      timing and allocations
//   frame_bench --callgrind FRAMES [plain|ideal|full|menu]
//                                        draws FRAMES play frames in DrawGameFrame alone, for
//                                        bench/frame_callgrind.sh; "plain": call by call, "ideal":
//                                        the ideal reference, "full" and "menu": the game's frame of
//                                        the level with every cell filled or of the menu
#include <benchmark/benchmark.h>

#include <orvex/gl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "bench_pairs.h"
#include "frame_ideal.h"
#include "orvex/orvex.h"
#include "vx_3d.h"
#include "vx_batch.h"
#include "vx_main.h"
#include "vx_var.h"

// ---- Counting allocations --------------------------------------------------------------------
// glibc's allocator under its own names, so the replacements below can hand on without calling
// themselves.
extern "C" {
void* __libc_malloc(size_t Size);
void* __libc_calloc(size_t Count, size_t Size);
void* __libc_realloc(void* Block, size_t Size);
void __libc_free(void* Block);
void* __libc_memalign(size_t Alignment, size_t Size);
// The bounds of this program's code (engine and game are linked in statically).
extern const char __executable_start;
extern const char etext;
}

namespace {

std::atomic<bool> Counting{false};
// Only the main thread's allocations are the frame's; llvmpipe's threads allocate on their own.
thread_local bool MainThread = false;
uint64_t NewCalls = 0, EngineMallocs = 0, OtherMallocs = 0;

inline void CountNew() {
    if (MainThread && Counting.load(std::memory_order_relaxed)) ++NewCalls;
}

inline void CountMalloc(const void* Caller) {
    if (!MainThread || !Counting.load(std::memory_order_relaxed)) return;
    if (Caller >= &__executable_start && Caller < &etext)
        ++EngineMallocs;
    else
        ++OtherMallocs;
}

void* NewBlock(size_t Size) {
    CountNew();
    if (void* block = __libc_malloc(Size ? Size : 1)) return block;
    throw std::bad_alloc();
}

void* NewAligned(size_t Size, std::align_val_t Alignment) {
    CountNew();
    if (void* block = __libc_memalign(static_cast<size_t>(Alignment), Size ? Size : 1)) return block;
    throw std::bad_alloc();
}

} // namespace

extern "C" {
void* malloc(size_t Size) {
    CountMalloc(__builtin_return_address(0));
    return __libc_malloc(Size);
}
void* calloc(size_t Count, size_t Size) {
    CountMalloc(__builtin_return_address(0));
    return __libc_calloc(Count, Size);
}
void* realloc(void* Block, size_t Size) {
    CountMalloc(__builtin_return_address(0));
    return __libc_realloc(Block, Size);
}
void free(void* Block) { __libc_free(Block); }
}

void* operator new(size_t Size) { return NewBlock(Size); }
void* operator new[](size_t Size) { return NewBlock(Size); }
void* operator new(size_t Size, const std::nothrow_t&) noexcept {
    CountNew();
    return __libc_malloc(Size ? Size : 1);
}
void* operator new[](size_t Size, const std::nothrow_t&) noexcept {
    CountNew();
    return __libc_malloc(Size ? Size : 1);
}
void* operator new(size_t Size, std::align_val_t Alignment) { return NewAligned(Size, Alignment); }
void* operator new[](size_t Size, std::align_val_t Alignment) { return NewAligned(Size, Alignment); }
void operator delete(void* Block) noexcept { __libc_free(Block); }
void operator delete[](void* Block) noexcept { __libc_free(Block); }
void operator delete(void* Block, size_t) noexcept { __libc_free(Block); }
void operator delete[](void* Block, size_t) noexcept { __libc_free(Block); }
void operator delete(void* Block, std::align_val_t) noexcept { __libc_free(Block); }
void operator delete[](void* Block, std::align_val_t) noexcept { __libc_free(Block); }
void operator delete(void* Block, size_t, std::align_val_t) noexcept { __libc_free(Block); }
void operator delete[](void* Block, size_t, std::align_val_t) noexcept { __libc_free(Block); }

// ---- The frames --------------------------------------------------------------------------------
namespace {

constexpr int64_t FramesPerCase = 200;
constexpr int WarmUpFrames = 30; // shaders of every state the frame uses are compiled by then
constexpr int CountedFrames = 100;

/// The world of the frames DrawGameFrame draws: the game's own, or the ideal reference's.
void (*FrameWorld)() = DrawWorld;

// One pass of the main loop at 50 updates a second and as many frames: the engine's update step,
// then its render step (the game's render procedure and the buffer swap).
// The time DrawGameFrame last handed the frame to the swap: what follows is the driver drawing
// the frame's pixels on its threads and presenting it.
std::chrono::steady_clock::time_point SwapStart;

[[gnu::noinline]] void DrawGameFrame() {
    GameUpdate();
    GameRenderWith(FrameWorld);
    // Draws what the frame still holds back in a batch of immediate-mode primitives (on either
    // backend), so that the swap's share is the driver's pixels and the present alone.
    glGetError();
    SwapStart = std::chrono::steady_clock::now();
    OGL->Swap();
}

void DrawFloorFrame() {
    OGL->Clear(true, true, true);
    OGL->Swap();
}

// Level l1 in play: the hero a few steps right of its start cell (3, 21), where its column prints
// with 15 digits as it does after most steps; the menu gone, the fixed camera.
void ShowPlay() {
    LoadLevel("Data\\Levels\\l1");
    HeroX = 5.7f;
    HeroVisible = true;
    LevelSwitchPending = false;
    NewClicked = PlayStarted = true;
    MenuVisible = MenuActive = MenuShowing = MenuHiding = false;
}

// The worst case: level l1's play with all 704 cells filled, bricks, clay, ladders, ropes and
// chests in turn.
void ShowFull() {
    ShowPlay();
    const uint8_t codes[5] = {CellBrick, CellClay, CellLadder, CellRope, CellChest};
    for (size_t i = 0; i < sizeof(LevelCells); ++i)
        LevelCells[i] = codes[i % 5];
}

// The start-up scene: level l0 without the hero, the menu at rest (its offsets stay 0 while
// showing).
void ShowMenu() {
    LoadLevel("Data\\Levels\\l0");
    HeroVisible = false;
    NewClicked = PlayStarted = false;
    MenuVisible = MenuActive = MenuShowing = true;
    MenuHiding = false;
    for (int n = 1; n <= 5; ++n)
        MenuOffset[n] = 0;
}

struct TAllocations {
    double New = 0, EngineMalloc = 0, OtherMalloc = 0;
};

TAllocations CountAllocations() {
    for (int i = 0; i < WarmUpFrames; ++i)
        DrawGameFrame();
    NewCalls = EngineMallocs = OtherMallocs = 0;
    Counting = true;
    for (int i = 0; i < CountedFrames; ++i)
        DrawGameFrame();
    Counting = false;
    return {double(NewCalls) / CountedFrames, double(EngineMallocs) / CountedFrames,
            double(OtherMallocs) / CountedFrames};
}

void DrawPlainFrame() {
    LevelBatched = false;
    DrawGameFrame();
    LevelBatched = true;
}

// The same update, with the world drawn by the ideal reference and the rest (heads-up text, menu)
// as the game draws it.
void DrawIdealFrame() {
    GameUpdate();
    GameRenderWith(DrawWorldIdeal);
    OGL->Swap();
}

double Median(std::vector<double>& Values) {
    if (Values.empty()) return 0;
    std::nth_element(Values.begin(), Values.begin() + ptrdiff_t(Values.size() / 2), Values.end());
    return Values[Values.size() / 2];
}

// The game's frame (the subject), the plain immediate-mode frame, the ideal reference and the
// floor, each timed once per iteration in an order that turns from one iteration to the next, so
// load from other processes hits all four alike. Ratios are medians of the per-iteration ratios.
void Frame(benchmark::State& State, void (*Show)()) {
    Show();
    if (!IdealBuild()) {
        State.SkipWithError("no buffer objects for the ideal frame");
        return;
    }
    const TAllocations allocations = CountAllocations();
    for (int i = 0; i < WarmUpFrames; ++i) {
        DrawPlainFrame();
        DrawIdealFrame();
    }
    using Clock = std::chrono::steady_clock;
    constexpr int Kinds = 4;
    void (*const frames[Kinds])() = {DrawGameFrame, DrawPlainFrame, DrawIdealFrame, DrawFloorFrame};
    std::vector<double> plainRatio, idealRatio, floorRatio, swapShare;
    double totals[Kinds] = {};
    int turn = 0;
    for (auto _ : State) {
        double seconds[Kinds] = {};
        for (int k = 0; k < Kinds; ++k) {
            const int which = (turn + k) % Kinds;
            const auto start = Clock::now();
            frames[which]();
            const auto end = Clock::now();
            seconds[which] = std::chrono::duration<double>(end - start).count();
            if (which == 0) swapShare.push_back(std::chrono::duration<double>(end - SwapStart).count());
        }
        turn = (turn + 1) % Kinds;
        State.SetIterationTime(seconds[0]);
        for (int k = 0; k < Kinds; ++k)
            totals[k] += seconds[k];
        plainRatio.push_back(seconds[1] / seconds[0]);
        idealRatio.push_back(seconds[2] / seconds[0]);
        floorRatio.push_back(seconds[0] / seconds[3]);
    }
    const double n = double(State.iterations());
    State.counters["fps"] = benchmark::Counter(n, benchmark::Counter::kIsRate);
    State.counters["plain_ms"] = totals[1] * 1000 / n;
    State.counters["ideal_ms"] = totals[2] * 1000 / n;
    State.counters["floor_ms"] = totals[3] * 1000 / n;
    State.counters["plain_fps"] = n / totals[1];
    State.counters["ideal_fps"] = n / totals[2];
    State.counters["floor_fps"] = n / totals[3];
    State.counters["speedup"] = Median(plainRatio); ///< plain frame time / the game's frame time
    /// The ideal frame's time / the game's: the game's frame rate as a fraction of the ideal's.
    State.counters["of_ideal"] = Median(idealRatio);
    State.counters["ideal_draws"] = IdealDraws();
    State.counters["over_floor"] = Median(floorRatio);
    /// The median time of the game's frame in the swap: the driver drawing the frame's pixels.
    State.counters["swap_ms"] = Median(swapShare) * 1000;
    State.counters["new_per_frame"] = allocations.New;
    State.counters["engine_malloc_per_frame"] = allocations.EngineMalloc;
    State.counters["driver_malloc_per_frame"] = allocations.OtherMalloc;
}

void PlayFrame(benchmark::State& State) { Frame(State, ShowPlay); }
void FullFrame(benchmark::State& State) { Frame(State, ShowFull); }
void MenuFrame(benchmark::State& State) { Frame(State, ShowMenu); }

BENCHMARK(PlayFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(FramesPerCase);
BENCHMARK(FullFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(FramesPerCase);
BENCHMARK(MenuFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(FramesPerCase);

// Content lives in Data beside the program (build/Data); the run works in a folder of its own so
// that its XLOG.txt and any screenshot stay out of build/.
bool EnterWorkFolder(std::string& Folder) {
    const std::filesystem::path data = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "Data";
    if (!std::filesystem::is_directory(data)) {
        std::fprintf(stderr, "frame_bench: no Data folder at %s\n", data.c_str());
        return false;
    }
    Folder = (std::filesystem::temp_directory_path() / "orvex-frame-bench").string();
    std::filesystem::remove_all(Folder);
    std::filesystem::create_directories(Folder);
    std::filesystem::create_directory_symlink(data, std::filesystem::path(Folder) / "Data");
    return chdir(Folder.c_str()) == 0;
}

} // namespace

int main(int argc, char** argv) {
    MainThread = true;
    int callgrindFrames = 0;
    void (*callgrindShow)() = ShowPlay;
    if (argc >= 3 && std::string(argv[1]) == "--callgrind") {
        callgrindFrames = std::atoi(argv[2]);
        const std::string way = argc == 4 ? argv[3] : "";
        if (way == "plain") LevelBatched = false;
        if (way == "ideal") FrameWorld = DrawWorldIdeal;
        if (way == "full") callgrindShow = ShowFull;
        if (way == "menu") callgrindShow = ShowMenu;
    }
    if (!callgrindFrames) benchmark::Initialize(&argc, argv);
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "frame_bench needs an X display (run it under Xvfb)\n");
        return 1;
    }
    std::string folder;
    if (!EnterWorkFolder(folder)) return 1;

    // The program block's start-up, as vexmire3d.cpp does it.
    OrvexStartup("XLOG.txt");
    if (!Wnd->Create("Vexmire 3D frame benchmark", false) || !Wnd->SetMode(false, 1024, 768, 32, 100)) {
        std::fprintf(stderr, "frame_bench: no window\n");
        return 1;
    }
    OGL->Clear(true, true, true);
    glClearColor(0, 0, 0, 0);
    GameLoad();
    std::printf("renderer: %s, window %dx%d\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                Wnd->Width(), Wnd->Height());

    if (callgrindFrames) {
        callgrindShow();
        IdealBuild();
        // Warm-up outside DrawGameFrame's name, so the collected frames are steady ones.
        for (int i = 0; i < WarmUpFrames; ++i) {
            GameUpdate();
            GameRenderWith(FrameWorld);
            OGL->Swap();
        }
        for (int i = 0; i < callgrindFrames; ++i)
            DrawGameFrame();
    } else {
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    IdealFree();
    OrvexShutdown();
    std::filesystem::remove_all(folder);
    return 0;
}
