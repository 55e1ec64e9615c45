// The SDL2 audio output: SDL2_mixer owns the device and plays the music; the engine's callback
// mixes on top of it in the post-mix hook, on the audio thread, under the output's lock.
// Depends on SDL2 (audio, events), SDL2_mixer, and ALSA's error hook when that library is there.
#include "os/os.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>

namespace os {

namespace {

constexpr int OutputChunk = 512; // frames per callback: about 12 ms at 44100 Hz

// SDL2_mixer's hooks carry no context for the music's end, so the open output is found here.
std::atomic<uint32_t> MusicEndEvent{0};
std::atomic<bool> MusicHalting{false};
std::atomic<bool> OutputOpen{false};

void PostMusicEnd() {
    const uint32_t type = MusicEndEvent.load();
    if (type == 0) return;
    SDL_Event e;
    SDL_zero(e);
    e.type = type;
    SDL_PushEvent(&e);
}

void MusicFinished() {
    // Called on the audio thread at a piece's end, and inside Mix_HaltMusic on ours.
    if (!MusicHalting.load()) PostMusicEnd();
}

Mix_MusicType MixerType(MusicFormat Format) {
    switch (Format) {
    case MusicFormat::Wav: return MUS_WAV;
    case MusicFormat::OggVorbis: return MUS_OGG;
    case MusicFormat::Mp3: return MUS_MP3;
    case MusicFormat::Midi: return MUS_MID;
    }
    return MUS_NONE;
}

void DropAlsaReport(const char*, int, const char*, int, const char*, ...) {}

/// ALSA reports every device it fails to open on standard error, whatever the program does with
/// the failure. SDL loads the library at run time when it tries ALSA; loading it first and giving
/// it a handler that drops the reports keeps a machine without a sound card quiet. The handle is
/// kept for the life of the process, so the handler stays in place for every later open.
void QuietAlsa() {
    static const bool Done = [] {
        void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!alsa) return true;
        using SetHandler = int (*)(decltype(&DropAlsaReport));
        const auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
        if (set) set(DropAlsaReport);
        return true;
    }();
    (void)Done;
}

class SdlAudio : public AudioOutput {
public:
    SdlAudio(AudioCallback Callback, void* Context, uint32_t EndEvent)
        : Callback_(Callback), Context_(Context), EndEvent_(EndEvent) {}

    bool Open(int32_t Rate) {
        QuietAlsa();
        const Uint32 systems = SDL_INIT_AUDIO | (EndEvent_ != 0 ? SDL_INIT_EVENTS : 0u);
        if (SDL_InitSubSystem(systems) != 0) return false;
        Systems_ = systems;
        Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3 | MIX_INIT_MID);
        // No format changes allowed: SDL converts, so the hook always sees 16-bit stereo at Rate.
        if (Mix_OpenAudioDevice(Rate, AUDIO_S16SYS, 2, OutputChunk, nullptr, 0) != 0) return false;
        Opened_ = true;
        Rate_ = Rate;
        MusicEndEvent = EndEvent_;
        Mix_SetPostMix(PostMix, this);
        Mix_HookMusicFinished(MusicFinished);
        return true;
    }

    ~SdlAudio() override {
        if (Opened_) {
            MusicClose();
            Mix_HookMusicFinished(nullptr);
            Mix_SetPostMix(nullptr, nullptr);
            MusicEndEvent = 0;
            Mix_CloseAudio();
        }
        Mix_Quit();
        if (Systems_ != 0) SDL_QuitSubSystem(Systems_);
        if (SDL_WasInit(0) == 0) SDL_Quit();
        OutputOpen = false;
    }
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    int32_t Rate() override { return Rate_; }
    void Lock() override { Mutex_.lock(); }
    void Unlock() override { Mutex_.unlock(); }

    int32_t MusicOpen(int32_t File, MusicFormat Format) override {
        MusicClose();
        // The decoder reads the very file the caller checked, through a handle of its own, and is
        // chosen by the format found in it: Mix_LoadMUS would open the name again and pick its
        // decoder by the name's extension, so a WAV named .mod would reach the module decoder.
        const int handle = File >= 0 ? fcntl(File, F_DUPFD_CLOEXEC, 0) : -1;
        if (handle < 0) return MusicCantOpen;
        FILE* stream = lseek(handle, 0, SEEK_SET) == 0 ? fdopen(handle, "rb") : nullptr;
        if (!stream) {
            close(handle);
            return MusicCantOpen;
        }
        SDL_RWops* source = SDL_RWFromFP(stream, SDL_TRUE);
        if (!source) {
            std::fclose(stream);
            return MusicCantOpen;
        }
        // Closes the source also when it fails.
        Music_ = Mix_LoadMUSType_RW(source, MixerType(Format), 1);
        return Music_ ? MusicOk : MusicCantOpen;
    }

