// The sound mixer: blocks of PCM played by buffers, each with its own volume, pan and frequency,
// added into the stereo frames an audio output pulls. Depends on the OS layer's audio output only
// for its lock, so it runs the same on the SDL2 output's thread and on a headless output pumped by
// hand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "os/os.h"

/// PCM samples: 8-bit unsigned or 16-bit signed little-endian, 1 or 2 channels interleaved, at
/// Rate frames per second (the file's own rate).
struct TPcmFormat {
    int32_t Channels = 1;
    int32_t BitsPerSample = 16;
    int32_t Rate = 22050;
};

/// Volume and pan in hundredths of a decibel: volume 0 is full, -10000 silence; pan -10000 is the
/// left channel alone, 10000 the right alone.
constexpr int32_t SoundSilence = -10000;
/// Frequencies a buffer accepts (0 also: back to its data's own rate).
constexpr int32_t SoundMinFrequency = 100, SoundMaxFrequency = 200000;
/// The largest PCM block a buffer is made from.
constexpr size_t SoundMaxBytes = size_t(64) << 20;

class TMixer;
struct TPcmBlock;

/// One playable copy of a block of PCM. Duplicates share the samples and play independently.
/// Every call takes the output's lock, so the mixing thread sees each change whole.
class TSoundBuffer {
public:
    ~TSoundBuffer();
    TSoundBuffer(const TSoundBuffer&) = delete;
    TSoundBuffer& operator=(const TSoundBuffer&) = delete;

    /// Starts from the beginning, once or looping.
    void Play(bool Loop);
    /// Stops where it is; the samples stay.
    void Stop();
    /// True until a single play has mixed its last frame, or Stop.
    bool Playing();
    void SetVolume(int32_t Volume); ///< clamped to -10000..0
    void SetPan(int32_t Pan);       ///< clamped to -10000..10000
    /// Samples taken from the data per second, 0 for the data's own rate; false (nothing
    /// changed) outside the range above.
    bool SetFrequency(int32_t Hz);
    /// A new buffer on the same samples, stopped, with this one's volume, pan and frequency.
    std::unique_ptr<TSoundBuffer> Duplicate();

private:
    friend class TMixer;
    TSoundBuffer(TMixer& Mixer, std::shared_ptr<const TPcmBlock> Data);
    void UpdateGains();
    void UpdateStep();

    TMixer& Mixer_;
    std::shared_ptr<const TPcmBlock> Data_;
    // Read by the mixing thread under the output's lock.
    uint64_t Pos_ = 0;  ///< frames of the data, 32.32 fixed point
    uint64_t Step_ = 0; ///< data frames per output frame, 32.32 fixed point
    bool Active_ = false;
    bool Loop_ = false;
    int32_t Volume_ = 0, Pan_ = 0, Frequency_ = 0;
    float GainLeft_ = 1.0f, GainRight_ = 1.0f;
};

/// Mixes every playing buffer with linear interpolation between data frames.
class TMixer {
public:
    explicit TMixer(int32_t Rate) : Rate_(Rate) {}
    TMixer(const TMixer&) = delete;
    TMixer& operator=(const TMixer&) = delete;

    /// The output that pulls from this mixer: its lock guards the buffers from now on, and its
    /// rate becomes the mixer's. Set before any buffer is made.
    void SetOutput(os::AudioOutput* Output);
    int32_t Rate() const { return Rate_; }

    /// Size bytes of Data in Format (whole frames are kept); null for an unsupported format or an
    /// empty or oversized block.
    std::unique_ptr<TSoundBuffer> CreateBuffer(const TPcmFormat& Format, const uint8_t* Data, size_t Size);

    /// Adds every playing buffer into Frames stereo frames of Out and advances them; a single
    /// play that mixes its last frame stops there. Called with the output locked.
    void Mix(int16_t* Out, int32_t Frames);
    /// The output's callback; Context is the mixer.
    static void Callback(void* Context, int16_t* Out, int32_t Frames);

private:
    friend class TSoundBuffer;
    /// Holds the output's lock for one scope (nothing to hold while there is no output).
    class Hold {
    public:
        explicit Hold(TMixer& M) : Output_(M.Output_) {
            if (Output_) Output_->Lock();
        }
        ~Hold() {
            if (Output_) Output_->Unlock();
        }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        os::AudioOutput* Output_;
    };
    void MixBuffer(TSoundBuffer& B, int32_t Frames);

    int32_t Rate_;
    os::AudioOutput* Output_ = nullptr;
    std::vector<TSoundBuffer*> Buffers_;
    std::vector<float> Accum_;
};
