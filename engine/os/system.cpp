// Process-wide OS services: the monotonic clock, memory pages and regions, the fatal-signal and
// quit-signal handlers, the guard of forked children, the choice of platform (SDL2 by default)
// and the frame picture a test may ask for. Depends on <time.h>, <sys/mman.h>, <signal.h>,
// <pthread.h>, <sys/prctl.h> and, where it is installed, <valgrind/valgrind.h>. Under Emscripten,
// whose POSIX layer has no signal stacks, no processes to fork and no partial unmapping, regions
// come from the heap.
#include "os/os.h"

#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#endif

namespace os {

int32_t MonotonicMs() {
    timespec ts;
    // CLOCK_MONOTONIC is served from the vDSO: no system call per read.
    clock_gettime(CLOCK_MONOTONIC, &ts);
    uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<int32_t>(static_cast<uint32_t>(ms));
}

void PrefaultForWriting(void* Block, size_t Bytes) {
#ifdef MADV_POPULATE_WRITE
    static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t start = (reinterpret_cast<uintptr_t>(Block) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(Block) + Bytes) & ~(page - 1);
    // A kernel without it (before Linux 5.14) says EINVAL; the pages then fault in one by one.
    if (Block && end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#else
    (void)Block;
    (void)Bytes;
#endif
}

void* MapRegion(size_t Bytes) {
    if (Bytes == 0 || Bytes % LargePageBytes != 0) return nullptr;
#ifdef __EMSCRIPTEN__
    // The page's memory is one heap that only grows, and munmap there refuses any part of a
    // mapping: a region is a heap block, given back whole.
    void* block = std::aligned_alloc(LargePageBytes, Bytes);
    if (block) std::memset(block, 0, Bytes);
    return block;
#else
    // Mapped one large page longer, then cut to the large-page boundary on both sides.
    const size_t span = Bytes + LargePageBytes;
    void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const uintptr_t base = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t start = (base + LargePageBytes - 1) & ~uintptr_t(LargePageBytes - 1);
    if (start > base) munmap(mapped, start - base);
    const uintptr_t end = start + Bytes;
    if (base + span > end) munmap(reinterpret_cast<void*>(end), base + span - end);
#ifdef MADV_HUGEPAGE
    // Only asked for: a system without large pages (or with them turned off) gives normal ones.
    madvise(reinterpret_cast<void*>(start), Bytes, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void*>(start);
#endif
}

void UnmapRegion(void* Region, size_t Bytes) {
#ifdef __EMSCRIPTEN__
    (void)Bytes;
    std::free(Region);
#else
    if (Region) munmap(Region, Bytes);
#endif
}

bool HeapBlocksWatched() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
    return true;
#endif
#endif
#ifdef RUNNING_ON_VALGRIND
    if (RUNNING_ON_VALGRIND) return true;
#endif
    return false;
}

namespace {

void (*FaultCallback)(const char*) = nullptr;

const char* SignalName(int sig) {
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    default: return "signal";
    }
}

void OnSignal(int sig) {
    if (FaultCallback) FaultCallback(SignalName(sig));
    _exit(217);
}

volatile sig_atomic_t QuitSignalNumber = 0;

// What a guarded child and this process tell each other, in a page both keep after the fork:
// the child's process id, and whether a quit signal has come. Each side writes its own field and
// then reads the other's, so a child forked just as the signal comes is ended by one of them.
struct TChildShared {
    std::atomic<pid_t> Child;
    std::atomic<int> Quit;
};
static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the fields are shared between processes and read in a signal handler");
TChildShared* ChildShared = nullptr;
std::atomic<bool> ChildGuarded{false};

#ifndef __EMSCRIPTEN__
pid_t GuardingProcess = 0;

// Runs in the child right after fork (pthread_atfork), before the forking code goes on there.
void OnForkedChild() {
    if (!ChildGuarded.load()) return;
    ChildGuarded.store(false); // the child's own forks are none of this
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent died before the line above took effect: nobody would end this child.
    if (getppid() != GuardingProcess) _exit(1);
    // The engine's handlers only record a quit for a main loop the child does not run.
    struct sigaction standard = {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig)
        if (sig != SIGKILL && sig != SIGSTOP) sigaction(sig, &standard, nullptr);
    sigset_t none;
    sigemptyset(&none);
    pthread_sigmask(SIG_SETMASK, &none, nullptr);
    ChildShared->Child.store(getpid());
    if (ChildShared->Quit.load() != 0) _exit(1);
}
#endif

// Only records the signal (async-signal-safe); the main loop reads it. A guarded child ends now.
void OnQuitSignal(int sig) {
    if (ChildShared) {
        ChildShared->Quit.store(1);
        const pid_t child = ChildShared->Child.load();
        if (child > 0) kill(child, SIGKILL);
    }
    if (QuitSignalNumber != 0) {
        signal(sig, SIG_DFL);
        raise(sig);
        return;
    }
    QuitSignalNumber = sig;
}

std::unique_ptr<Platform>& Current() {
    static std::unique_ptr<Platform> current;
    return current;
}

} // namespace

void InstallFaultHandler(void (*OnFault)(const char* SignalName)) {
    FaultCallback = OnFault;
    // A stack overflow leaves no room on the faulting stack for the handler: it runs on a stack
    // of its own. Static, so the handler never needs the allocator.
    // Emscripten has no sigaltstack (an overflow there traps the page, with no signal).
#ifndef __EMSCRIPTEN__
    static char faultStack[64 * 1024];
    stack_t alternate = {};
    alternate.ss_sp = faultStack;
    alternate.ss_size = sizeof(faultStack);
    sigaltstack(&alternate, nullptr);
#endif
    struct sigaction sa = {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    // A fault inside the handler itself must end the process, not loop.
    sa.sa_flags = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
    for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE})
        sigaction(sig, &sa, nullptr);
}

