// WAV files written byte by byte for the sound tests and benchmarks, with every header field
// settable so that damaged and hostile files are as easy to make; and reading back what SDL's
// disk audio driver wrote (16-bit stereo frames).
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

namespace audio_support {

/// A RIFF WAVE: "RIFF", size, "WAVE", the extra chunks, "fmt ", "data". Sizes come from the
/// contents unless overridden.
struct Wav {
    std::string Riff = "RIFF";
    std::string Wave = "WAVE";
    uint16_t Tag = 1;
    uint16_t Channels = 1;
    uint32_t Rate = 22050;
    uint16_t Bits = 16;
    std::string Samples;             ///< raw sample bytes
    std::string ChunksBefore;        ///< whole chunks placed before "fmt "
    std::string FmtExtra;            ///< bytes after the 16 of the basic format
    std::optional<uint32_t> FmtSize; ///< "fmt " chunk size (16 + FmtExtra by default)
    std::optional<uint32_t> DataSize;
    bool DataFirst = false; ///< "data" before "fmt "
};

inline void Put16(std::string& out, uint16_t v) { out.append(reinterpret_cast<const char*>(&v), 2); }
inline void Put32(std::string& out, uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }

inline std::string Chunk(const std::string& Id, const std::string& Body) {
    std::string out = Id;
    Put32(out, static_cast<uint32_t>(Body.size()));
    out += Body;
    if (Body.size() % 2) out += '\0';
    return out;
}

inline std::string WavFile(const Wav& w) {
    std::string fmt = "fmt ";
    Put32(fmt, w.FmtSize.value_or(static_cast<uint32_t>(16 + w.FmtExtra.size())));
    Put16(fmt, w.Tag);
    Put16(fmt, w.Channels);
    Put32(fmt, w.Rate);
    const uint16_t align = static_cast<uint16_t>(w.Channels * (w.Bits / 8));
    Put32(fmt, w.Rate * align);
    Put16(fmt, align);
    Put16(fmt, w.Bits);
    fmt += w.FmtExtra;
    std::string data = "data";
    Put32(data, w.DataSize.value_or(static_cast<uint32_t>(w.Samples.size())));
    data += w.Samples;
    std::string body = w.Wave + w.ChunksBefore + (w.DataFirst ? data + fmt : fmt + data);
    std::string out = w.Riff;
    Put32(out, static_cast<uint32_t>(body.size()));
    return out + body;
}

/// The extension of the extensible format (cbSize 22): valid bits, channel mask, and a sub-format
/// whose first two bytes are SubFormat.
inline std::string Extensible(uint16_t SubFormat, uint16_t Bits) {
    std::string out;
    Put16(out, 22);
    Put16(out, Bits);
    Put32(out, 0);
    Put16(out, SubFormat);
    out += std::string(14, '\x11');
    return out;
}

/// Frames of 16-bit samples all equal to Value, Channels per frame.
inline std::string Constant16(int16_t Value, int Frames, int Channels = 1) {
    std::string out;
    for (int i = 0; i < Frames * Channels; ++i)
        Put16(out, static_cast<uint16_t>(Value));
    return out;
}

/// A mono 16-bit file at 22050 Hz holding Frames samples of Value.
inline std::string ConstantWav(int16_t Value, int Frames) {
    Wav w;
    w.Samples = Constant16(Value, Frames);
    return WavFile(w);
}

struct Frame {
    int16_t L, R;
};

/// Routes SDL's audio to a file in the current folder, a few times faster than real time.
/// Call before the audio device opens; returns the file's path.
inline std::string UseDiskAudio() {
    const std::string path = std::filesystem::current_path().string() + "/audio.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "2", 1);
    // SDL asks D-Bus for a real-time audio thread. With a display but no session bus, libdbus
    // tries to start one through X11 and leaks what it allocated for the attempt, which the
    // leak checker of the sanitizer build reports; an address that cannot connect avoids it.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 0);
    return path;
}

/// The frames written so far.
inline std::vector<Frame> ReadFrames(const std::string& Path) {
    const std::string bytes = testing_support::ReadFile(Path);
    std::vector<Frame> frames(bytes.size() / 4);
    // Nothing written yet leaves frames empty, and its data may be null.
    if (!frames.empty()) std::memcpy(frames.data(), bytes.data(), frames.size() * 4);
    return frames;
}

inline size_t FrameCount(const std::string& Path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(Path, error);
    return error ? 0 : static_cast<size_t>(size) / 4;
}

/// Waits (20 s at most) until the file holds at least Count frames, calling Poll in between.
template <typename F> bool WaitForFrames(const std::string& Path, size_t Count, F Poll) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (FrameCount(Path) < Count) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
inline bool WaitForFrames(const std::string& Path, size_t Count) {
    return WaitForFrames(Path, Count, [] {});
}

/// Waits (20 s at most) for Condition, calling it repeatedly.
template <typename F> bool WaitFor(F Condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!Condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace audio_support
