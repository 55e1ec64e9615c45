// Sine tones with a few harmonics under short attack and exponential release envelopes.
#include "sounds.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double Pi = 3.14159265358979323846;

/// A tone of Seconds at Hz into Out from sample Start, mixed in at Gain (full scale 1).
void AddTone(std::vector<double>& Out, size_t Start, double Hz, double Seconds, double Gain, double Decay) {
    const size_t count = size_t(Seconds * SoundRate);
    const double attack = 0.005 * SoundRate;
    for (size_t i = 0; i < count && Start + i < Out.size(); ++i) {
        const double t = double(i) / SoundRate;
        // Attack, decay, and a last few milliseconds that bring the note to exactly zero.
        const double tail = std::min(1.0, double(count - i) / attack);
        const double envelope = std::min(1.0, double(i) / attack) * std::exp(-Decay * t) * tail;
        const double wave =
            std::sin(2 * Pi * Hz * t) + 0.3 * std::sin(4 * Pi * Hz * t) + 0.1 * std::sin(6 * Pi * Hz * t);
        Out[Start + i] += Gain * envelope * wave / 1.4;
    }
}

std::vector<int16_t> ToPcm(const std::vector<double>& Mix) {
    std::vector<int16_t> out(Mix.size());
    std::transform(Mix.begin(), Mix.end(), out.begin(),
                   [](double v) { return int16_t(std::lround(std::clamp(v, -1.0, 1.0) * 32767)); });
    return out;
}

} // namespace

std::vector<int16_t> MakeChime() {
    std::vector<double> mix(size_t(SoundRate / 2));
    AddTone(mix, 0, 880, 0.5, 0.5, 6);
    AddTone(mix, size_t(SoundRate * 0.06), 1320, 0.44, 0.35, 7);
    return ToPcm(mix);
}

std::vector<int16_t> MakeMusicLoop() {
    // A minor, F major, C major, G major: four broken chords of four eighth notes at 120 beats a minute.
    const double notes[16] = {220.00, 261.63, 329.63, 261.63, 174.61, 220.00, 261.63, 220.00,
                              261.63, 329.63, 392.00, 329.63, 196.00, 246.94, 293.66, 246.94};
    const double step = 0.125;
    std::vector<double> mix(size_t(SoundRate * 2));
    for (int i = 0; i < 16; ++i) {
        const size_t start = size_t(std::lround(i * step * SoundRate));
        AddTone(mix, start, notes[i], step, 0.3, 5);
        // A bass note on each chord's first eighth, held for the chord.
        if (i % 4 == 0) AddTone(mix, start, notes[i] / 2, step * 4, 0.25, 2);
    }
    return ToPcm(mix);
}

std::vector<int16_t> MakeClick() {
    std::vector<double> mix(size_t(SoundRate * 0.04));
    AddTone(mix, 0, 2400, 0.04, 0.7, 90);
    AddTone(mix, 0, 1200, 0.04, 0.3, 60);
    return ToPcm(mix);
}

std::vector<int16_t> MakeGameMusic() {
    // D minor, B flat major, G minor, A major: each chord two beats of four eighth notes at 120 beats
    // a minute, played twice with the top note raised the second time.
    const double chords[4][3] = {{293.66, 349.23, 440.00},
                                 {233.08, 293.66, 349.23},
                                 {196.00, 233.08, 293.66},
                                 {220.00, 277.18, 329.63}};
    const double step = 0.125;
    std::vector<double> mix(size_t(SoundRate * 4));
    for (int i = 0; i < 32; ++i) {
        const double* chord = chords[(i / 4) % 4];
        const int pattern[4] = {0, 1, 2, 1};
        double note = chord[pattern[i % 4]];
        if (i >= 16 && i % 4 == 2) note *= 2;
        const size_t start = size_t(std::lround(i * step * SoundRate));
        AddTone(mix, start, note, step, 0.25, 6);
        if (i % 4 == 0) AddTone(mix, start, chord[0] / 2, step * 4, 0.3, 1.5);
    }
    return ToPcm(mix);
}