void InstallQuitSignalHandler() {
    struct sigaction sa = {};
    sa.sa_handler = OnQuitSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT})
        sigaction(sig, &sa, nullptr);
}

// Nothing can fork under Emscripten: the guard has no child to watch there.
ChildProcessGuard::ChildProcessGuard() {
#ifndef __EMSCRIPTEN__
    static const bool ready = [] {
        void* page =
            mmap(nullptr, sizeof(TChildShared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (page == MAP_FAILED) return false;
        ChildShared = new (page) TChildShared{};
        return pthread_atfork(nullptr, nullptr, OnForkedChild) == 0;
    }();
    if (!ready) return;
    GuardingProcess = getpid();
    ChildShared->Child.store(0);
    ChildShared->Quit.store(QuitSignalNumber != 0 ? 1 : 0);
    ChildGuarded.store(true);
#endif
}

ChildProcessGuard::~ChildProcessGuard() {
    ChildGuarded.store(false);
    if (ChildShared) ChildShared->Child.store(0);
}

const char* QuitSignal() {
    switch (QuitSignalNumber) {
    case 0: return nullptr;
    case SIGINT: return "SIGINT";
    default: return "SIGTERM";
    }
}

ShotRequest ParseShotRequest(const char* Value) {
    ShotRequest asked;
    if (!Value) return asked;
    char* end = nullptr;
    errno = 0;
    const long frame = std::strtol(Value, &end, 10);
    if (end == Value || *end != ' ' || errno != 0 || frame < 1 || frame > INT32_MAX) return asked;
    while (*end == ' ')
        ++end;
    if (!*end) return asked;
    asked.Frame = static_cast<int32_t>(frame);
    asked.File = end;
    return asked;
}

const ShotRequest& TestShot() {
    static const ShotRequest request = [] {
        const char* value = std::getenv("ORVEX_TEST_SHOT");
        const ShotRequest asked = ParseShotRequest(value);
        if (value && *value && asked.Frame == 0)
            std::fprintf(stderr, "Orvex: ORVEX_TEST_SHOT \"%s\" is not \"FRAME FILE\"; no picture is taken\n",
                         value);
        return asked;
    }();
    return request;
}

Platform& Sys() {
    auto& current = Current();
#ifdef __EMSCRIPTEN__
    if (!current) current = CreateWebPlatform();
#else
    if (!current) current = CreateSdlPlatform();
#endif
    return *current;
}

void SetPlatform(std::unique_ptr<Platform> P) { Current() = std::move(P); }

#ifndef __EMSCRIPTEN__
// A process ends when main returns.
void EndProgram(int) {}
#endif

} // namespace os
