// The sounds and the music piece, synthesised: 16-bit mono PCM at 22050 Hz.
#pragma once

#include <cstdint>
#include <vector>

constexpr int SoundRate = 22050;
/// A short two-tone chime, half a second, fading out.
std::vector<int16_t> MakeChime();
/// Two seconds of a soft arpeggio that loops without a click: every note fades to silence
/// before the next begins, and the last one before the piece starts again.
std::vector<int16_t> MakeMusicLoop();
/// The menu's click: 40 ms of a high tone that dies away at once.
std::vector<int16_t> MakeClick();
/// The game's music: four seconds of a slow minor arpeggio over a bass line, looping without a
/// click for the same reason as MakeMusicLoop.
std::vector<int16_t> MakeGameMusic();
