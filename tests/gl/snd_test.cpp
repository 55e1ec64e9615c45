// Music through the real window: SDL2_mixer plays to SDL's disk audio driver, and the end of a
// piece comes back through the message pump as MSG_MUSICNOTIFY to the window procedure.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "audio_support.h"
#include "gl_support.h"
#include "orvex/messages.h"
#include "sound/snd.h"

namespace {

using audio_support::Frame;

int Notices = 0;
void RecordMessage(uint32_t Msg, uint32_t WParam, uint32_t) {
    if (Msg == MSG_MUSICNOTIFY && WParam == MUSIC_NOTIFY_SUCCESSFUL) ++Notices;
}

/// A stereo 16-bit piece at the output rate: Frames frames of Value.
std::string Piece(int16_t Value, int Frames) {
    audio_support::Wav w;
    w.Channels = 2;
    w.Rate = 44100;
    w.Samples = audio_support::Constant16(Value, Frames, 2);
    return audio_support::WavFile(w);
}

constexpr int PieceFrames = 11025; // a quarter of a second

class SndMusicTest : public testing_support::GLTest {
protected:
    void SetUp() override {
        AudioFile = audio_support::UseDiskAudio();
        Notices = 0;
        GLTest::SetUp();
        OpenWindow();
        S = Reg.Snd;
        ASSERT_TRUE(S->Initialized);
        Eng->SetProc(2, ProcPtr(RecordMessage));
        std::filesystem::create_directory("Data");
        testing_support::WriteFile("Data/music.wav", Piece(5000, PieceFrames));
    }
    /// Pumps the window's messages until Count notices have arrived.
    bool WaitForNotices(int Count) {
        return audio_support::WaitFor([&] {
            while (os::Sys().DispatchNext()) {}
            return Notices >= Count;
        });
    }
    size_t CountFrames(int16_t Value) const {
        size_t n = 0;
        for (const Frame& f : audio_support::ReadFrames(AudioFile))
            n += f.L == Value && f.R == Value;
        return n;
    }
    /// Lets the device write a little more, so that what was mixed has reached the file.
    void Flush() {
        ASSERT_TRUE(audio_support::WaitForFrames(AudioFile, audio_support::FrameCount(AudioFile) + 8192));
    }