    int32_t MusicPlay(bool Loop) override {
        if (!Music_) return MusicNotOpen;
        if (Mix_PlayingMusic()) Halt();
        // SDL2_mixer loops a piece without a gap but says nothing at the end of a pass; the post-mix
        // hook counts the piece's frames instead. That needs its length: one it cannot tell plays
        // once, and the caller restarts it at the end notice.
        const double seconds = Loop ? Mix_MusicDuration(Music_) : -1.0;
        const bool counted = seconds > 0.0;
        {
            std::lock_guard<std::mutex> hold(Mutex_);
            PassFrames_ = counted ? seconds * Rate_ : 0.0;
            PlayedFrames_ = 0;
            Passes_ = 0;
        }
        // Counting starts with the first mix that finds the piece playing, which is the one that
        // plays its first frames.
        return Mix_PlayMusic(Music_, counted ? -1 : 1) == 0 ? MusicOk : MusicCantPlay;
    }

    bool MusicPlaying() override { return Music_ && Mix_PlayingMusic(); }

    int32_t MusicSeekStart() override {
        if (!Music_) return MusicNotOpen;
        if (Mix_PlayingMusic()) Mix_RewindMusic();
        return MusicOk;
    }

    int32_t MusicClose() override {
        if (!Music_) return MusicNotOpen;
        Halt();
        // A piece that ended before it was closed may have left its notice in the queue; the
        // window would take it for the end of whatever plays next and restart that.
        if (EndEvent_ != 0) SDL_FlushEvent(EndEvent_);
        Mix_FreeMusic(Music_);
        Music_ = nullptr;
        return MusicOk;
    }

private:
    void Halt() {
        MusicHalting = true;
        Mix_HaltMusic();
        MusicHalting = false;
        std::lock_guard<std::mutex> hold(Mutex_);
        PassFrames_ = 0.0;
    }

    // On the audio thread, with SDL's device lock held (so Mix_PlayingMusic, which takes the same
    // recursive lock, sees the state this chunk's music was mixed with).
    static void PostMix(void* Context, Uint8* Stream, int Length) {
        auto* self = static_cast<SdlAudio*>(Context);
        std::lock_guard<std::mutex> hold(self->Mutex_);
        const int32_t frames = Length / 4;
        self->Callback_(self->Context_, reinterpret_cast<int16_t*>(Stream), frames);
        if (self->PassFrames_ > 0.0 && Mix_PlayingMusic()) {
            self->PlayedFrames_ += static_cast<uint64_t>(frames);
            const auto passes =
                static_cast<uint64_t>(static_cast<double>(self->PlayedFrames_) / self->PassFrames_);
            for (; self->Passes_ < passes; ++self->Passes_)
                PostMusicEnd();
        }
    }

    AudioCallback Callback_;
    void* Context_;
    uint32_t EndEvent_;
    int32_t Rate_ = 0;
    Uint32 Systems_ = 0;
    bool Opened_ = false;
    Mix_Music* Music_ = nullptr;
    std::mutex Mutex_;
    // The passes of a looping piece, counted by the post-mix hook under Mutex_.
    double PassFrames_ = 0.0; ///< output frames in one pass; 0 while nothing loops
    uint64_t PlayedFrames_ = 0;
    uint64_t Passes_ = 0;
};

} // namespace

std::unique_ptr<AudioOutput> OpenSdlAudio(int32_t Rate, AudioCallback Callback, void* Context,
                                          uint32_t MusicEndEvent) {
    // SDL2_mixer has one output; a second one would take over the first one's hooks.
    if (Rate <= 0 || !Callback || OutputOpen.exchange(true)) return nullptr;
    auto output = std::make_unique<SdlAudio>(Callback, Context, MusicEndEvent);
    if (!output->Open(Rate)) return nullptr;
    return output;
}

} // namespace os
