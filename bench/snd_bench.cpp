// Sound costs against plain copies of the same bytes, on the headless platform's audio output (no
// device thread: only the measured code mixes):
// - mixing one second of output with N looping sounds at 22050 Hz, against copying that second
//   of 16-bit stereo output N times (what mixing must at least touch);
// - the per-update step with all 64 slots playing, against copying one update step (20 ms) of
//   output.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "audio_support.h"
#include "bench_pairs.h"
#include "core/eng.h"
#include "orvex/orvex.h"
#include "sound/snd.h"

namespace {

/// The engine on the headless platform, in a temporary folder.
struct Engine {
    Engine() {
        Dir = std::filesystem::temp_directory_path() / ("snd_bench." + std::to_string(getpid()));
        std::filesystem::create_directories(Dir);
        std::filesystem::current_path(Dir);
        os::SetPlatform(std::make_unique<os::HeadlessPlatform>());
        OrvexStartup("XLOG.txt");
        S = Reg.Snd;
        Ok = S->Init();
    }
    ~Engine() {
        OrvexShutdown();
        std::filesystem::current_path("/");
        std::filesystem::remove_all(Dir);
    }
    std::filesystem::path Dir;
    TSnd* S = nullptr;
    bool Ok = false;
};

void Mixing(benchmark::State& State) {
    Engine engine;
    if (!engine.Ok) return State.SkipWithError("no audio device");
    const int voices = static_cast<int>(State.range(0));
    const std::string wav = audio_support::ConstantWav(1000, 22050);
    const int32_t sound = engine.S->LoadFromMemory("s", wav.data(), static_cast<int32_t>(wav.size()), 0);
    for (int i = 0; i < voices; ++i)
        engine.S->Play(sound, true, static_cast<float>(i), 0, 0);
    os::AudioOutput* output = engine.S->Audio();
    const int32_t frames = output->Rate();
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2), copy(out.size());
    bench_pairs::Pair(
        State,
        [&] {
            std::memset(out.data(), 0, out.size() * 2);
            output->Lock();
            engine.S->Mixer.Mix(out.data(), frames);
            output->Unlock();
            benchmark::DoNotOptimize(out.data());
        },
        [&] {
            for (int i = 0; i < voices; ++i) {
                std::memcpy(copy.data(), out.data(), out.size() * 2);
                benchmark::ClobberMemory();
            }
        });
}
BENCHMARK(Mixing)->Arg(1)->Arg(8)->Arg(64)->UseManualTime()->Unit(benchmark::kMillisecond);

void UpdateStep(benchmark::State& State) {
    Engine engine;
    if (!engine.Ok) return State.SkipWithError("no audio device");
    const std::string wav = audio_support::ConstantWav(1000, 22050);
    const int32_t sound = engine.S->LoadFromMemory("s", wav.data(), static_cast<int32_t>(wav.size()), 0);
    for (int i = 0; i < TSnd::SlotCount; ++i)
        engine.S->Play(sound, true, static_cast<float>(i), 0, 0);
    const size_t stepBytes = static_cast<size_t>(engine.S->Audio()->Rate()) / 50 * 4;
    std::vector<uint8_t> from(stepBytes, 1), to(stepBytes);
    bench_pairs::Pair(
        State, [&] { engine.S->Update(); },
        [&] {
            std::memcpy(to.data(), from.data(), stepBytes);
            benchmark::ClobberMemory();
        });
}
BENCHMARK(UpdateStep)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
