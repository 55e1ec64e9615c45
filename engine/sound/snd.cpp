// Sound effects and music. Depends on the engine clock and log (eng), streams (sys_main), the
// mixer, and the OS layer's audio output and music.
#include "sound/snd.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "core/eng.h"
#include "core/reader.h"

namespace {

// Format tags of the "fmt " chunk. ReadWav swaps the extensible tag for the one in the sub-format,
// then accepts plain PCM alone.
constexpr uint16_t WavePcm = 1, WaveExtensible = 0xFFFE;

std::string Quoted(const std::string& Name) { return "\"" + Name + "\""; }

} // namespace

// Walks the chunks until "data", keeping the format fields in locals. Format and Data are written
// only once all the header checks have passed, so a rejected header leaves the caller's values
// alone.
WavResult ReadWav(TStream& Stream, TPcmFormat& Format, std::vector<uint8_t>& Data) {
    TReader in(Stream);
    uint8_t riff[12];
    if (!in.Read(riff, 12)) return WavResult::Invalid;
    if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0) return WavResult::Invalid;

    bool haveFormat = false;
    uint16_t tag = 0, channels = 0, bits = 0;
    uint32_t rate = 0, dataSize = 0;
    for (;;) {
        uint8_t id[4];
        uint32_t size = 0;
        if (!in.Read(id, 4) || !in.U32(size)) return WavResult::Invalid; // no "data" chunk
        if (std::memcmp(id, "data", 4) == 0) {
            if (!haveFormat) return WavResult::Invalid;
            // Both checks come before the resize, so a false size can't cause a huge allocation.
            // The limit goes first: an oversized claim is TooLarge even when the stream is short.
            if (size > SoundMaxBytes) return WavResult::TooLarge;
            if (static_cast<int64_t>(size) > in.Left()) return WavResult::Invalid;
            dataSize = size;
            break;
        }
        // Lets the skip below start from where the reads ended. In a 40-byte extensible chunk, 16
        // bytes are read, 8 skipped and 2 read as the tag, so used is 26 and 14 remain.
        int64_t used = 0; // bytes of this chunk read so far
        if (std::memcmp(id, "fmt ", 4) == 0) {
            uint8_t fmt[16];
            if (size < 16 || !in.Read(fmt, 16)) return WavResult::Invalid;
            used = 16;
            TMemoryStream fmtStream(fmt, 16);
            TReader fields(fmtStream);
            fields.U16(tag);
            fields.U16(channels);
            fields.U32(rate);
            fields.Skip(6); // bytes a second, block alignment
            fields.U16(bits);
            // The extensible format names the real one in the first two bytes of its sub-format.
            if (tag == WaveExtensible && size >= 26 && in.Skip(8) && in.U16(tag)) used = 26;
            haveFormat = true;
        }
        // Chunks are padded to an even size.
        if (!in.Skip(static_cast<int64_t>(size) + (size & 1) - used)) return WavResult::Invalid;
    }

    if (bits < 8 || tag != WavePcm || (bits != 8 && bits != 16) || channels < 1 || channels > 2)
        return WavResult::Invalid;
    Format.Channels = channels;
    Format.BitsPerSample = bits;
    // Clamped, because a plain cast would turn a rate above INT32_MAX negative.
    Format.Rate = rate > static_cast<uint32_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(rate);
    Data.resize(dataSize);
    if (!in.Read(Data.data(), Data.size())) return WavResult::Invalid;
    return WavResult::Ok;
}

// Another instance may have been registered since, and its pointer must survive.
TSnd::~TSnd() {
    if (Reg.Snd == this) Reg.Snd = nullptr;
}

void TSnd::Print(const std::string& Text) { LogLine("Sound   : ", Text); }

// A failed open leaves Output null, so the next call tries again. The mixer gets the output before
// any buffer is made, because its lock guards the buffers.
os::AudioOutput* TSnd::Audio() {
    if (!Output) {
        Output = os::Sys().AudioOpen(MixRate, TMixer::Callback, &Mixer);
        if (Output) Mixer.SetOutput(Output.get());
    }
    return Output.get();
}

bool TSnd::Init() {
    if (!Audio()) {
        Print("Fatal Error \"DirectSoundCreate\"");
        return false;
    }
    // Reached only with an output open, so a failed Init leaves the table as it was. A repeated
    // Init drops all loaded sounds and channels.
    for (TSndSlot& slot : Slots)
        slot = TSndSlot{};
    Volume = 100;
    Frequency = 0;
    PanFactor = 0.1f;
    Rolloff = 0.005f;
    ListenerPos = {0, 0, 0};
    ListenerFront = {0, 0, -1};
    ListenerUp = {0, 1, 0};
    Initialized = true;
    Print("DirectSound Initialized");
    return true;
}

