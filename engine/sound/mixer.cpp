// The sound mixer: buffers of PCM with volume, pan and frequency, mixed with linear interpolation
// at 32.32 fixed-point positions. Depends on the OS layer's audio output for its lock.
#include "sound/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

/// The samples several buffers share.
struct TPcmBlock {
    TPcmFormat Format;
    std::vector<uint8_t> Bytes;
    // Whole frames in Bytes. CreateBuffer refuses a block without any, so the end position
    // MixBuffer divides by is not zero.
    size_t Frames = 0;
};

namespace {

/// Linear gain of an attenuation in hundredths of a decibel; exactly 0 at the silence value.
float Gain(int32_t Hundredths) {
    // An amplitude ratio is 10 to the power dB / 20, hence the 2000 for hundredths: -2000 gives
    // 0.1 and -600 about 0.5. Positive values do not amplify.
    if (Hundredths <= SoundSilence) return 0.0f;
    if (Hundredths >= 0) return 1.0f;
    return std::pow(10.0f, static_cast<float>(Hundredths) / 2000.0f);
}

/// Sample Frame of channel Channel (a mono block gives its one channel to both) in 16-bit units.
inline float Sample(const TPcmBlock& D, size_t Frame, int32_t Channel) {
    const int32_t c = std::min(Channel, D.Format.Channels - 1);
    const size_t index = Frame * static_cast<size_t>(D.Format.Channels) + static_cast<size_t>(c);
    // 8-bit samples are unsigned with silence at 128, so 0 becomes -32768 and 255 becomes 32512.
    if (D.Format.BitsPerSample == 8) return (static_cast<float>(D.Bytes[index]) - 128.0f) * 256.0f;
    int16_t s;
    // The bytes have no 16-bit type or promised alignment of their own, so the sample is copied
    // out instead of read through a cast pointer.
    std::memcpy(&s, &D.Bytes[index * 2], 2);
    return static_cast<float>(s);
}

} // namespace

// ---- Buffers -------------------------------------------------------------------------------

TSoundBuffer::TSoundBuffer(TMixer& Mixer, std::shared_ptr<const TPcmBlock> Data)
    : Mixer_(Mixer), Data_(std::move(Data)) {
    // The step is set before the buffer joins the mixer's list, where Mix can reach it.
    UpdateStep();
    TMixer::Hold hold(Mixer_);
    Mixer_.Buffers_.push_back(this);
}

TSoundBuffer::~TSoundBuffer() {
    TMixer::Hold hold(Mixer_);
    auto& buffers = Mixer_.Buffers_;
    // The constructor put this buffer in the list, so the search succeeds; erasing at end() would
    // be undefined.
    buffers.erase(std::find(buffers.begin(), buffers.end(), this));
}

void TSoundBuffer::Play(bool Loop) {
    TMixer::Hold hold(Mixer_);
    // Playing a buffer that is already active starts it again from its first frame.
    Pos_ = 0;
    Loop_ = Loop;
    Active_ = true;
}

void TSoundBuffer::Stop() {
    TMixer::Hold hold(Mixer_);
    Active_ = false;
}

bool TSoundBuffer::Playing() {
    TMixer::Hold hold(Mixer_);
    return Active_;
}

void TSoundBuffer::SetVolume(int32_t Volume) {
    TMixer::Hold hold(Mixer_);
    Volume_ = std::clamp(Volume, SoundSilence, 0);
    UpdateGains();
}

void TSoundBuffer::SetPan(int32_t Pan) {
    TMixer::Hold hold(Mixer_);
    Pan_ = std::clamp(Pan, SoundSilence, -SoundSilence);
    UpdateGains();
}

bool TSoundBuffer::SetFrequency(int32_t Hz) {
    // 0 selects the rate stored with the samples. A refused value leaves the current frequency and
    // step alone.
    if (Hz != 0 && (Hz < SoundMinFrequency || Hz > SoundMaxFrequency)) return false;
    TMixer::Hold hold(Mixer_);
    Frequency_ = Hz;
    UpdateStep();
    return true;
}

std::unique_ptr<TSoundBuffer> TSoundBuffer::Duplicate() {
    // The constructor shares the sample block and registers the copy, so the settings below are
    // written under the lock. Position, loop flag and active state are not carried over.
    std::unique_ptr<TSoundBuffer> copy(new TSoundBuffer(Mixer_, Data_));
    TMixer::Hold hold(Mixer_);
    copy->Volume_ = Volume_;
    copy->Pan_ = Pan_;
    copy->Frequency_ = Frequency_;
    copy->UpdateGains();
    copy->UpdateStep();
    return copy;
}

void TSoundBuffer::UpdateGains() {
    // Pan takes from the far channel only, as a balance control does.
    const float v = Gain(Volume_);
    // A pan of 1000 leaves the right at full volume and scales the left by Gain(-1000), about
    // 0.32.
    GainLeft_ = v * Gain(-std::max(Pan_, 0));
    GainRight_ = v * Gain(std::min(Pan_, 0));
}