    std::string AudioFile;
    TSnd* S = nullptr;
};

TEST_F(SndMusicTest, APiecePlaysOnceAndItsEndReachesTheWindowProcedure) {
    ASSERT_EQ(S->MusicPlay("data\\MUSIC.wav", false), 0);
    EXPECT_NE(S->MusicDevice, 0);
    ASSERT_TRUE(WaitForNotices(1));
    Flush();
    EXPECT_NEAR(static_cast<double>(CountFrames(5000)), PieceFrames, 2.0);
    EXPECT_EQ(Notices, 1);
    // Left open and silent at its end, until stopped.
    EXPECT_NE(S->MusicDevice, 0);
    EXPECT_EQ(S->MusicStop(), 0);
    EXPECT_EQ(S->MusicDevice, 0);
    EXPECT_NE(S->MusicStop(), 0); // nothing open any more
}

// A looping piece goes on from its last frame straight to its first, and the window procedure is
// still told at the end of every pass.
TEST_F(SndMusicTest, ALoopingPieceRestartsAtItsEndWithoutAGap) {
    ASSERT_EQ(S->MusicPlay("Data/music.wav", true), 0);
    ASSERT_TRUE(WaitForNotices(3));
    Flush();
    EXPECT_GE(CountFrames(5000), 3u * PieceFrames - 2);
    const std::vector<Frame> frames = audio_support::ReadFrames(AudioFile);
    size_t first = frames.size(), last = 0;
    for (size_t i = 0; i < frames.size(); ++i)
        if (frames[i].L == 5000) first = std::min(first, i), last = i;
    ASSERT_GT(last, first + 3 * PieceFrames);
    size_t silent = 0;
    for (size_t i = first; i <= last; ++i)
        silent += frames[i].L != 5000 || frames[i].R != 5000;
    EXPECT_EQ(silent, 0u) << "frames between the piece's first and last that do not play it";
    // The notices keep pace with the passes: none early, none piling up.
    const size_t passes = (last + 1 - first) / PieceFrames;
    while (os::Sys().DispatchNext()) {}
    EXPECT_LE(static_cast<size_t>(Notices), passes + 1);
    EXPECT_GE(static_cast<size_t>(Notices) + 1, passes);
    EXPECT_EQ(S->MusicStop(), 0);
}

TEST_F(SndMusicTest, ASecondPieceClosesTheFirstWithoutANotice) {
    testing_support::WriteFile("Data/long.wav", Piece(5000, 44100 * 20));
    testing_support::WriteFile("Data/next.wav", Piece(-7000, PieceFrames));
    ASSERT_EQ(S->MusicPlay("Data/long.wav", false), 0);
    ASSERT_TRUE(audio_support::WaitFor([&] { return CountFrames(5000) > 4096; }));
    ASSERT_EQ(S->MusicPlay("Data/next.wav", false), 0);
    ASSERT_TRUE(WaitForNotices(1));
    Flush();
    const std::vector<Frame> frames = audio_support::ReadFrames(AudioFile);
    size_t lastFirst = 0, firstSecond = frames.size();
    for (size_t i = 0; i < frames.size(); ++i) {
        if (frames[i].L == 5000) lastFirst = i;
        if (frames[i].L == -7000 && firstSecond == frames.size()) firstSecond = i;
    }
    EXPECT_LT(lastFirst, firstSecond);
    EXPECT_NEAR(static_cast<double>(CountFrames(-7000)), PieceFrames, 2.0);
    EXPECT_EQ(Notices, 1); // only the second piece's end
}

TEST_F(SndMusicTest, TheEndOfAPieceNotYetDispatchedDoesNotRestartTheNextOne) {
    testing_support::WriteFile("Data/next.wav", Piece(-7000, PieceFrames));
    ASSERT_EQ(S->MusicPlay("Data/music.wav", false), 0);
    // The first piece ends while no message is dispatched: its notice waits in the queue.
    ASSERT_TRUE(audio_support::WaitFor([&] { return CountFrames(5000) >= PieceFrames - 2; }));
    Flush();
    ASSERT_EQ(S->MusicPlay("Data/next.wav", true), 0);
    while (os::Sys().DispatchNext()) {}
    EXPECT_EQ(Notices, 0);
    // The looping second piece plays through once before its own end restarts it.
    ASSERT_TRUE(WaitForNotices(1));
    Flush();
    EXPECT_GE(CountFrames(-7000), static_cast<size_t>(PieceFrames) - 2);
    EXPECT_EQ(S->MusicStop(), 0);
}

TEST_F(SndMusicTest, FilesThatCannotBePlayedAreRefused) {
    testing_support::WriteFile("Data/noise.ogg", std::string(4000, '\x5A'));
    for (const char* name : {"Data/missing.ogg", "Data/noise.ogg", ""}) {
        EXPECT_NE(S->MusicPlay(name, true), 0) << name;
        EXPECT_EQ(S->MusicDevice, 0) << name;
        EXPECT_NE(S->MusicStop(), 0) << name;
    }
}

TEST_F(SndMusicTest, MusicAndSoundsMixTogether) {
    const std::string wav = audio_support::ConstantWav(1000, 22050 * 2);
    const int32_t s = S->LoadFromMemory("s", wav.data(), static_cast<int32_t>(wav.size()), 0);
    ASSERT_EQ(S->Play(s, true, 0, 0, 0), s);
    ASSERT_EQ(S->MusicPlay("Data/music.wav", false), 0);
    ASSERT_TRUE(WaitForNotices(1));
    Flush();
    EXPECT_NEAR(static_cast<double>(CountFrames(6000)), PieceFrames, 2.0);
}

} // namespace
