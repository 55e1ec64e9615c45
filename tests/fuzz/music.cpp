// Music files through the engine's check and then, when it accepts one, through SDL2_mixer's
// decoders on SDL's real output, as the sound object plays music: opened by the format the check
// found, played (once or looping, by the input's size) until it ends or for a bounded number of
// frames, and closed. The output is SDL's disk driver writing to /dev/null with no delay, so the
// decoders run as fast as they can.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "fuzz_support.h"
#include "orvex/sys_main.h"
#include "sound/snd.h"

namespace {

std::atomic<int64_t> Mixed{0};

void Count(void*, int16_t*, int32_t Frames) { Mixed += Frames; }

os::AudioOutput* Output() {
    static std::unique_ptr<os::AudioOutput> output = [] {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
        setenv("SDL_DISKAUDIODELAY", "0", 1);
        // Without a session bus, libdbus would try to start one and leak what it allocated.
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 0);
        auto opened = os::OpenSdlAudio(44100, Count, nullptr, 0);
        if (!opened) std::abort();
        return opened;
    }();
    return output.get();
}

/// Output frames a piece plays at most: three quarters of a second.
constexpr int64_t FrameBound = 32768;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    fuzz_support::EnterTempFolder();
    os::AudioOutput* output = Output();
    fuzz_support::WriteInput("case.mus", Data, Size);
    TFileStream file("case.mus");
    os::MusicFormat format{};
    if (!CheckMusic(file, format) || output->MusicOpen(file.Handle, format) != os::MusicOk) return 0;
    const int64_t start = Mixed;
    if (output->MusicPlay(Size % 2 == 1) == os::MusicOk) {
        // The frame bound ends a long piece; the time bound only keeps a stalled device from
        // holding the run.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (output->MusicPlaying() && Mixed - start < FrameBound &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    output->MusicClose();
    return 0;
}