void TSoundBuffer::UpdateStep() {
    const auto hz = static_cast<uint64_t>(Frequency_ == 0 ? Data_->Format.Rate : Frequency_);
    // Source frames per output frame in 32.32 fixed point: 22050 Hz into a 44100 Hz output gives
    // 0x80000000, half a frame.
    Step_ = (hz << 32) / static_cast<uint64_t>(Mixer_.Rate_);
}

// ---- The mixer -----------------------------------------------------------------------------

void TMixer::SetOutput(os::AudioOutput* Output) {
    Output_ = Output;
    // Buffers work out their step from this rate when created or given a frequency, so the output
    // is to be set before them. A null output keeps the last rate.
    if (Output_ && Output_->Rate() > 0) Rate_ = Output_->Rate();
}

std::unique_ptr<TSoundBuffer> TMixer::CreateBuffer(const TPcmFormat& Format, const uint8_t* Data,
                                                   size_t Size) {
    if (Format.Channels < 1 || Format.Channels > 2) return nullptr;
    if (Format.BitsPerSample != 8 && Format.BitsPerSample != 16) return nullptr;
    if (Format.Rate < SoundMinFrequency || Format.Rate > SoundMaxFrequency) return nullptr;
    if (!Data || Size > SoundMaxBytes || Rate_ <= 0) return nullptr;
    const auto frameBytes = static_cast<size_t>(Format.Channels * Format.BitsPerSample / 8);
    // A trailing partial frame is dropped: 4099 bytes of 16-bit stereo, 4 bytes a frame, make 1024
    // frames.
    const size_t frames = Size / frameBytes;
    if (frames == 0) return nullptr;
    auto block = std::make_shared<TPcmBlock>();
    block->Format = Format;
    block->Frames = frames;
    block->Bytes.assign(Data, Data + frames * frameBytes);
    return std::unique_ptr<TSoundBuffer>(new TSoundBuffer(*this, std::move(block)));
}

void TMixer::Callback(void* Context, int16_t* Out, int32_t Frames) {
    // Context must be the TMixer itself, as the cast is unchecked.
    static_cast<TMixer*>(Context)->Mix(Out, Frames);
}

void TMixer::Mix(int16_t* Out, int32_t Frames) {
    if (!Out || Frames <= 0) return;
    Accum_.assign(static_cast<size_t>(Frames) * 2, 0.0f);
    for (TSoundBuffer* b : Buffers_)
        if (b->Active_) MixBuffer(*b, Frames);
    for (size_t i = 0; i < Accum_.size(); ++i) {
        // The mix is added to what Out already holds, so the caller must pass initialised samples.
        // Clamping once, after all buffers are summed, lets opposite peaks cancel instead of
        // clipping early.
        const float s = std::nearbyint(static_cast<float>(Out[i]) + Accum_[i]);
        Out[i] = static_cast<int16_t>(std::clamp(s, -32768.0f, 32767.0f));
    }
}

void TMixer::MixBuffer(TSoundBuffer& B, int32_t Frames) {
    const TPcmBlock& d = *B.Data_;
    const uint64_t end = static_cast<uint64_t>(d.Frames) << 32;
    for (int32_t i = 0; i < Frames; ++i) {
        if (B.Pos_ >= end) {
            if (!B.Loop_) {
                B.Active_ = false;
                B.Pos_ = 0;
                return;
            }
            // The remainder keeps the overshoot, so the loop does not drift: in a 3-frame block
            // position 3.25 becomes 0.25. It also covers a step longer than the whole block.
            B.Pos_ %= end;
        }
        const auto frame = static_cast<size_t>(B.Pos_ >> 32);
        size_t next = frame + 1;
        // A loop blends its last frame into the first for a smooth seam; a single play holds the
        // last frame rather than reading past the end.
        if (next >= d.Frames) next = B.Loop_ ? 0 : frame;
        // The low 32 bits are the fraction between the two frames: 0x40000000 gives 0.25, so three
        // quarters of frame and one of next.
        const float t = static_cast<float>(B.Pos_ & 0xFFFFFFFFu) * (1.0f / 4294967296.0f);
        const float l = Sample(d, frame, 0) * (1.0f - t) + Sample(d, next, 0) * t;
        const float r = Sample(d, frame, 1) * (1.0f - t) + Sample(d, next, 1) * t;
        Accum_[static_cast<size_t>(i) * 2] += l * B.GainLeft_;
        Accum_[static_cast<size_t>(i) * 2 + 1] += r * B.GainRight_;
        B.Pos_ += B.Step_;
    }
    // A single play whose last frame was the last one mixed is over now, not a call later.
    if (!B.Loop_ && B.Pos_ >= end) {
        B.Active_ = false;
        B.Pos_ = 0;
    }
}