// ---- Loading -------------------------------------------------------------------------------

int32_t TSnd::Load(const char* FileName, int32_t Group) {
    if (!Initialized) return -1;
    const std::string name = FileName ? FileName : "";
    // The name is matched before the stream is looked at, so loading a name already held succeeds
    // even if the file can't be opened.
    TFileStream stream(name.c_str());
    return LoadFromStream(stream, name, Group);
}

int32_t TSnd::LoadFromMemory(const char* Name, const void* Data, int32_t Size, int32_t Group) {
    if (!Initialized) return -1;
    TMemoryStream stream(Data, Size);
    return LoadFromStream(stream, Name ? Name : "", Group);
}

int32_t TSnd::LoadFromStream(TStream& Stream, const std::string& Name, int32_t Group) {
    if (!Initialized) return -1;
    for (int32_t i = 0; i < SlotCount; ++i) {
        TSndSlot& slot = Slots[i];
        // Channels carry no name, so only loaded sounds are matched.
        if (slot.Buffer && slot.IsSound && slot.Name == Name) {
            // Each load of a held name needs its own Free. The new Group is ignored: the sound
            // stays in the group it was first loaded into.
            ++slot.RefCount;
            return i;
        }
    }
    const int32_t s = FindFreeSlot();
    if (s < 0) return -1;
    // Also turns a failed allocation of the sample data into -1.
    try {
        if (!Stream.Valid()) {
            Print("Can't load " + Quoted(Name));
            return -1;
        }
        TPcmFormat format;
        std::vector<uint8_t> data;
        const WavResult read = ReadWav(Stream, format, data);
        if (read == WavResult::Invalid) {
            Print("Invalid wave format " + Quoted(Name));
            return -1;
        }
        TSndSlot& slot = Slots[s];
        // The slot may hold an idle channel, which is given up only now that the file has been
        // read.
        slot.Buffer.reset();
        if (read == WavResult::Ok) slot.Buffer = Mixer.CreateBuffer(format, data.data(), data.size());
        // TooLarge ends here too, with no buffer made, and shares the message for a format the
        // mixer refuses.
        if (!slot.Buffer) {
            Print("Can't create sound buffer for " + Quoted(Name));
            return -1;
        }
        slot.Name = Name;
        // Pointing at itself lets Play use the sound's own buffer before making a duplicate.
        slot.Source = s;
        slot.RefCount = 1;
        slot.IsSound = true;
        slot.Marked = false;
        slot.Playing = false;
        slot.Group = Group;
        Print("Loaded " + Quoted(Name));
        return s;
    } catch (...) {
        Print("Error Loading " + Quoted(Name));
        return -1;
    }
}

int32_t TSnd::FindFreeSlot() {
    int32_t idle = -1;
    for (int32_t i = 0; i < SlotCount; ++i) {
        const TSndSlot& slot = Slots[i];
        if (slot.IsSound || (slot.Playing && slot.Buffer)) continue;
        if (!slot.Buffer) return i;
        // An empty slot further on is still preferred. Without one, the highest-numbered idle
        // channel is taken over.
        idle = i;
    }
    return idle;
}

bool TSnd::Free(int32_t Slot) {
    if (!Initialized || !ValidSlot(Slot)) return false;
    TSndSlot& slot = Slots[Slot];
    // The last reference drops the buffer, after which ValidSlot rejects the slot. Channels
    // playing duplicates go on, as they share ownership of the samples.
    if (slot.RefCount == 1)
        slot.Buffer.reset();
    else
        --slot.RefCount;
    return true;
}

// First half of a level change: mark the old sounds, load the new ones, then call FreeGroup. -1 is
// tested apart because group 0 has no bits for a mask to match.
void TSnd::MarkGroup(int32_t Mask) {
    for (TSndSlot& slot : Slots)
        if ((slot.Group & Mask) > 0 || Mask == -1) slot.Marked = true;
}

// Sounds loaded since MarkGroup are unmarked and stay. A marked sound loaded again in between has
// gained a reference, so it loses one and stays too.
void TSnd::FreeGroup(int32_t Mask) {
    for (int32_t i = 0; i < SlotCount; ++i) {
        const TSndSlot& slot = Slots[i];
        if (((slot.Group & Mask) > 0 || Mask == -1) && slot.Marked) Free(i);
    }
}

