// The SDL2 audio device: SDL2_mixer owns the output and plays the music; the sound buffers are
// mixed on top of its output in the post-mix hook, on the audio thread, under one lock.
// Depends on SDL2 (audio, events) and SDL2_mixer.
#include "os/os.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace os {

namespace {

constexpr int32_t OutputRate = 44100;
constexpr int OutputChunk = 512; // frames per callback: about 12 ms

struct PcmData {
    PcmFormat Format;
    std::vector<uint8_t> Bytes;
    size_t Frames = 0;
};

/// Linear gain of an attenuation in hundredths of a decibel; exactly 0 at the silence value.
float Gain(int32_t Hundredths) {
    if (Hundredths <= AudioSilence) return 0.0f;
    if (Hundredths >= 0) return 1.0f;
    return std::pow(10.0f, static_cast<float>(Hundredths) / 2000.0f);
}

/// One buffer's playing state, read by the audio thread under the mixer's lock.
struct Voice {
    std::shared_ptr<const PcmData> Data;
    uint64_t Pos = 0;  ///< frames, 32.32 fixed point
    uint64_t Step = 0; ///< frames advanced per output frame, 32.32
    bool Active = false;
    bool Loop = false;
    int32_t Volume = 0, Pan = 0, Frequency = 0;
    float GainLeft = 1.0f, GainRight = 1.0f;

    void UpdateGains() {
        const float v = Gain(Volume);
        GainLeft = v * Gain(-std::max(Pan, 0));
        GainRight = v * Gain(std::min(Pan, 0));
    }
    void UpdateStep() {
        const uint32_t hz =
            Frequency == 0 ? static_cast<uint32_t>(Data->Format.Rate) : static_cast<uint32_t>(Frequency);
        Step = (static_cast<uint64_t>(hz) << 32) / static_cast<uint64_t>(OutputRate);
    }
};

/// Sample Frame of channel Channel (clamped to the data's channels) in 16-bit units.
inline float Sample(const PcmData& D, size_t Frame, int32_t Channel) {
    const int32_t c = std::min(Channel, D.Format.Channels - 1);
    const size_t index = Frame * static_cast<size_t>(D.Format.Channels) + static_cast<size_t>(c);
    if (D.Format.BitsPerSample == 8) return (static_cast<float>(D.Bytes[index]) - 128.0f) * 256.0f;
    int16_t s;
    std::memcpy(&s, &D.Bytes[index * 2], 2);
    return static_cast<float>(s);
}

class Mixer {
public:
    std::mutex Lock;
    std::vector<Voice*> Voices;
    bool Running = true;

    /// Adds every active voice into Frames stereo frames of Out. Called under Lock.
    void Mix(int16_t* Out, int Frames) {
        Accum.assign(static_cast<size_t>(Frames) * 2, 0.0f);
        for (Voice* v : Voices)
            if (v->Active) MixVoice(*v, Frames);
        for (size_t i = 0; i < Accum.size(); ++i) {
            const float s = std::nearbyint(static_cast<float>(Out[i]) + Accum[i]);
            Out[i] = static_cast<int16_t>(std::clamp(s, -32768.0f, 32767.0f));
        }
    }

private:
    void MixVoice(Voice& V, int Frames) {
        const PcmData& d = *V.Data;
        const uint64_t end = static_cast<uint64_t>(d.Frames) << 32;
        for (int i = 0; i < Frames; ++i) {
            if (V.Pos >= end) {
                if (!V.Loop) {
                    V.Active = false;
                    V.Pos = 0;
                    return;
                }
                V.Pos %= end;
            }
            const size_t frame = static_cast<size_t>(V.Pos >> 32);
            size_t next = frame + 1;
            if (next >= d.Frames) next = V.Loop ? 0 : frame;
            const float t = static_cast<float>(V.Pos & 0xFFFFFFFFu) * (1.0f / 4294967296.0f);
            const float l = Sample(d, frame, 0) * (1.0f - t) + Sample(d, next, 0) * t;
            const float r = Sample(d, frame, 1) * (1.0f - t) + Sample(d, next, 1) * t;
            Accum[static_cast<size_t>(i) * 2] += l * V.GainLeft;
            Accum[static_cast<size_t>(i) * 2 + 1] += r * V.GainRight;
            V.Pos += V.Step;
        }
    }

