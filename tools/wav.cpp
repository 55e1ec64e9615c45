// The WAV writer: little-endian chunks, sizes from the sample count.
#include "wav.h"

#include <stdexcept>

namespace {

// Builds a whole WAV file in memory: EncodeWav checks the layout, then appends header and samples
// through the small Put helpers. Put32 sends its low half first, so 0x12345678 becomes 78 56 34
// 12.
void Put16(TBytes& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void Put32(TBytes& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
void PutId(TBytes& out, const char* Id) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(Id[i]));
}

} // namespace

TBytes EncodeWav(const std::vector<int16_t>& Samples, int Channels, int Rate) {
    // Channels is tested first, so the remainder never divides by zero; it refuses an incomplete
    // last stereo frame.
    if (Channels < 1 || Channels > 2 || Rate <= 0 || Samples.size() % size_t(Channels))
        throw std::runtime_error("bad WAV layout");
    const uint32_t dataBytes = uint32_t(Samples.size() * 2);
    const uint32_t align = uint32_t(Channels) * 2;
    TBytes out;
    out.reserve(44 + dataBytes);
    PutId(out, "RIFF");
    // Leaves out the first 8 bytes: 44 - 8 = 36.
    Put32(out, 36 + dataBytes);
    PutId(out, "WAVE");
    PutId(out, "fmt ");
    Put32(out, 16);
    Put16(out, 1); // PCM
    Put16(out, uint32_t(Channels));
    Put32(out, uint32_t(Rate));
    // Bytes per second: stereo at 44100 gives 176400.
    Put32(out, uint32_t(Rate) * align);
    Put16(out, align);
    Put16(out, 16);
    PutId(out, "data");
    Put32(out, dataBytes);
    for (int16_t s : Samples)
        Put16(out, uint16_t(s));
    return out;
}
