// WAV files loaded into the sound object and played through the mixer on the headless audio
// output, which is pumped for a while: what a file declares must not make the mixer read outside
// the samples it holds.
#include <cstdlib>

#include "core/eng.h"
#include "fuzz_support.h"
#include "orvex/orvex.h"
#include "sound/snd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    fuzz_support::StartEngine();
    TSnd* snd = Reg.Snd;
    static int initialised = 0;
    if (initialised != fuzz_support::Starts()) {
        if (!snd->Init()) std::abort();
        initialised = fuzz_support::Starts();
    }
    const int32_t sound = snd->LoadFromMemory("case.wav", Data, int32_t(Size), 1);
    if (sound >= 0) {
        snd->Play(sound, false, 1, 0, 2);
        snd->Play(sound, true, -3, 0, 1);
        if (os::HeadlessAudio* audio = fuzz_support::Headless()->Audio) audio->Pump(2048);
        snd->FreeGroup(1);
    }
    return 0;
}