    std::vector<float> Accum;
};

class SdlAudioBuffer : public AudioBuffer {
public:
    SdlAudioBuffer(std::shared_ptr<Mixer> M, std::shared_ptr<const PcmData> Data) : M_(std::move(M)) {
        V_.Data = std::move(Data);
        V_.UpdateStep();
        std::lock_guard<std::mutex> hold(M_->Lock);
        M_->Voices.push_back(&V_);
    }
    ~SdlAudioBuffer() override {
        std::lock_guard<std::mutex> hold(M_->Lock);
        M_->Voices.erase(std::find(M_->Voices.begin(), M_->Voices.end(), &V_));
    }
    SdlAudioBuffer(const SdlAudioBuffer&) = delete;
    SdlAudioBuffer& operator=(const SdlAudioBuffer&) = delete;

    bool Play(bool Loop) override {
        std::lock_guard<std::mutex> hold(M_->Lock);
        if (!M_->Running) return false;
        V_.Pos = 0;
        V_.Loop = Loop;
        V_.Active = true;
        return true;
    }
    void Stop() override {
        std::lock_guard<std::mutex> hold(M_->Lock);
        V_.Active = false;
    }
    bool Playing() override {
        std::lock_guard<std::mutex> hold(M_->Lock);
        return V_.Active;
    }
    void SetVolume(int32_t Volume) override {
        std::lock_guard<std::mutex> hold(M_->Lock);
        V_.Volume = std::clamp(Volume, AudioSilence, 0);
        V_.UpdateGains();
    }
    void SetPan(int32_t Pan) override {
        std::lock_guard<std::mutex> hold(M_->Lock);
        V_.Pan = std::clamp(Pan, AudioSilence, -AudioSilence);
        V_.UpdateGains();
    }
    bool SetFrequency(int32_t Hz) override {
        if (Hz != 0 && (Hz < AudioMinFrequency || Hz > AudioMaxFrequency)) return false;
        std::lock_guard<std::mutex> hold(M_->Lock);
        V_.Frequency = Hz;
        V_.UpdateStep();
        return true;
    }
    std::unique_ptr<AudioBuffer> Duplicate() override {
        auto copy = std::make_unique<SdlAudioBuffer>(M_, V_.Data);
        std::lock_guard<std::mutex> hold(M_->Lock);
        copy->V_.Volume = V_.Volume;
        copy->V_.Pan = V_.Pan;
        copy->V_.Frequency = V_.Frequency;
        copy->V_.UpdateGains();
        copy->V_.UpdateStep();
        return copy;
    }

private:
    std::shared_ptr<Mixer> M_;
    Voice V_;
};

// SDL2_mixer's hooks carry no context for the music's end, so the open device is found here.
std::atomic<uint32_t> MusicEndEvent{0};
std::atomic<bool> MusicHalting{false};
std::atomic<bool> DeviceOpen{false};

void PostMix(void* Context, Uint8* Stream, int Length) {
    auto* m = static_cast<Mixer*>(Context);
    std::lock_guard<std::mutex> hold(m->Lock);
    m->Mix(reinterpret_cast<int16_t*>(Stream), Length / 4);
}

void MusicFinished() {
    // Called on the audio thread at a piece's end, and inside Mix_HaltMusic on ours.
    const uint32_t type = MusicEndEvent.load();
    if (type == 0 || MusicHalting.load()) return;
    SDL_Event e;
    SDL_zero(e);
    e.type = type;
    SDL_PushEvent(&e);
}

class SdlAudioDevice : public AudioDevice {
public:
    explicit SdlAudioDevice(uint32_t EndEvent) : EndEvent_(EndEvent) {}

