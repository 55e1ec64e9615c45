// What the web platform's units share: the audio output opened by the platform, and the music
// notices it takes back when a piece closes.
#pragma once

#include "os/os.h"

#include <memory>

namespace os {

/// Web Audio fed by the engine's mixer, and music through an <audio> element. Null when the page
/// has no Web Audio.
std::unique_ptr<AudioOutput> OpenWebAudio(int32_t Rate, AudioCallback Callback, void* Context);
/// Drops the MSG_MUSICNOTIFY messages not dispatched yet.
void ForgetMusicNotices();

} // namespace os
