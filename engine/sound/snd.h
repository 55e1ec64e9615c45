// Sound effects and music: WAV sounds in a table of 64 slots, mixed by the engine's own mixer into
// the OS layer's audio output and played as positioned sources around a listener, and one piece of
// music at a time on that output.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/com.h"
#include "orvex/interfaces.h"
#include "orvex/sys_main.h"
#include "orvex/types.h"
#include "os/os.h"
#include "sound/mixer.h"

/// What ReadWav made of a stream.
enum class WavResult {
    Ok,
    Invalid,  ///< not a RIFF WAVE, no usable "fmt " or "data" chunk, not 8/16-bit PCM in 1 or 2
              ///< channels, or data running past the end of the stream
    TooLarge, ///< more sample data than an audio buffer takes
};

/// Reads a RIFF WAVE from the stream's current position: the "fmt " chunk and the samples of
/// the first "data" chunk after it, other chunks skipped. Every size is checked against the
/// stream before anything is read or allocated.
WavResult ReadWav(TStream& Stream, TPcmFormat& Format, std::vector<uint8_t>& Data);

/// Whether the stream holds music the engine plays, told from its first bytes before any decoder
/// sees it: a WAV that the sound reader's header rules accept (any length of data, which streams),
/// an Ogg Vorbis stream, MP3 (an ID3v2 tag or a Layer III frame) or a Standard MIDI File, of 1 or
/// 2 channels at SoundMinFrequency..SoundMaxFrequency where the header says. Format is the one
/// found; the stream is left at its start.
bool CheckMusic(TStream& Stream, os::MusicFormat& Format);

/// One entry of the sound table: empty (no Buffer), a loaded sound (IsSound) or a channel.
struct TSndSlot {
    std::unique_ptr<TSoundBuffer> Buffer;
    int32_t Source = 0; ///< the loaded sound this slot plays (its own number for a sound)
    bool IsSound = false;
    bool Playing = false;  ///< the buffer was playing when last looked at
    uint32_t StopTime = 0; ///< engine clock when a channel was first seen stopped
    int32_t Group = 0;
    bool Marked = false;
    int32_t RefCount = 0;
    TVec3 Position{};
    std::string Name;
};

class TSnd : public TInterface<ISnd> {
public:
    static constexpr int32_t SlotCount = 64;
    /// A stopped channel keeps its buffer this long (ms) for the next play of the same sound.
    static constexpr uint32_t ChannelKeepMs = 3000;
    /// The rate the output is opened at, in frames per second.
    static constexpr int32_t MixRate = 44100;

    TSnd() = default;
    ~TSnd() override;

    int32_t Load(const char* FileName, int32_t Group) override;
    int32_t LoadFromMemory(const char* Name, const void* Data, int32_t Size, int32_t Group) override;
    bool Free(int32_t Slot) override;
    int32_t Play(int32_t Sound, bool Loop, float X, float Y, float Z) override;
    void Stop(int32_t Channel) override;
    void MarkGroup(int32_t Mask) override;
    void FreeGroup(int32_t Mask) override;
    void SetVolume(int32_t Volume) override;
    void SetFrequency(int32_t Hz) override;
    void SetPosition(int32_t Slot, float X, float Y, float Z) override;
    void SetListenerPosition(float X, float Y, float Z) override;
    void SetListenerOrientation(float FrontX, float FrontY, float FrontZ, float UpX, float UpY,
                                float UpZ) override;
    void SetPanFactor(float Factor) override;
    void SetRolloff(float Rolloff) override;
    int32_t MusicPlay(const char* FileName, bool Loop) override;
    int32_t MusicStop() override;

    /// Opens the audio output; false when there is none (sound then stays silent).
    bool Init();
    /// The per-update step: channel volumes, positions and finished sounds.
    void Update();
    /// Music reached its end: restart it when it plays in a loop.
    void MusicNotify();

    int32_t LoadFromStream(TStream& Stream, const std::string& Name, int32_t Group);
    /// The slot a new sound or channel goes into, -1 when the table is full.
    int32_t FindFreeSlot();
    /// Pan (-10000..10000) and volume (0..100) of a source at Position, heard by the listener.
    void Pan3D(const TVec3& Position, int32_t& Pan, int32_t& V) const;
    /// The buffer volume in hundredths of a decibel for source volume V under the master volume.
    int32_t VolumeHundredths(int32_t V) const;
    /// The audio output, opened on first use (music works without Init); null when there is none.
    os::AudioOutput* Audio();
    const TSndSlot& Slot(int32_t Index) const { return Slots[static_cast<size_t>(Index)]; }

    bool Initialized = false;
    int32_t Volume = 100;
    int32_t Frequency = 0; ///< Hz every sound plays at; 0: each at its own file's rate
    float PanFactor = 0.1f;
    float Rolloff = 0.005f;
    TVec3 ListenerPos{0, 0, 0};
    TVec3 ListenerFront{0, 0, -1};
    TVec3 ListenerUp{0, 1, 0};
    TVec3 ListenerRight{0, 0, 0};

    uint16_t MusicDevice = 0; ///< non-zero while a piece is open
    bool MusicLoop = false;

    TMixer Mixer{MixRate}; ///< declared before the output and the slots: it outlives both

private:
    void Print(const std::string& Text);
    void Apply3D(int32_t S);
    void ApplyVolume(int32_t S, int32_t V);
    bool ValidSlot(int32_t S) const {
        return S >= 0 && S < SlotCount && Slots[static_cast<size_t>(S)].Buffer;
    }

    std::unique_ptr<os::AudioOutput> Output; ///< closed after the buffers, before the mixer
    TSndSlot Slots[SlotCount];
    uint16_t MusicSerial = 0;
};