    bool Open() {
        const Uint32 systems = SDL_INIT_AUDIO | (EndEvent_ != 0 ? SDL_INIT_EVENTS : 0u);
        if (SDL_InitSubSystem(systems) != 0) return false;
        Systems_ = systems;
        Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3 | MIX_INIT_MID);
        // No format changes allowed: SDL converts, so the hook always sees 16-bit stereo.
        if (Mix_OpenAudioDevice(OutputRate, AUDIO_S16SYS, 2, OutputChunk, nullptr, 0) != 0) return false;
        Opened_ = true;
        MusicEndEvent = EndEvent_;
        Mix_SetPostMix(PostMix, M_.get());
        Mix_HookMusicFinished(MusicFinished);
        return true;
    }

    ~SdlAudioDevice() override {
        if (Opened_) {
            MusicClose();
            Mix_HookMusicFinished(nullptr);
            Mix_SetPostMix(nullptr, nullptr);
            MusicEndEvent = 0;
            Mix_CloseAudio();
        }
        {
            std::lock_guard<std::mutex> hold(M_->Lock);
            M_->Running = false;
            for (Voice* v : M_->Voices)
                v->Active = false;
        }
        Mix_Quit();
        if (Systems_ != 0) SDL_QuitSubSystem(Systems_);
        if (SDL_WasInit(0) == 0) SDL_Quit();
        DeviceOpen = false;
    }
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    std::unique_ptr<AudioBuffer> CreateBuffer(const PcmFormat& Format, const uint8_t* Data,
                                              size_t Size) override {
        if (Format.Channels < 1 || Format.Channels > 2) return nullptr;
        if (Format.BitsPerSample != 8 && Format.BitsPerSample != 16) return nullptr;
        if (Format.Rate < AudioMinFrequency || Format.Rate > AudioMaxFrequency) return nullptr;
        if (!Data || Size > AudioMaxBytes) return nullptr;
        const size_t frameBytes = static_cast<size_t>(Format.Channels * Format.BitsPerSample / 8);
        const size_t frames = Size / frameBytes;
        if (frames == 0) return nullptr;
        auto pcm = std::make_shared<PcmData>();
        pcm->Format = Format;
        pcm->Frames = frames;
        pcm->Bytes.assign(Data, Data + frames * frameBytes);
        return std::make_unique<SdlAudioBuffer>(M_, std::move(pcm));
    }

    int32_t MusicOpen(const char* FileName) override {
        MusicClose();
        Music_ = Mix_LoadMUS(ResolveReadPath(FileName ? FileName : "").c_str());
        return Music_ ? MusicOk : MusicCantOpen;
    }
    int32_t MusicPlay() override {
        if (!Music_) return MusicNotOpen;
        return Mix_PlayMusic(Music_, 1) == 0 ? MusicOk : MusicCantPlay;
    }
    int32_t MusicSeekStart() override {
        if (!Music_) return MusicNotOpen;
        if (Mix_PlayingMusic()) Mix_RewindMusic();
        return MusicOk;
    }
    int32_t MusicClose() override {
        if (!Music_) return MusicNotOpen;
        MusicHalting = true;
        Mix_HaltMusic();
        MusicHalting = false;
        // A piece that ended before it was closed may have left its notice in the queue; the
        // window would take it for the end of whatever plays next and restart that.
        if (EndEvent_ != 0) SDL_FlushEvent(EndEvent_);
        Mix_FreeMusic(Music_);
        Music_ = nullptr;
        return MusicOk;
    }
    int32_t Rate() override { return OutputRate; }
    void Mix(int16_t* Out, int32_t Frames) override {
        if (!Out || Frames <= 0) return;
        std::lock_guard<std::mutex> hold(M_->Lock);
        M_->Mix(Out, Frames);
    }

private:
    uint32_t EndEvent_;
    Uint32 Systems_ = 0;
    bool Opened_ = false;
    Mix_Music* Music_ = nullptr;
    std::shared_ptr<Mixer> M_ = std::make_shared<Mixer>();
};

} // namespace

std::unique_ptr<AudioDevice> CreateSdlAudioDevice(uint32_t MusicEndEvent) {
    // SDL2_mixer has one output; a second device would take over the first one's hooks.
    if (DeviceOpen.exchange(true)) return nullptr;
    auto device = std::make_unique<SdlAudioDevice>(MusicEndEvent);
    if (!device->Open()) return nullptr;
    return device;
}

} // namespace os