// ---- Playing -------------------------------------------------------------------------------

int32_t TSnd::Play(int32_t Sound, bool Loop, float X, float Y, float Z) {
    if (!Initialized || !ValidSlot(Sound) || !Slots[Sound].IsSound) return -1;
    int32_t c = -1;
    // Looks for an idle buffer of this sound, its own or a channel's. Playing is cleared only by
    // Update, so a buffer that has ended since then still counts as busy. If sound 3 is busy, a
    // duplicate goes into another slot and that number is returned.
    for (int32_t i = 0; i < SlotCount && c < 0; ++i) {
        const TSndSlot& slot = Slots[i];
        if (slot.Source == Sound && !slot.Playing && slot.Buffer) c = i;
    }
    if (c < 0) {
        c = FindFreeSlot();
        if (c < 0) return -1;
        TSndSlot& slot = Slots[c];
        slot.Source = Sound;
        slot.Marked = false;
        slot.IsSound = false;
        slot.Buffer.reset();
        slot.Buffer = Slots[Sound].Buffer->Duplicate();
        if (!slot.Buffer) return -1;
    }
    TSndSlot& slot = Slots[c];
    if (!slot.IsSound) {
        slot.RefCount = 1;
        slot.Name.clear();
    }
    slot.Position = {X, Y, Z};
    // Pan and volume are set before the start, so the first frames aren't mixed with those of the
    // buffer's last play.
    Apply3D(c);
    // A reused buffer keeps its earlier frequency, so the current one is set each time; 0 restores
    // the data's own rate.
    slot.Buffer->SetFrequency(Frequency);
    slot.Buffer->Play(Loop);
    slot.Playing = true;
    return c;
}

void TSnd::Stop(int32_t Channel) {
    if (!Initialized || Channel < -1 || Channel >= SlotCount) return;
    for (int32_t i = 0; i < SlotCount; ++i) {
        if (Channel >= 0 && i != Channel) continue;
        TSndSlot& slot = Slots[i];
        // Playing stays true here, so that the next Update sees the change and stamps StopTime.
        if (slot.Playing && slot.Buffer) slot.Buffer->Stop();
    }
}

void TSnd::SetVolume(int32_t Value) {
    if (!Initialized) return;
    // Only stored: playing buffers take it up at the next Update. The clamp keeps the product
    // under the square root in VolumeHundredths from going negative.
    Volume = Value < 0 ? 0 : Value > 100 ? 100 : Value;
}

void TSnd::SetFrequency(int32_t Hz) {
    if (!Initialized) return;
    Frequency = Hz;
    for (TSndSlot& slot : Slots)
        if (slot.Playing && slot.Buffer) slot.Buffer->SetFrequency(Hz);
}

void TSnd::SetPosition(int32_t Slot, float X, float Y, float Z) {
    if (!Initialized || !ValidSlot(Slot)) return;
    Slots[Slot].Position = {X, Y, Z};
    // Heard at once, while a change of the listener waits for the next Update.
    Apply3D(Slot);
}

void TSnd::SetListenerPosition(float X, float Y, float Z) {
    if (!Initialized) return;
    ListenerPos = {X, Y, Z};
}

void TSnd::SetListenerOrientation(float FrontX, float FrontY, float FrontZ, float UpX, float UpY, float UpZ) {
    ListenerFront = {FrontX, FrontY, FrontZ};
    ListenerUp = {UpX, UpY, UpZ};
}

void TSnd::SetPanFactor(float Factor) { PanFactor = Factor; }
void TSnd::SetRolloff(float Value) { Rolloff = Value; }

// ---- Positioning ---------------------------------------------------------------------------

void TSnd::Pan3D(const TVec3& Position, int32_t& Pan, int32_t& V) const {
    // Works from source to listener, hence the negative factor in the pan. With the default
    // listener and factors, a source at (10, 0, 0) gives side -1, pan 1000 and volume 95; from a
    // distance of 200 on it is silent.
    const double dx = static_cast<double>(ListenerPos.x) - Position.x;
    const double dy = static_cast<double>(ListenerPos.y) - Position.y;
    const double dz = static_cast<double>(ListenerPos.z) - Position.z;
    const float dist = static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
    float side = 0.0f;
    // A source exactly at the listener has no direction and stays centred; dividing would give
    // NaN.
    if (dist != 0.0f)
        side =
            static_cast<float>((dx * ListenerRight.x + dy * ListenerRight.y + dz * ListenerRight.z) / dist);
    // A NaN or an absurd pan factor or rolloff must not overflow the integer conversions.
    double pan = std::trunc(static_cast<double>(side) * -10000.0 * static_cast<double>(PanFactor));
    if (std::isnan(pan)) pan = 0.0;
    Pan = static_cast<int32_t>(std::clamp(pan, -10000.0, 10000.0));
    double v = std::trunc((1.0 - static_cast<double>(dist) * static_cast<double>(Rolloff)) * 100.0);
    if (std::isnan(v)) v = 0.0;
    V = static_cast<int32_t>(std::clamp(v, 0.0, 100.0));
}

