// The web platform's audio output: Web Audio pulls the engine's mixer through a script processor
// (library_orvex.js), block by block on the page's own thread, and music plays in an <audio>
// element, whose end comes back as MSG_MUSICNOTIFY. Browsers start sound on the user's first
// click or key; until then the mixer is not pulled. The browser decodes WAV, Ogg Vorbis and MP3;
// MIDI it cannot play.
#include "os/os.h"
#include "os/web/web.h"

#include <emscripten.h>

#include <algorithm>
#include <vector>

extern "C" {
int orvex_web_audio_open(int Rate, int16_t* Buffer, int Frames);
void orvex_web_audio_close();
int orvex_web_music_open(const uint8_t* Bytes, size_t Size, const char* Type);
int orvex_web_music_play(int Loop);
int orvex_web_music_playing();
void orvex_web_music_rewind();
void orvex_web_music_close();
}

namespace os {

namespace {

constexpr int BlockFrames = 1024; // about 23 ms at 44100 Hz
/// Music is read whole into memory for the browser: a larger file is no piece the game ships.
constexpr int32_t MusicMaxBytes = 64 << 20;

class WebAudio;
WebAudio* Open = nullptr;

class WebAudio final : public AudioOutput {
public:
    WebAudio(AudioCallback Callback, void* Context)
        : Callback_(Callback), Context_(Context), Block_(2 * BlockFrames) {}

    bool Start(int32_t Rate) {
        Rate_ = orvex_web_audio_open(Rate, Block_.data(), BlockFrames);
        if (Rate_ <= 0) return false;
        Open = this;
        return true;
    }

    ~WebAudio() override {
        if (Open != this) return;
        MusicClose();
        orvex_web_audio_close();
        Open = nullptr;
    }
    WebAudio(const WebAudio&) = delete;
    WebAudio& operator=(const WebAudio&) = delete;

    // The rate the browser runs at: the one asked for when it can, its own otherwise.
    int32_t Rate() override { return Rate_; }
    // The mixer runs between the program's own steps, never during one; a block asked for while
    // the program holds the output (it waits for the browser inside a change) is silence.
    void Lock() override { Locked_ = true; }
    void Unlock() override { Locked_ = false; }

    int32_t MusicOpen(int32_t File, MusicFormat Format) override {
        MusicClose();
        const char* type = Format == MusicFormat::Wav         ? "audio/wav"
                           : Format == MusicFormat::OggVorbis ? "audio/ogg"
                           : Format == MusicFormat::Mp3       ? "audio/mpeg"
                                                              : nullptr;
        if (!type || File < 0) return MusicCantOpen;
        const int32_t size = FileSize(File);
        if (size <= 0 || size > MusicMaxBytes || FileSeek(File, 0) != 0) return MusicCantOpen;
        std::vector<uint8_t> bytes(static_cast<size_t>(size));
        if (FileRead(File, bytes.data(), size) != size) return MusicCantOpen;
        if (!orvex_web_music_open(bytes.data(), bytes.size(), type)) return MusicCantOpen;
        MusicOpen_ = true;
        return MusicOk;
    }

    int32_t MusicPlay(bool Loop) override {
        if (!MusicOpen_) return MusicNotOpen;
        return orvex_web_music_play(Loop ? 1 : 0) ? MusicOk : MusicCantPlay;
    }

    bool MusicPlaying() override { return MusicOpen_ && orvex_web_music_playing(); }

    int32_t MusicSeekStart() override {
        if (!MusicOpen_) return MusicNotOpen;
        orvex_web_music_rewind();
        return MusicOk;
    }

    int32_t MusicClose() override {
        if (!MusicOpen_) return MusicNotOpen;
        orvex_web_music_close();
        ForgetMusicNotices();
        MusicOpen_ = false;
        return MusicOk;
    }

    /// One block of Frames into Block_; false when nothing was mixed.
    bool Mix(int16_t* Out, int32_t Frames) {
        if (Locked_ || Out != Block_.data() || Frames <= 0 || Frames > BlockFrames) return false;
        std::fill(Block_.begin(), Block_.begin() + 2 * Frames, int16_t(0));
        Callback_(Context_, Out, Frames);
        return true;
    }

private:
    AudioCallback Callback_;
    void* Context_;
    int32_t Rate_ = 0;
    bool Locked_ = false;
    bool MusicOpen_ = false;
    std::vector<int16_t> Block_;
};

} // namespace

std::unique_ptr<AudioOutput> OpenWebAudio(int32_t Rate, AudioCallback Callback, void* Context) {
    if (Rate <= 0 || !Callback || Open) return nullptr;
    auto output = std::make_unique<WebAudio>(Callback, Context);
    if (!output->Start(Rate)) return nullptr;
    return output;
}

} // namespace os

extern "C" EMSCRIPTEN_KEEPALIVE int orvex_web_mix(int16_t* Out, int Frames) {
    return os::Open && os::Open->Mix(Out, Frames) ? 1 : 0;
}