int32_t TSnd::VolumeHundredths(int32_t V) const {
    // The square root lifts the middle of the range: V 50 under master 50 is a quarter, whose root
    // 0.5 gives -5000. Either value at 0 gives -10000, silence.
    const double product = static_cast<double>(static_cast<int64_t>(V) * Volume);
    const double result = std::trunc(std::sqrt(product * 0.0001) * 10000.0 - 10000.0);
    return result < -10000.0 ? -10000 : result > 0.0 ? 0 : static_cast<int32_t>(result);
}

// The slot must hold a buffer, which each caller checks or creates first.
void TSnd::Apply3D(int32_t S) {
    TSndSlot& slot = Slots[S];
    int32_t pan = 0, v = 0;
    Pan3D(slot.Position, pan, v);
    slot.Buffer->SetPan(pan);
    ApplyVolume(S, v);
}

void TSnd::ApplyVolume(int32_t S, int32_t V) { Slots[S].Buffer->SetVolume(VolumeHundredths(V)); }

// ---- Per-update step -----------------------------------------------------------------------

void TSnd::Update() {
    if (!Initialized) return;
    // Front cross up, needed by Apply3D in the loop below. It isn't normalized, so the lengths of
    // both vectors scale the pan. Until the first Update it is zero and sounds are centred.
    ListenerRight = {ListenerFront.y * ListenerUp.z - ListenerFront.z * ListenerUp.y,
                     ListenerFront.z * ListenerUp.x - ListenerFront.x * ListenerUp.z,
                     ListenerFront.x * ListenerUp.y - ListenerFront.y * ListenerUp.x};
    // Unsigned 32-bit times keep the difference below right across a wrap: from 0xFFFFFF00 to
    // 0x100 is 512 ms.
    const auto now = static_cast<uint32_t>(os::Sys().TimeMs());
    for (int32_t i = 0; i < SlotCount; ++i) {
        TSndSlot& slot = Slots[i];
        if (!slot.Buffer) continue;
        if (slot.Buffer->Playing()) {
            Apply3D(i);
            continue;
        }
        // The first Update to find a channel stopped stamps the time; later ones drop its buffer
        // after more than ChannelKeepMs. Loaded sounds keep theirs for the next play.
        if (!slot.IsSound) {
            if (slot.Playing)
                slot.StopTime = now;
            else if (now - slot.StopTime > ChannelKeepMs)
                slot.Buffer.reset();
        }
        // Cleared after the stamp above, which depends on the old value. From here on Play may
        // reuse the buffer.
        if (slot.Buffer) slot.Playing = false;
    }
}

// ---- Music ---------------------------------------------------------------------------------

int32_t TSnd::MusicPlay(const char* FileName, bool Loop) {
    MusicLoop = Loop;
    if (MusicDevice != 0) MusicStop();
    os::AudioOutput* audio = Audio();
    if (!audio) return os::MusicNoDevice;
    const int32_t opened = audio->MusicOpen(FileName);
    if (opened != os::MusicOk) return opened;
    // Zero means no piece is open, so the serial goes from 65535 to 1.
    if (++MusicSerial == 0) MusicSerial = 1;
    MusicDevice = MusicSerial;
    return audio->MusicPlay(Loop);
}

int32_t TSnd::MusicStop() {
    // Cleared before closing, so a late end notice is ignored by MusicNotify.
    MusicDevice = 0;
    if (!Output) return os::MusicNotOpen;
    return Output->MusicClose();
}

void TSnd::MusicNotify() {
    // The output loops a piece by itself, without a gap, and still sends the notice at the end of
    // every pass; only a piece it could only play once has stopped and needs starting again.
    if (MusicDevice == 0 || !MusicLoop || !Output || Output->MusicPlaying()) return;
    // The piece stands at its end, so it is rewound before it plays again.
    Output->MusicSeekStart();
    Output->MusicPlay(true);
}
