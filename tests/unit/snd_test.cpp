// The sound object on a real SDL audio device (SDL's disk driver, read back from its file) with
// the headless platform's scripted clock: WAV reading and its refusals, the slot table, pan and
// volume from the listener, and what the mixer writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cmath>
#include <cstring>
#include <iterator>
#include <cstdint>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "audio_support.h"
#include "core/eng.h"
#include "orvex/orvex.h"
#include "sound/snd.h"
#include "orvex/sys_main.h"
#include "test_support.h"

namespace {

using audio_support::Constant16;
using audio_support::ConstantWav;
using audio_support::Frame;
using audio_support::Wav;
using audio_support::WavFile;
using testing_support::ReadLogLines;
using testing_support::Unstamped;

/// The sound object on the headless platform, whose audio output mixes only when pumped.
class SndTest : public testing::Test {
protected:
    // The order matters: the headless platform must be in place before OrvexStartup, and Init
    // opens the audio output on it. That is why Platform->Audio is checked only after Init.
    void SetUp() override {
        Platform = testing_support::UseHeadlessPlatform();
        // The scripted clock stands still until Advance moves it, so a test can put an event on an
        // exact millisecond.
        Platform->Clock = 1000;
        OrvexStartup("XLOG.txt");
        // Borrowed from the engine's registry, so it is fetched after OrvexStartup and must not be
        // used once TearDown has shut the engine down.
        S = Reg.Snd;
        ASSERT_TRUE(S->Init());
        ASSERT_NE(Platform->Audio, nullptr);
    }
    void TearDown() override { OrvexShutdown(); }

    // Strips the stamp from each line, so that tests can compare whole lines for equality.
    std::vector<std::string> LogLines() const {
        std::vector<std::string> lines;
        for (const std::string& line : ReadLogLines("XLOG.txt"))
            lines.push_back(Unstamped(line));
        return lines;
    }
    // Hands over the size beside the pointer, because WAV bytes contain zeros that would end a C
    // string early. Returns the slot, or -1 when the load is refused.
    int32_t LoadBytes(const std::string& Name, const std::string& Bytes, int32_t Group = 0) {
        return S->LoadFromMemory(Name.c_str(), Bytes.data(), static_cast<int32_t>(Bytes.size()), Group);
    }
    void Advance(int32_t Ms) { Platform->Clock += Ms; }
    /// The next Frames frames of the output.
    std::vector<Frame> Pump(int32_t Frames) {
        // The output is interleaved, left then right, so two samples make one frame. The copy
        // below relies on Frame being exactly two 16-bit values in that order.
        const std::vector<int16_t> samples = Platform->Audio->Pump(Frames);
        std::vector<Frame> frames(samples.size() / 2);
        std::memcpy(frames.data(), samples.data(), frames.size() * sizeof(Frame));
        return frames;
    }
    /// Pumps the output in blocks of 512 frames until the slot's buffer stops (a minute of output
    /// at most); returns every frame pumped.
    std::vector<Frame> PumpUntilStopped(int32_t Slot) {
        std::vector<Frame> all;
        // The bound is 44100 * 60 / 512 = 5167 blocks, so a sound that fails to stop ends the loop
        // instead of hanging the test. The last block can hold silence after the sound's end,
        // which callers must skip when they count.
        for (int i = 0; i < 44100 * 60 / 512 && S->Slot(Slot).Buffer->Playing(); ++i) {
            const std::vector<Frame> block = Pump(512);
            all.insert(all.end(), block.begin(), block.end());
        }
        return all;
    }
    /// Plays Sound looping and returns output frames 4096 to 8192 after the play.
    std::vector<Frame> SteadyFrames(int32_t Sound, TVec3 At = {0, 0, 0}, int32_t* Channel = nullptr) {
        // The first 4096 frames after the play are thrown away and the next 4096 returned. The
        // sound loops, so it can be far shorter than that.
        const int32_t c = S->Play(Sound, true, At.x, At.y, At.z);
        if (Channel) *Channel = c;
        // EXPECT and not ASSERT: a failed ASSERT returns without a value, which does not compile
        // in a function that returns frames.
        EXPECT_GE(c, 0);
        Pump(4096);
        return Pump(4096);
    }

    // As a member it is built before SetUp runs and destroyed after TearDown, so the directory
    // outlives the engine that writes its log.
    testing_support::TempDir Dir;
    os::HeadlessPlatform* Platform = nullptr;
    TSnd* S = nullptr;
};

// ---- Pan and volume from the listener -------------------------------------------------------

struct PositionCase {
    // Becomes part of the test's name, so it must be unique within the suite and hold only
    // letters, digits and underscores.
    const char* Name;
    TVec3 Listener, Front, Up, Source;
    float PanFactor, Rolloff;
    bool Updated; ///< the listener's right-hand direction is computed by Update
    // Pan runs from -10000 (left) to 10000 (right). V is a percentage from the distance alone,
    // before the master volume is applied.
    int32_t Pan, V;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name on a failure.
// Without it the report would show the raw bytes of the struct.
void PrintTo(const PositionCase& c, std::ostream* out) { *out << c.Name; }

using PositionTest = testing::WithParamInterface<PositionCase>;
// SndTest already derives from testing::Test, so only the parameter interface is mixed in.
// TestWithParam would bring a second Test base.
class SndPositionTest : public SndTest, public PositionTest {};

TEST_P(SndPositionTest, PanAndVolumeFollowTheListener) {
    const PositionCase& c = GetParam();
    S->SetListenerPosition(c.Listener.x, c.Listener.y, c.Listener.z);
    S->SetListenerOrientation(c.Front.x, c.Front.y, c.Front.z, c.Up.x, c.Up.y, c.Up.z);
    S->SetPanFactor(c.PanFactor);
    S->SetRolloff(c.Rolloff);
    // Pan needs the listener's right-hand direction, which Update works out from front and up.
    // Without the call the pan stays 0 even for a source at the side, while V is already right, as
    // the case before_update shows.
    if (c.Updated) S->Update();
    // No case expects -1, so an output that Pan3D leaves unwritten fails the test.
    int32_t pan = -1, v = -1;
    S->Pan3D(c.Source, pan, v);
    EXPECT_EQ(pan, c.Pan);
    EXPECT_EQ(v, c.V);
}

// Right is front cross up: (0, 0, -1) x (0, 1, 0) = (1, 0, 0). A source at positive x is therefore
// on the right, and for a listener facing positive x the right is positive z.
constexpr TVec3 Origin{0, 0, 0}, Ahead{0, 0, -1}, Upward{0, 1, 0};
// V is 100 * (1 - distance * rolloff) without its fraction, held to 0..100: at distance 10 it is
// 95, at 250 it is 0, and on the diagonal 14.14 gives 92.9, so 92. Pan is 10000 * factor * the
// sideways part of the unit direction, held to 10000 either way: the diagonal gives 0.1 * 0.7071 *
// 10000 = 707, and a factor of 5 is cut to -10000 on the left.
INSTANTIATE_TEST_SUITE_P(
    Cases, SndPositionTest,
    testing::Values(
        PositionCase{"right", Origin, Ahead, Upward, {10, 0, 0}, 0.1f, 0.005f, true, 1000, 95},
        PositionCase{"left", Origin, Ahead, Upward, {-10, 0, 0}, 0.1f, 0.005f, true, -1000, 95},
        PositionCase{"ahead", Origin, Ahead, Upward, {0, 0, -10}, 0.1f, 0.005f, true, 0, 95},
        PositionCase{"behind", Origin, Ahead, Upward, {0, 0, 100}, 0.1f, 0.005f, true, 0, 50},
        PositionCase{"at_listener", Origin, Ahead, Upward, {0, 0, 0}, 0.1f, 0.005f, true, 0, 100},
        PositionCase{"out_of_range", Origin, Ahead, Upward, {250, 0, 0}, 0.1f, 0.005f, true, 1000, 0},
        PositionCase{"diagonal", Origin, Ahead, Upward, {10, 0, -10}, 0.1f, 0.005f, true, 707, 92},
        PositionCase{"moved_listener", {20, 0, 0}, Ahead, Upward, {10, 0, 0}, 0.1f, 0.005f, true, -1000, 95},
        PositionCase{"facing_x", Origin, {1, 0, 0}, Upward, {0, 0, 10}, 0.1f, 0.005f, true, 1000, 95},
        PositionCase{"full_pan", Origin, Ahead, Upward, {1, 0, 0}, 1.0f, 0.005f, true, 10000, 99},
        PositionCase{"pan_clamped", Origin, Ahead, Upward, {-1, 0, 0}, 5.0f, 0.005f, true, -10000, 99},
        PositionCase{"no_rolloff", Origin, Ahead, Upward, {0, 0, -1000}, 0.1f, 0.0f, true, 0, 100},
        PositionCase{"absurd_rolloff", Origin, Ahead, Upward, {0, 0, -10}, 0.1f, -1e30f, true, 0, 100},
        PositionCase{"before_update", Origin, Ahead, Upward, {10, 0, 0}, 0.1f, 0.005f, false, 0, 95}),
    [](const testing::TestParamInfo<PositionCase>& info) { return std::string(info.param.Name); });

// V is the percentage Pan3D gives, Volume the master percentage, and Hundredths the attenuation
// the two give together.
struct VolumeCase {
    int32_t V, Volume, Hundredths;
};
void PrintTo(const VolumeCase& c, std::ostream* out) { *out << "V" << c.V << "_volume" << c.Volume; }
class SndVolumeTest : public SndTest, public testing::WithParamInterface<VolumeCase> {};

TEST_P(SndVolumeTest, BufferVolumeInHundredthsOfADecibel) {
    const VolumeCase& c = GetParam();
    // The master volume has to be set first, because VolumeHundredths takes only V and combines it
    // with the stored master value.
    S->SetVolume(c.Volume);
    EXPECT_EQ(S->VolumeHundredths(c.V), c.Hundredths);
}

// The two percentages are multiplied and the curve follows the square root: 10000 * (sqrt(V *
// Volume / 10000) - 1). So 25 of 100 and 50 of 50 both give sqrt(0.25) = 0.5 and -5000, 81 gives
// 0.9 and -1000, and 95 gives 0.97468 and -253. Zero in either gives -10000.
INSTANTIATE_TEST_SUITE_P(Cases, SndVolumeTest,
                         testing::Values(VolumeCase{100, 100, 0}, VolumeCase{25, 100, -5000},
                                         VolumeCase{100, 25, -5000}, VolumeCase{50, 50, -5000},
                                         VolumeCase{81, 100, -1000}, VolumeCase{1, 100, -9000},
                                         VolumeCase{0, 100, -10000}, VolumeCase{100, 0, -10000},
                                         VolumeCase{95, 100, -253}));

TEST_F(SndTest, MasterVolumeIsClampedToPercent) {
    // A value out of range is pulled to the nearest end instead of being ignored: 150 is stored as
    // 100 and -5 as 0.
    for (auto [given, stored] : {std::pair{150, 100}, {-5, 0}, {40, 40}}) {
        S->SetVolume(given);
        EXPECT_EQ(S->Volume, stored) << given;
    }
}

// ---- WAV files -----------------------------------------------------------------------------

struct WavCase {
    const char* Name;
    std::string Bytes;
    // The reader has two kinds of refusal, Invalid and TooLarge, and a case names the exact one it
    // must give.
    WavResult Result;
};
void PrintTo(const WavCase& c, std::ostream* out) { *out << c.Name; }

// Starts from a file the reader accepts, 8 samples of 1000 in 16 bytes, and lets Change alter it,
// so that a refusal comes from what Change did. A plain function pointer takes only lambdas
// without captures.
Wav With(void (*Change)(Wav&)) {
    Wav w;
    w.Samples = Constant16(1000, 8);
    Change(w);
    return w;
}

// Declared sizes that contradict the real ones are the main danger. With 16 bytes of samples a
// data size of 17 is Invalid, as it runs past the end, while 0xFFFFFFFF is TooLarge. The case
// header_only keeps 20 bytes: 12 of RIFF and WAVE, then the 8-byte chunk header with nothing
// behind it.
std::vector<WavCase> WavCases() {
    const std::string good = WavFile(With([](Wav&) {}));
    return {
        {"canonical", good, WavResult::Ok},
        {"eight_bit_stereo",
         WavFile(With([](Wav& w) { w.Bits = 8, w.Channels = 2, w.Samples = "\x80\x90\x70\xa0"; })),
         WavResult::Ok},
        {"other_chunks_first",
         WavFile(With([](Wav& w) { w.ChunksBefore = audio_support::Chunk("LIST", "abc"); })), WavResult::Ok},
        {"extensible_pcm",
         WavFile(With([](Wav& w) { w.Tag = 0xFFFE, w.FmtExtra = audio_support::Extensible(1, 16); })),
         WavResult::Ok},
        {"extensible_float",
         WavFile(With([](Wav& w) { w.Tag = 0xFFFE, w.FmtExtra = audio_support::Extensible(3, 16); })),
         WavResult::Invalid},
        {"extensible_cut_short",
         WavFile(With([](Wav& w) { w.Tag = 0xFFFE, w.FmtExtra = std::string(2, '\0'); })),
         WavResult::Invalid},
        {"fmt_size_overlapping_data", WavFile(With([](Wav& w) { w.FmtSize = 18; })), WavResult::Invalid},
        {"four_bits", WavFile(With([](Wav& w) { w.Bits = 4; })), WavResult::Invalid},
        {"not_wave", WavFile(With([](Wav& w) { w.Wave = "WAVX"; })), WavResult::Invalid},
        {"not_riff", WavFile(With([](Wav& w) { w.Riff = "RIFX"; })), WavResult::Invalid},
        {"float_samples", WavFile(With([](Wav& w) { w.Tag = 3, w.Bits = 32; })), WavResult::Invalid},
        {"compressed", WavFile(With([](Wav& w) { w.Tag = 2; })), WavResult::Invalid},
        {"twenty_four_bits", WavFile(With([](Wav& w) { w.Bits = 24; })), WavResult::Invalid},
        {"three_channels", WavFile(With([](Wav& w) { w.Channels = 3; })), WavResult::Invalid},
        {"no_channels", WavFile(With([](Wav& w) { w.Channels = 0; })), WavResult::Invalid},
        {"data_before_fmt", WavFile(With([](Wav& w) { w.DataFirst = true; })), WavResult::Invalid},
        {"data_past_end", WavFile(With([](Wav& w) { w.DataSize = 17; })), WavResult::Invalid},
        {"absurd_data_size", WavFile(With([](Wav& w) { w.DataSize = 0xFFFFFFFFu; })), WavResult::TooLarge},
        {"absurd_fmt_size", WavFile(With([](Wav& w) { w.FmtSize = 0xFFFFFFF0u; })), WavResult::Invalid},
        {"short_fmt", WavFile(With([](Wav& w) { w.FmtSize = 12; })), WavResult::Invalid},
        {"header_only", good.substr(0, 20), WavResult::Invalid},
        {"empty", "", WavResult::Invalid},
    };
}

// The parameterised tests are registered as Cases/WavReadTest. The plain TEST further down under
// the name WavReadTest is thus a suite of its own and does not clash with this fixture.
class WavReadTest : public testing::TestWithParam<WavCase> {};

TEST_P(WavReadTest, ReadsPcmAndRefusesTheRest) {
    const WavCase& c = GetParam();
    // An exact-size heap copy, so that a read past the end is caught by the sanitizer build.
    std::vector<uint8_t> bytes(c.Bytes.begin(), c.Bytes.end());
    // An empty file is passed as a null pointer with size 0, because data() of an empty vector may
    // or may not be null.
    TMemoryStream stream(bytes.empty() ? nullptr : bytes.data(), static_cast<int32_t>(bytes.size()));
    TPcmFormat format;
    std::vector<uint8_t> data;
    ASSERT_EQ(ReadWav(stream, format, data), c.Result);
    // For a refused file only the result is checked; format and data are not looked at.
    if (c.Result != WavResult::Ok) return;
    // The stereo case holds 4 bytes, two frames of two 8-bit samples. The other accepted ones keep
    // With's 8 samples of 2 bytes, 16 in all.
    EXPECT_EQ(data.size(), std::string(c.Name) == "eight_bit_stereo" ? 4u : 16u);
    // No accepted case sets a rate, so all of them carry the default of Wav.
    EXPECT_EQ(format.Rate, 22050);
}

INSTANTIATE_TEST_SUITE_P(Cases, WavReadTest, testing::ValuesIn(WavCases()),
                         [](const testing::TestParamInfo<WavCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores here, and
                             // the names must differ within the suite. A new case has to keep to
                             // that.
                             return std::string(info.param.Name);
                         });

TEST(WavReadTest, EightBitStereoFormatAndSamplesAreKept) {
    Wav w;
    w.Bits = 8, w.Channels = 2, w.Rate = 11025, w.Samples = "\x80\x90\x70\xa0";
    const std::string bytes = WavFile(w);
    TMemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    TPcmFormat format;
    std::vector<uint8_t> data;
    ASSERT_EQ(ReadWav(stream, format, data), WavResult::Ok);
    EXPECT_EQ(format.Channels, 2);
    EXPECT_EQ(format.BitsPerSample, 8);
    EXPECT_EQ(format.Rate, 11025);
    // 8-bit samples stay unsigned, around 0x80, as the file stores them. The reader does not
    // convert them; their way to signed output is tested with the mixer below.
    EXPECT_EQ(data, (std::vector<uint8_t>{0x80, 0x90, 0x70, 0xa0}));
}

// Damaged files: every truncation and thousands of random corruptions of a file with an extra
// chunk. Under the sanitizer build this proves that no size in a file leads to a read past it.
TEST(WavFuzzTest, DamagedFilesNeverReadOutOfBounds) {
    Wav base;
    // A chunk before the samples gives the damage one more size field to hit, and makes the reader
    // skip a chunk on the way.
    base.ChunksBefore = audio_support::Chunk("LIST", "INFOabcde");
    base.Samples = Constant16(1234, 40, 2);
    base.Channels = 2;
    const std::string good = WavFile(base);
    // The fixed seed repeats the same files in every run, so a failure can be reproduced. The
    // engine's output is laid down by the C++ standard; reducing it with % avoids the
    // distributions, whose results differ between libraries.
    std::mt19937 random(20261215);
    // Sizes at which a bounds check tends to go wrong: around the 16 bytes of a plain fmt chunk,
    // on both sides of the signed 32-bit limit, the largest unsigned value, and the file's own
    // length.
    const uint32_t interesting[] = {
        0, 1, 15, 16, 17, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu, static_cast<uint32_t>(good.size())};
    int accepted = 0;
    // Damage may leave a file valid, so no particular result is demanded. What must hold is that
    // accepted data is no longer than the file and that the format is one the mixer handles.
    auto check = [&](const std::string& file) {
        std::vector<uint8_t> bytes(file.begin(), file.end());
        TMemoryStream stream(bytes.empty() ? nullptr : bytes.data(), static_cast<int32_t>(bytes.size()));
        TPcmFormat format;
        std::vector<uint8_t> data;
        // A refusal is a good outcome, and the sanitizer build has already watched the reads that
        // led to it.
        if (ReadWav(stream, format, data) != WavResult::Ok) return;
        ++accepted;
        EXPECT_LE(data.size(), bytes.size());
        EXPECT_TRUE(format.Channels == 1 || format.Channels == 2);
        EXPECT_TRUE(format.BitsPerSample == 8 || format.BitsPerSample == 16);
    };
    // The bound is inclusive: the rounds run from the empty file up to the whole one.
    for (size_t length = 0; length <= good.size(); ++length)
        check(good.substr(0, length));
    for (int i = 0; i < 20000; ++i) {
        std::string file = good;
        // One to four changes for each file, so that sizes which depend on each other can go wrong
        // together.
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int k = 0; k < changes; ++k) {
            const size_t at = random() % file.size();
            // Half of the changes replace one byte and half plant a 32-bit value. A planted value
            // that would not fit, within the last three bytes, is dropped, so a file can end up
            // with fewer changes than drawn.
            if (random() % 2) {
                file[at] = static_cast<char>(random());
            } else if (at + 4 <= file.size()) {
                const uint32_t value = interesting[random() % std::size(interesting)];
                // The offset can be odd, so the value is copied bytewise; storing it through a
                // uint32_t pointer would be undefined.
                std::memcpy(&file[at], &value, 4);
            }
        }
        // A quarter of the files are also cut, to between 0 bytes and one less than the whole.
        // This must come after the changes, which take a remainder by the file's size and would
        // divide by zero on an empty one.
        if (random() % 4 == 0) file.resize(random() % file.size());
        check(file);
    }
    EXPECT_GT(accepted, 0); // the corruptions also leave loadable files: the accept path runs too
}

struct LoadCase {
    const char* Name;
    std::string Bytes;
    // The line expected in the log, without its "Sound   : " prefix. It also decides the expected
    // result: a line that begins with "Loaded" stands for success.
    std::string Line;
};
void PrintTo(const LoadCase& c, std::ostream* out) { *out << c.Name; }
class SndLoadTest : public SndTest, public testing::WithParamInterface<LoadCase> {};

TEST_P(SndLoadTest, LoadsOrRefusesWithItsLogLine) {
    const LoadCase& c = GetParam();
    // The case's name doubles as the sound's name, which is why the expected lines quote it.
    const int32_t s = LoadBytes(c.Name, c.Bytes);
    // rfind with position 0 is a test for the beginning of the string. The engine is new for each
    // case, so a successful load gets slot 0.
    EXPECT_EQ(s, c.Line.rfind("Loaded", 0) == 0 ? 0 : -1);
    const auto lines = LogLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Sound   : " + c.Line), lines.end()) << c.Line;
}

// The log tells two causes apart. A file that cannot be read as PCM is an invalid format: the
// truncated one keeps 100 bytes of more than 200. A data size too large to hold, no samples, or a
// rate of 0 is reported as a buffer that cannot be created.
INSTANTIATE_TEST_SUITE_P(
    Cases, SndLoadTest,
    testing::Values(
        LoadCase{"good", ConstantWav(1000, 100), "Loaded \"good\""},
        LoadCase{"four_bits", WavFile(With([](Wav& w) { w.Bits = 4; })), "Invalid wave format \"four_bits\""},
        LoadCase{"truncated", ConstantWav(1000, 100).substr(0, 100), "Invalid wave format \"truncated\""},
        LoadCase{"huge", WavFile(With([](Wav& w) { w.DataSize = 0x7FFFFFF0u; })),
                 "Can't create sound buffer for \"huge\""},
        LoadCase{"empty_data", WavFile(With([](Wav& w) { w.Samples.clear(); })),
                 "Can't create sound buffer for \"empty_data\""},
        LoadCase{"rate_zero", WavFile(With([](Wav& w) { w.Rate = 0; })),
                 "Can't create sound buffer for \"rate_zero\""}),
    [](const testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.Name); });

TEST_F(SndTest, LoadsFilesAndRefusesMissingOnes) {
    testing_support::WriteFile("beep.wav", ConstantWav(1000, 100));
    EXPECT_EQ(S->Load("beep.wav", 0), 0);
    EXPECT_EQ(S->Load("missing.wav", 0), -1);
    // A null pointer is refused whatever size comes with it, and is logged like a file that cannot
    // be opened.
    EXPECT_EQ(S->LoadFromMemory("nothing", nullptr, 10, 0), -1);
    const auto lines = LogLines();
    for (const char* line : {"Sound   : DirectSound Initialized", "Sound   : Loaded \"beep.wav\"",
                             "Sound   : Can't load \"missing.wav\"", "Sound   : Can't load \"nothing\""})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
}

// ---- The slot table ------------------------------------------------------------------------

TEST_F(SndTest, SameNameLoadsOnceAndNeedsOneFreePerLoad) {
    const std::string wav = ConstantWav(1000, 100);
    const int32_t a = LoadBytes("a", wav);
    // The name alone decides: the load returns the slot already held and adds a reference instead
    // of making a second buffer.
    EXPECT_EQ(LoadBytes("a", wav), a);
    EXPECT_EQ(LoadBytes("A", wav), a + 1); // names are case-sensitive
    EXPECT_EQ(S->Slot(a).RefCount, 2);
    EXPECT_TRUE(S->Free(a));
    // The first Free only takes back the second load's reference. The buffer goes with the last
    // one, and a further Free finds nothing and returns false.
    EXPECT_TRUE(S->Slot(a).Buffer);
    EXPECT_TRUE(S->Free(a));
    EXPECT_FALSE(S->Slot(a).Buffer);
    EXPECT_FALSE(S->Free(a));
    // The released sound's slot is never handed out again; the name loads into a new one.
    EXPECT_TRUE(S->Slot(a).IsSound);
    EXPECT_EQ(LoadBytes("a", wav), a + 2);
    // The old slot still counts as a sound but has no buffer left, so playing it is refused.
    EXPECT_EQ(S->Play(a, false, 0, 0, 0), -1);
}

TEST_F(SndTest, ThreePlaysUseOwnSlotAndTwoDuplicatesReleasedAfterThreeSeconds) {
    const int32_t s = LoadBytes("s", ConstantWav(1000, 22050));
    // The first play takes the sound's own slot. While that one is busy, each further play makes a
    // duplicate in the next empty slot, here 1 and 2.
    const int32_t first = S->Play(s, true, 0, 0, 0);
    const int32_t second = S->Play(s, true, 0, 0, 0);
    const int32_t third = S->Play(s, true, 0, 0, 0);
    EXPECT_EQ(first, s);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(third, 2);
    for (int32_t c : {second, third}) {
        EXPECT_FALSE(S->Slot(c).IsSound);
        // A duplicate points back at the sound it was made from and holds a single reference of
        // its own.
        EXPECT_EQ(S->Slot(c).Source, s);
        EXPECT_EQ(S->Slot(c).RefCount, 1);
    }
    EXPECT_EQ(S->Play(second, false, 0, 0, 0), -1); // a channel is not a sound

    // -1 stops every channel at once. The slots still say Playing until Update has looked at their
    // buffers.
    S->Stop(-1);
    S->Update(); // sees the stop: the channels' time starts now
    for (int32_t c : {first, second, third})
        EXPECT_FALSE(S->Slot(c).Playing);
    // At exactly 3000 ms a duplicate is still kept; one millisecond more releases it. The limit is
    // passed, not reached.
    Advance(3000);
    S->Update();
    EXPECT_TRUE(S->Slot(second).Buffer);
    Advance(1);
    S->Update();
    // The sound's own slot keeps its buffer however long it is idle. Only duplicates are dropped
    // for their age.
    EXPECT_TRUE(S->Slot(first).Buffer);
    EXPECT_FALSE(S->Slot(second).Buffer);
    EXPECT_FALSE(S->Slot(third).Buffer);
}

TEST_F(SndTest, AStoppedChannelIsReusedByTheSameSound) {
    const int32_t s = LoadBytes("s", ConstantWav(1000, 22050));
    // Looping keeps the sound's own slot busy for the whole test, so the later plays have to look
    // for a duplicate.
    ASSERT_EQ(S->Play(s, true, 0, 0, 0), s);
    const int32_t c = S->Play(s, true, 0, 0, 0);
    S->Stop(c);
    S->Update();
    // Still within the three seconds, so the idle duplicate exists and is started again; the play
    // returns the same slot and not a new one.
    Advance(2000);
    EXPECT_EQ(S->Play(s, false, 0, 0, 0), c);
    EXPECT_TRUE(S->Slot(c).Playing);
}

TEST_F(SndTest, RefusedPlays) {
    const int32_t s = LoadBytes("s", ConstantWav(1000, 100));
    ASSERT_EQ(S->Play(s, true, 0, 0, 0), s);
    const int32_t c = S->Play(s, true, 0, 0, 0);
    ASSERT_GE(c, 0);
    // In order: below the table, one past its last slot 63, far outside, a slot that holds a
    // duplicate, and a slot that is empty.
    for (int32_t sound : {-1, 64, 1000, c, 40})
        EXPECT_EQ(S->Play(sound, false, 0, 0, 0), -1) << sound;
}

TEST_F(SndTest, AFullTableRefusesLoadsAndDuplicatesSilently) {
    const std::string wav = ConstantWav(1000, 100);
    for (int32_t i = 0; i < TSnd::SlotCount; ++i)
        ASSERT_EQ(LoadBytes("s" + std::to_string(i), wav), i);
    // Counted after the table is full, so that any line written by the two refusals below would
    // show.
    const size_t lines = LogLines().size();
    EXPECT_EQ(LoadBytes("one more", wav), -1);
    // The first play needs no new slot. The second needs a duplicate, and with every slot holding
    // a sound there is nowhere to put it.
    EXPECT_EQ(S->Play(5, true, 0, 0, 0), 5);
    EXPECT_EQ(S->Play(5, true, 0, 0, 0), -1);
    EXPECT_EQ(LogLines().size(), lines);
}

TEST_F(SndTest, AnIdleChannelIsTakenWhenNoSlotIsEmpty) {
    const std::string wav = ConstantWav(1000, 100);
    // Leaves slots 62 and 63 empty, which the second and third play of sound 0 then fill with
    // duplicates.
    for (int32_t i = 0; i < TSnd::SlotCount - 2; ++i)
        ASSERT_EQ(LoadBytes("s" + std::to_string(i), wav), i);
    EXPECT_EQ(S->Play(0, true, 0, 0, 0), 0);
    EXPECT_EQ(S->Play(0, true, 0, 0, 0), 62);
    EXPECT_EQ(S->Play(0, true, 0, 0, 0), 63);
    EXPECT_EQ(LoadBytes("busy", wav), -1); // playing channels are never taken
    S->Stop(-1);
    // Needed before the load: a duplicate counts as idle only once Update has seen that its buffer
    // stopped.
    S->Update();
    EXPECT_EQ(LoadBytes("new", wav), 63); // the last idle channel
    // The slot has changed its role from a duplicate to a sound with a name of its own.
    EXPECT_TRUE(S->Slot(63).IsSound);
    EXPECT_EQ(S->Play(1, false, 0, 0, 0), 1);
}

TEST_F(SndTest, FreeGroupTakesOneReferenceFromMarkedSounds) {
    const std::string wav = ConstantWav(1000, 100);
    // Groups are bit masks: a is in group 1, b in 2, c in both (3), and d has only the sign bit
    // set.
    const int32_t a = LoadBytes("a", wav, 1);
    const int32_t b = LoadBytes("b", wav, 2);
    const int32_t c = LoadBytes("c", wav, 3);
    const int32_t d = LoadBytes("d", wav, INT32_MIN);
    // Marks the slots that share a bit with the mask: 1 & 1 and 3 & 1 match, 2 & 1 does not.
    S->MarkGroup(1);
    EXPECT_TRUE(S->Slot(a).Marked);
    EXPECT_FALSE(S->Slot(b).Marked);
    EXPECT_TRUE(S->Slot(c).Marked);
    EXPECT_EQ(LoadBytes("a", wav, 1), a); // still wanted: a second reference
    // Together with MarkGroup this makes a reload cheap: mark the old sounds, load the new set,
    // then free. Sound a went from one reference to two by its second load and is left with one; c
    // had one and is gone.
    S->FreeGroup(1);
    EXPECT_TRUE(S->Slot(a).Buffer);
    EXPECT_EQ(S->Slot(a).RefCount, 1);
    EXPECT_TRUE(S->Slot(b).Buffer);
    EXPECT_FALSE(S->Slot(c).Buffer);
    // A mask and group sharing only the sign bit give a negative AND: no match.
    S->MarkGroup(INT32_MIN);
    EXPECT_FALSE(S->Slot(d).Marked);
    // -1 matches every slot.
    S->MarkGroup(-1);
    // Even d goes now. INT32_MIN & -1 is negative too, so -1 has to work as a special value and
    // not through the AND. Each of the three sounds has one reference left, and the call takes it.
    S->FreeGroup(-1);
    for (int32_t s : {a, b, d})
        EXPECT_FALSE(S->Slot(s).Buffer) << s;
}

TEST(SndSilentTest, WithoutAnAudioDeviceEveryOperationFails) {
    testing_support::TempDir dir;
    // Must be set before Init, which is the call that asks the platform for an output.
    testing_support::UseHeadlessPlatform()->AudioAvailable = false;
    OrvexStartup("XLOG.txt");
    TSnd* s = Reg.Snd;
    EXPECT_FALSE(s->Init());
    const std::string wav = ConstantWav(1000, 100);
    EXPECT_EQ(s->LoadFromMemory("a", wav.data(), static_cast<int32_t>(wav.size()), 0), -1);
    EXPECT_EQ(s->Load("a.wav", 0), -1);
    EXPECT_EQ(s->Play(0, false, 0, 0, 0), -1);
    EXPECT_FALSE(s->Free(0));
    s->SetVolume(5);
    // Without a device the new volume is dropped and the initial 100 stays, unlike the orientation
    // below.
    EXPECT_EQ(s->Volume, 100);
    s->SetListenerOrientation(1, 0, 0, 0, 0, 1); // stored even so
    EXPECT_EQ(s->ListenerFront.x, 1.0f);
    // Music calls return 0 for success and an error code otherwise, the other way round from the
    // bool calls above.
    EXPECT_NE(s->MusicPlay("a.wav", false), 0);
    EXPECT_NE(s->MusicStop(), 0);
    s->Update();
    // This is a plain TEST without a fixture, so nothing else shuts the engine down.
    OrvexShutdown();
    std::vector<std::string> lines;
    for (const std::string& line : ReadLogLines("XLOG.txt"))
        lines.push_back(Unstamped(line));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Sound   : Fatal Error \"DirectSoundCreate\""),
              lines.end());
}

// ---- What the mixer writes -----------------------------------------------------------------

struct RateCase {
    int32_t Hz;
    size_t Frames; ///< output frames of a 2205-sample sound at 44100 Hz
};
void PrintTo(const RateCase& c, std::ostream* out) { *out << c.Hz << "Hz"; }
class SndRateTest : public SndTest, public testing::WithParamInterface<RateCase> {};

TEST_P(SndRateTest, ASoundPlaysOnceAtTheEngineFrequency) {
    const RateCase& c = GetParam();
    // Sets one playback rate for every sound, which overrides the rate in the file.
    S->SetFrequency(c.Hz);
    const int32_t s = LoadBytes("s", ConstantWav(8000, 2205));
    ASSERT_EQ(S->Play(s, false, 0, 0, 0), s);
    std::vector<Frame> frames = PumpUntilStopped(s);
    // PumpUntilStopped ends as soon as the buffer reports a stop. Pumping on afterwards catches a
    // sound that is reported as stopped but still writes frames.
    const std::vector<Frame> after = Pump(4096);
    frames.insert(frames.end(), after.begin(), after.end());
    size_t sounding = 0;
    for (const Frame& f : frames) {
        // Silent frames are skipped, so only the number of sounding ones counts. Each of those
        // must have the full level: the sound neither fades in nor out at its ends.
        if (f.L == 0 && f.R == 0) continue;
        ++sounding;
        ASSERT_EQ(f.L, 8000);
        ASSERT_EQ(f.R, 8000);
    }
    EXPECT_EQ(sounding, c.Frames);
}

// Frames are 2205 * 44100 / Hz: a sound read at half the output rate lasts twice as many frames,
// 4410, and at a quarter of it 8820.
INSTANTIATE_TEST_SUITE_P(Cases, SndRateTest,
                         testing::Values(RateCase{22050, 4410}, RateCase{44100, 2205},
                                         RateCase{11025, 8820}));

// Without SetFrequency every sound keeps its file's rate; SetFrequency(0) goes back to it.
TEST_F(SndTest, SoundsPlayAtTheirOwnRateUntilAFrequencyIsSet) {
    // 0 means that no frequency is set.
    EXPECT_EQ(S->Frequency, 0);
    Wav w;
    w.Rate = 44100;
    w.Samples = Constant16(8000, 441);
    const int32_t s = LoadBytes("s", WavFile(w));
    // 441 samples at their own 44100 Hz fill 441 frames; read at 22050 Hz they last twice as long,
    // 882. The last entry shows that 0 undoes the setting.
    for (auto [hz, frames] : {std::pair{0, 441}, {22050, 882}, {0, 441}}) {
        S->SetFrequency(hz);
        ASSERT_EQ(S->Play(s, false, 0, 0, 0), s);
        const std::vector<Frame> out = PumpUntilStopped(s);
        EXPECT_EQ(std::count_if(out.begin(), out.end(), [](const Frame& f) { return f.L == 8000; }), frames)
            << hz;
        S->Update(); // sees the stop: the next play takes the sound's own slot again
    }
}

// A rate the mixer cannot play (outside 100..200000 Hz) is not applied: the channel keeps the
// rate it had, and 0 still brings back the file's own.
TEST_F(SndTest, ARateOutsideTheRangeChangesNoChannel) {
    Wav w;
    w.Rate = 44100;
    w.Samples = Constant16(8000, 441);
    const int32_t s = LoadBytes("s", WavFile(w));
    // The order is the test: 50 and 300000 come after 22050 and must still give its 882 frames,
    // and only the 0 at the end brings back 441.
    for (auto [hz, frames] : {std::pair{22050, 882}, {50, 882}, {300000, 882}, {0, 441}}) {
        S->SetFrequency(hz);
        ASSERT_EQ(S->Play(s, false, 0, 0, 0), s);
        const std::vector<Frame> out = PumpUntilStopped(s);
        EXPECT_EQ(std::count_if(out.begin(), out.end(), [](const Frame& f) { return f.L == 8000; }), frames)
            << hz;
        S->Update();
    }
}

// The status a game polls is exact: a single play is playing up to the very frame that ends it,
// and stopped from that frame on, within one pull of the output.
TEST_F(SndTest, AOneShotStopsWithItsLastFrame) {
    Wav w;
    // At the output's own rate one sample makes one frame, so 999 frames leave exactly one to
    // play.
    w.Rate = 44100;
    w.Samples = Constant16(8000, 1000);
    const int32_t s = LoadBytes("s", WavFile(w));
    ASSERT_EQ(S->Play(s, false, 0, 0, 0), s);
    Pump(999);
    EXPECT_TRUE(S->Slot(s).Buffer->Playing());
    const std::vector<Frame> last = Pump(1);
    EXPECT_EQ(last[0].L, 8000);
    EXPECT_FALSE(S->Slot(s).Buffer->Playing());
    // The buffer knows of its end at once; the slot's Playing flag follows only at the next
    // Update.
    S->Update();
    EXPECT_FALSE(S->Slot(s).Playing);
    EXPECT_EQ(Pump(1)[0].L, 0);
}

// Between two samples the output is their linear blend: a ramp at half speed puts a midpoint
// between every pair.
TEST_F(SndTest, ResamplingInterpolatesLinearly) {
    Wav w;
    // Half the output rate, so the mixer advances half a sample per frame.
    w.Rate = 22050;
    for (int16_t v : {0, 1000, 3000, -3000, -1000})
        audio_support::Put16(w.Samples, static_cast<uint16_t>(v));
    const int32_t s = LoadBytes("s", WavFile(w));
    ASSERT_EQ(S->Play(s, false, 0, 0, 0), s);
    const std::vector<Frame> out = Pump(12);
    // Five samples become ten frames. 1000 and 3000 have 2000 between them, 3000 and -3000 have 0.
    // The last sample has no successor and is held for its second frame (-1000 twice) before
    // silence begins.
    const int16_t expected[] = {0, 500, 1000, 2000, 3000, 0, -3000, -2000, -1000, -1000, 0, 0};
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(out[i].L, expected[i]) << i;
        EXPECT_EQ(out[i].R, expected[i]) << i;
    }
}

/// The level of a 16000 sample under an attenuation in hundredths of a decibel.
double Level(double Hundredths) {
    // Amplitude is 10 to the power dB / 20, and hundredths make that / 2000: -1000 gives 16000 *
    // 0.316 = 5060. -10000 means silence, where the formula alone would leave 0.16.
    return Hundredths <= -10000 ? 0.0 : 16000.0 * std::pow(10.0, Hundredths / 2000.0);
}

struct LevelCase {
    const char* Name;
    TVec3 Source;
    int32_t Volume;
    float PanFactor;
    double Left, Right;
};
void PrintTo(const LevelCase& c, std::ostream* out) { *out << c.Name; }
class SndLevelTest : public SndTest, public testing::WithParamInterface<LevelCase> {};

// The case hard_right shows both limits: at distance 1 V is 99, which gives -50 on the right, and
// a pan of 10000 silences the left completely. At 300 the distance alone brings V to 0.
TEST_P(SndLevelTest, VolumeAndPanSetTheChannelLevels) {
    const LevelCase& c = GetParam();
    S->SetVolume(c.Volume);
    S->SetPanFactor(c.PanFactor);
    // Works out the listener's right-hand direction before the play. Without it every source would
    // be heard in the centre.
    S->Update();
    const int32_t s = LoadBytes("s", ConstantWav(16000, 2205));
    for (const Frame& f : SteadyFrames(s, c.Source)) {
        // Two steps of tolerance allow for rounding in the gains. ASSERT stops at the first wrong
        // frame instead of reporting up to 4096 of them.
        ASSERT_NEAR(f.L, c.Left, 2.0);
        ASSERT_NEAR(f.R, c.Right, 2.0);
    }
}

// Volumes in hundredths of a decibel: distance 10 gives V 95, -253; pan 1000 takes 10 dB
// from the far channel.
INSTANTIATE_TEST_SUITE_P(
    Cases, SndLevelTest,
    testing::Values(LevelCase{"centre", {0, 0, 0}, 100, 0.1f, 16000, 16000},
                    LevelCase{"right", {10, 0, 0}, 100, 0.1f, Level(-253 - 1000), Level(-253)},
                    LevelCase{"left", {-10, 0, 0}, 100, 0.1f, Level(-253), Level(-253 - 1000)},
                    LevelCase{"quarter_volume", {0, 0, 0}, 25, 0.1f, Level(-5000), Level(-5000)},
                    LevelCase{"hard_right", {1, 0, 0}, 100, 1.0f, 0, Level(-50)},
                    LevelCase{"out_of_range", {300, 0, 0}, 100, 0.1f, 0, 0}),
    [](const testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.Name); });

TEST_F(SndTest, ChannelsFollowTheListenerAtTheNextUpdate) {
    S->Update();
    const int32_t s = LoadBytes("s", ConstantWav(16000, 2205));
    int32_t c = -1;
    SteadyFrames(s, {0, 0, 0}, &c);
    S->SetListenerPosition(10, 0, 0); // the source is now 10 to the left
    EXPECT_EQ(Pump(1)[0].L, 16000);   // not before the update
    // Applies the listener's new place to channels that are already playing. The source is now at
    // distance 10 on the left: V 95 gives -253, and the right channel loses a further 1000.
    S->Update();
    const Frame f = Pump(1)[0];
    EXPECT_NEAR(f.L, Level(-253), 2.0);
    EXPECT_NEAR(f.R, Level(-253 - 1000), 2.0);
    // Moving a source takes effect without an Update, unlike moving the listener.
    S->SetPosition(c, 10, 0, 0); // back at the listener, at once
    const Frame g = Pump(1)[0];
    EXPECT_EQ(g.L, 16000);
    EXPECT_EQ(g.R, 16000);
}

TEST_F(SndTest, ALoopPlaysOnUntilStopped) {
    // At 44100 Hz the 2205 samples last 4410 frames, so the 44100 frames pumped below hold ten
    // passes and as many seams.
    const int32_t s = LoadBytes("s", ConstantWav(8000, 2205)); // 0.1 s at 22050 Hz
    int32_t c = -1;
    SteadyFrames(s, {0, 0, 0}, &c);
    // Many times the sound's length later, it still plays, without a gap at any of its ends.
    for (const Frame& f : Pump(44100))
        ASSERT_EQ(f.L, 8000);
    S->Update();
    EXPECT_TRUE(S->Slot(c).Playing);

    // Silence has to begin with the very next frame pumped, with no tail of the loop.
    S->Stop(c);
    for (const Frame& f : Pump(4096))
        ASSERT_EQ(f.L, 0);
    S->Update();
    EXPECT_FALSE(S->Slot(c).Playing);
}

TEST_F(SndTest, DuplicatesPlayTogether) {
    const int32_t s = LoadBytes("s", ConstantWav(8000, 2205));
    ASSERT_EQ(S->Play(s, true, 0, 0, 0), s);
    ASSERT_GE(S->Play(s, true, 0, 0, 0), 0);
    // SteadyFrames starts the third play. The channels are summed without scaling: 3 * 8000 =
    // 24000, which is still below the 16-bit limit of 32767, so nothing is clipped.
    for (const Frame& f : SteadyFrames(s))
        ASSERT_EQ(f.L, 24000);
}

TEST_F(SndTest, EightBitAndStereoSamplesReachTheirChannels) {
    Wav eight;
    eight.Bits = 8, eight.Rate = 44100, eight.Samples = std::string(64, '\xA0'); // +32 steps of 256
    Wav stereo;
    stereo.Channels = 2, stereo.Rate = 44100;
    // The comma joins both calls into the loop's one statement, so each pass writes a whole frame,
    // left first.
    for (int i = 0; i < 64; ++i)
        audio_support::Put16(stereo.Samples, 3000),
            audio_support::Put16(stereo.Samples, static_cast<uint16_t>(-5000));
    const int32_t a = LoadBytes("eight", WavFile(eight));
    ASSERT_EQ(S->Play(a, false, 0, 0, 0), a);
    // 8-bit samples are unsigned around 128: 0xA0 is 160, 160 - 128 = 32, and scaling to 16 bits
    // gives 8192.
    EXPECT_EQ(Pump(1)[0].L, 32 * 256);
    // Without the stop the rest of the 8-bit sound would be mixed into the stereo frame checked
    // below.
    S->Stop(a);
    const int32_t b = LoadBytes("stereo", WavFile(stereo));
    ASSERT_EQ(S->Play(b, false, 0, 0, 0), b);
    const Frame f = Pump(1)[0];
    EXPECT_EQ(f.L, 3000);
    EXPECT_EQ(f.R, -5000);
}

// ---- Through a real audio device -------------------------------------------------------------

/// The headless platform with SDL's audio output, on its disk driver: the output is read back from
/// the file the driver writes, as a listener would hear it.
class DiskPlatform : public os::HeadlessPlatform {
public:
    // Only the audio output differs from the headless platform. The mixer's callback is now called
    // by SDL as the device needs data, so tests on this platform wait for frames instead of
    // pumping them.
    std::unique_ptr<os::AudioOutput> AudioOpen(int32_t Rate, os::AudioCallback Callback,
                                               void* Context) override {
        return os::OpenSdlAudio(Rate, Callback, Context, 0);
    }
};

class SndDiskTest : public testing::Test {
protected:
    // The environment variables these tests may change. They belong to the whole process, so they
    // are put back after each test.
    static constexpr const char* Variables[] = {"SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE", "SDL_DISKAUDIODELAY",
                                                "DBUS_SESSION_BUS_ADDRESS"};

    void SetUp() override {
        // Saved before UseDiskAudio runs, or its own values would be kept as the old ones. A
        // variable that is not set is left out, which tells TearDown to leave it unset.
        for (const char* name : Variables)
            if (const char* value = std::getenv(name)) Saved.emplace_back(name, value);
        AudioFile = audio_support::UseDiskAudio();
        os::SetPlatform(std::make_unique<DiskPlatform>());
        OrvexStartup("XLOG.txt");
        S = Reg.Snd;
        ASSERT_TRUE(S->Init());
    }
    void TearDown() override {
        OrvexShutdown();
        // All of them are removed first and the saved ones set again after that, so that a
        // variable absent before the test is absent afterwards.
        for (const char* name : Variables)
            unsetenv(name);
        for (const auto& [name, value] : Saved)
            setenv(name.c_str(), value.c_str(), 1);
    }

    testing_support::TempDir Dir;
    std::vector<std::pair<std::string, std::string>> Saved;
    std::string AudioFile;
    TSnd* S = nullptr;
};

/// A mono 16-bit file at Rate: Frames samples of a square wave, HalfPeriod samples at +Level,
/// then HalfPeriod at -Level.
std::string SquareWav(uint32_t Rate, int Frames, int HalfPeriod, int16_t Level) {
    Wav w;
    w.Rate = Rate;
    // i / HalfPeriod numbers the half waves; even ones are positive, odd ones negative. The wave
    // therefore begins at +Level.
    for (int i = 0; i < Frames; ++i)
        audio_support::Put16(w.Samples, static_cast<uint16_t>((i / HalfPeriod) % 2 ? -Level : Level));
    return WavFile(w);
}

class SndFileRateTest : public SndDiskTest, public testing::WithParamInterface<uint32_t> {};

// Until the game sets a frequency, every sound keeps its own: a tenth of a second of a square wave
// lasts a tenth of a second and keeps its pitch, whatever its file's rate.
TEST_P(SndFileRateTest, ASoundPlaysAtItsFilesOwnRate) {
    const uint32_t rate = GetParam();
    constexpr int HalfPeriod = 5;
    // Whole samples only: 4410, 2205, and 1102 for 11025 Hz.
    const int frames = static_cast<int>(rate / 10);
    const std::string wav = SquareWav(rate, frames, HalfPeriod, 8000);
    const int32_t s = S->LoadFromMemory("s", wav.data(), static_cast<int32_t>(wav.size()), 0);
    ASSERT_EQ(S->Play(s, false, 0, 0, 0), s);
    // Playing changes only in Update, so the wait has to call it on each try.
    ASSERT_TRUE(audio_support::WaitFor([&] {
        S->Update();
        return !S->Slot(s).Playing;
    }));
    // The slot can stop before its last frames have reached the file. Waiting for 4096 more makes
    // sure that the end of the sound is in what is read next.
    ASSERT_TRUE(audio_support::WaitForFrames(AudioFile, audio_support::FrameCount(AudioFile) + 4096));
    const std::vector<Frame> all = audio_support::ReadFrames(AudioFile);
    // Start values for an output that is all silence: first then stays at the file's length, and
    // the ASSERT below catches it before it is used as an index.
    size_t first = all.size(), last = 0;
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].L != 0) first = std::min(first, i), last = i;
    ASSERT_LT(first, all.size());
    // Length: a tenth of a second of output, within one source sample of interpolation.
    const double length = static_cast<double>(last + 1 - first);
    // The tolerance is one source sample in output frames, plus one: 2 at 44100 Hz and 5 at 11025
    // Hz, where 1102 samples make 4408 frames.
    EXPECT_NEAR(length, 4410.0, 44100.0 / rate + 1);
    // Pitch: the sign changes every HalfPeriod source samples.
    size_t changes = 0;
    bool positive = all[first].L > 0;
    for (size_t i = first + 1; i <= last; ++i) {
        // Interpolation can put a frame of exactly 0 on a crossing. It has no sign, so it is
        // passed over and the crossing is counted at the next frame.
        if (all[i].L == 0 || (all[i].L > 0) == positive) continue;
        positive = !positive;
        ++changes;
    }
    // One period has two changes of sign, hence the halving; length / 44100 is the duration in
    // seconds.
    const double pitch = static_cast<double>(changes) / 2.0 / (length / 44100.0);
    const double expected = rate / (2.0 * HalfPeriod);
    // Counting whole changes costs a little accuracy: 1102 samples in halves of 5 have 220
    // changes, about 1100 Hz against the expected 1102.5, well within 2 percent.
    EXPECT_NEAR(pitch, expected, expected * 0.02);
}

INSTANTIATE_TEST_SUITE_P(Rates, SndFileRateTest, testing::Values(44100u, 22050u, 11025u),
                         [](const testing::TestParamInfo<uint32_t>& info) {
                             return std::to_string(info.param) + "Hz";
                         });

} // namespace

// ---- Music files -------------------------------------------------------------------------------

namespace {

/// The first page of an Ogg stream holding one identification packet: Codec ("\x01vorbis" or
/// "OpusHead"), then a version 0, Channels and Rate as a Vorbis header has them.
std::string OggFirstPage(const std::string& Codec, uint8_t Channels, uint32_t Rate) {
    // For Vorbis the packet comes to 7 + 4 + 1 + 4 + 14 = 30 bytes, the length of a real
    // identification header.
    std::string packet = Codec;
    audio_support::Put32(packet, 0);
    packet += static_cast<char>(Channels);
    audio_support::Put32(packet, Rate);
    packet += std::string(14, '\0'); // bit rates, block sizes, framing
    std::string page = "OggS";
    page += '\0';   // version
    page += '\x02'; // beginning of stream
    // Position, serial number, page number and checksum, all left zero. The check accepts such a
    // page, so it does not depend on a correct checksum.
    page += std::string(20, '\0');
    page += '\x01'; // one segment
    // The segment table stores this length in one byte, and 255 would mean that the packet goes on
    // in a further segment. The packet has to stay shorter than that.
    page += static_cast<char>(packet.size());
    return page + packet;
}

/// A Standard MIDI File header with an empty track.
std::string MidiFile(uint16_t Format, uint16_t Tracks, uint16_t Division) {
    // MIDI files store numbers with the high byte first, the opposite of WAV.
    auto big16 = [](uint16_t v) {
        return std::string{static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
    };
    // The length is given explicitly, because the literal begins with a zero byte and would
    // otherwise make an empty string.
    std::string out = "MThd" + std::string("\0\0\0\x06", 4) + big16(Format) + big16(Tracks) + big16(Division);
    // The track's 4 bytes are a delta time of 0 and the end-of-track event FF 2F 00.
    return out + "MTrk" + std::string("\0\0\0\x04\0\xFF\x2F\0", 8);
}

/// What the game once died of in place of its music (SIGFPE in SDL's audio stream): 67 bytes,
/// the extensible format tag, no channels, and a "data" chunk header cut off in its size.
std::string ZeroChannelExtensibleWav() {
    Wav w;
    w.Tag = 0xFFFE, w.Channels = 0, w.FmtExtra = audio_support::Extensible(1, 16);
    w.Samples = Constant16(0, 4);
    // 12 bytes of RIFF header, 8 of chunk header and 40 of extensible format make 60. The cut at
    // 67 leaves "data" and three of the four bytes of its size.
    const std::string file = WavFile(w).substr(0, 67);
    // substr quietly returns less when the string is shorter, so this makes sure the file really
    // reaches the cut.
    EXPECT_EQ(file.size(), 67u);
    return file;
}

struct MusicCase {
    const char* Name;
    std::string Bytes;
    // The format CheckMusic must report, which comes from the bytes alone since the check is given
    // no file name.
    std::optional<os::MusicFormat> Format; ///< none: refused
};
void PrintTo(const MusicCase& c, std::ostream* out) { *out << c.Name; }

std::vector<MusicCase> MusicCases() {
    const std::string wav = ConstantWav(1000, 64);
    // The header announces MPEG-1 layer III at 128 kbit/s and 44100 Hz, so a frame is 144 * 128000
    // / 44100 = 417 bytes: the 4 of the header and 413 more. Joining two puts the second header
    // exactly where the first one's length says.
    const std::string mp3Frame = std::string("\xFF\xFB\x90\xC0", 4) + std::string(413, '\0');
    using F = os::MusicFormat;
    // Music is held to narrower rules than its formats allow: one or two channels, and a rate
    // within limits (99 Hz is too low). Opus, FLAC and module files are refused although they are
    // music. An ID3 size uses seven bits of each byte, so a byte of 0x80 makes the tag invalid,
    // while a size of 16 is skipped to reach the frame behind it.
    return {
        {"wav", wav, F::Wav},
        {"wav_eight_bit_stereo",
         WavFile(With([](Wav& w) { w.Bits = 8, w.Channels = 2, w.Samples = "\x80\x90"; })), F::Wav},
        {"wav_extensible_pcm",
         WavFile(With([](Wav& w) { w.Tag = 0xFFFE, w.FmtExtra = audio_support::Extensible(1, 16); })),
         F::Wav},
        {"wav_zero_channels_extensible_67_bytes", ZeroChannelExtensibleWav(), std::nullopt},
        {"wav_zero_channels", WavFile(With([](Wav& w) { w.Channels = 0; })), std::nullopt},
        {"wav_three_channels", WavFile(With([](Wav& w) { w.Channels = 3; })), std::nullopt},
        {"wav_truncated_in_its_data", wav.substr(0, wav.size() - 2), std::nullopt},
        {"wav_truncated_in_its_header", wav.substr(0, 30), std::nullopt},
        {"wav_no_samples", WavFile(With([](Wav& w) { w.Samples.clear(); })), std::nullopt},
        {"wav_rate_zero", WavFile(With([](Wav& w) { w.Rate = 0; })), std::nullopt},
        {"wav_rate_absurd", WavFile(With([](Wav& w) { w.Rate = 4000000000u; })), std::nullopt},
        {"wav_rate_too_low", WavFile(With([](Wav& w) { w.Rate = 99; })), std::nullopt},
        {"wav_float", WavFile(With([](Wav& w) { w.Tag = 3, w.Bits = 32; })), std::nullopt},
        {"wav_not_wave", WavFile(With([](Wav& w) { w.Wave = "WAVX"; })), std::nullopt},
        {"ogg_vorbis", OggFirstPage("\x01vorbis", 2, 44100), F::OggVorbis},
        {"ogg_vorbis_zero_channels", OggFirstPage("\x01vorbis", 0, 44100), std::nullopt},
        {"ogg_vorbis_six_channels", OggFirstPage("\x01vorbis", 6, 44100), std::nullopt},
        {"ogg_vorbis_rate_absurd", OggFirstPage("\x01vorbis", 1, 0xFFFFFFFFu), std::nullopt},
        {"ogg_vorbis_cut_short", OggFirstPage("\x01vorbis", 2, 44100).substr(0, 40), std::nullopt},
        {"ogg_opus", OggFirstPage("OpusHead", 2, 48000), std::nullopt},
        {"mp3_frames", mp3Frame + mp3Frame, F::Mp3},
        {"mp3_id3_tag", std::string("ID3\x04\0\0\0\0\0\x10", 10) + std::string(16, '\0') + mp3Frame, F::Mp3},
        {"mp3_id3_tag_size_not_syncsafe", std::string("ID3\x04\0\0\x80\0\0\x10", 10) + mp3Frame,
         std::nullopt},
        {"mpeg_layer_two", std::string("\xFF\xFD\x90\xC0", 4) + std::string(413, '\0'), std::nullopt},
        {"mpeg_bad_rate", std::string("\xFF\xFB\x9C\xC0", 4) + std::string(413, '\0'), std::nullopt},
        {"midi", MidiFile(0, 1, 96), F::Midi},
        {"midi_no_tracks", MidiFile(1, 0, 96), std::nullopt},
        {"midi_format_three", MidiFile(3, 1, 96), std::nullopt},
        {"flac", "fLaC" + std::string(60, '\0'), std::nullopt},
        {"module", std::string(1080, '\0') + "M.K." + std::string(64, '\0'), std::nullopt},
        {"text", "not music at all, only words", std::nullopt},
        {"empty", "", std::nullopt},
    };
}

class MusicCheckTest : public testing::TestWithParam<MusicCase> {};

TEST_P(MusicCheckTest, TellsTheFormatOrRefusesBeforeAnyDecoder) {
    const MusicCase& c = GetParam();
    // An exact-size heap copy, so that a read past the end is caught by the sanitizer build.
    std::vector<uint8_t> bytes(c.Bytes.begin(), c.Bytes.end());
    TMemoryStream stream(bytes.empty() ? nullptr : bytes.data(), static_cast<int32_t>(bytes.size()));
    os::MusicFormat format{};
    // ASSERT, because the format is meaningful only if the file was accepted, and reading an empty
    // optional below would be undefined.
    ASSERT_EQ(CheckMusic(stream, format), c.Format.has_value());
    if (!c.Format) return;
    EXPECT_EQ(format, *c.Format);
    EXPECT_EQ(stream.Position(), 0); // the decoder reads from the start
}

INSTANTIATE_TEST_SUITE_P(Cases, MusicCheckTest, testing::ValuesIn(MusicCases()),
                         [](const testing::TestParamInfo<MusicCase>& info) {
                             return std::string(info.param.Name);
                         });

/// Music on SDL's real output (the disk driver, read back from its file) with SDL2_mixer's
/// decoders behind it, no window: what the engine refuses never reaches a decoder.
class SndMusicFileTest : public testing::Test {
protected:
    void SetUp() override {
        // SDL reads its driver settings from the environment when audio starts, so they are set
        // before the platform is created and the engine initialised.
        AudioFile = audio_support::UseDiskAudio();
        os::SetPlatform(os::CreateSdlPlatform());
        OrvexStartup("XLOG.txt");
        S = Reg.Snd;
        ASSERT_TRUE(S->Init());
        // The music files of these tests are written to and played from this folder.
        std::filesystem::create_directory("Data");
    }
    void TearDown() override {
        // The engine is shut down while the platform it ran on is still installed; only then does
        // the headless one take its place for the tests that follow.
        OrvexShutdown();
        testing_support::UseHeadlessPlatform();
    }
    std::vector<std::string> LogLines() const {
        std::vector<std::string> lines;
        for (const std::string& line : ReadLogLines("XLOG.txt"))
            lines.push_back(Unstamped(line));
        return lines;
    }
    bool Logged(const std::string& Line) const {
        const auto lines = LogLines();
        return std::find(lines.begin(), lines.end(), Line) != lines.end();
    }
    /// Plays Name once and waits until Frames frames of Value (stereo) have reached the file.
    void ExpectPlays(const char* Name, int16_t Value, size_t Frames) {
        // ASSERT leaves only this helper and not the test that called it. It keeps the wait below
        // from running for music that did not start.
        ASSERT_EQ(S->MusicPlay(Name, false), 0) << Name;
        EXPECT_NE(S->MusicDevice, 0);
        // The device writes at its own pace, so the whole file is read again on each try and
        // counted anew. Only frames with Value in both channels count, which leaves out the
        // silence around the music.
        EXPECT_TRUE(audio_support::WaitFor([&] {
            size_t n = 0;
            for (const Frame& f : audio_support::ReadFrames(AudioFile))
                n += f.L == Value && f.R == Value;
            return n >= Frames;
        })) << Name;
        // Stopping leaves the device free for the next piece and must itself succeed.
        EXPECT_EQ(S->MusicStop(), 0);
    }

    testing_support::TempDir Dir;
    std::string AudioFile;
    TSnd* S = nullptr;
};

TEST_F(SndMusicFileTest, DamagedFilesAreRefusedWithALogLineAndMusicGoesOn) {
    struct Damaged {
        const char* Name;
        std::string Bytes;
    };
    const std::string wav = ConstantWav(1000, 64);
    // The files fail at different depths. Most have a header the check refuses, whereas noise.ogg
    // begins with the same page that passes as Vorbis in MusicCases and has only noise behind it.
    // All of them must end in the same result and the same log line.
    const Damaged files[] = {
        {"Data/vexmire.wav", ZeroChannelExtensibleWav()},
        {"Data/zero_channels.wav", WavFile(With([](Wav& w) { w.Channels = 0; }))},
        {"Data/truncated.wav", wav.substr(0, 30)},
        {"Data/absurd_rate.wav", WavFile(With([](Wav& w) { w.Rate = 4000000000u; }))},
        {"Data/signature.ogg", "OggX" + std::string(4000, '\x5A')},
        {"Data/noise.ogg", OggFirstPage("\x01vorbis", 2, 44100) + std::string(4000, '\x5A')},
        {"Data/words.mid", "not music at all, only words"},
    };
    for (const Damaged& f : files) {
        testing_support::WriteFile(f.Name, f.Bytes);
        EXPECT_EQ(S->MusicPlay(f.Name, true), os::MusicCantOpen) << f.Name;
        // No music device may stay open after a refusal.
        EXPECT_EQ(S->MusicDevice, 0) << f.Name;
        EXPECT_TRUE(Logged(std::string("Sound   : Invalid music format \"") + f.Name + "\"")) << f.Name;
    }
    // A folder or a named pipe in a music file's place is refused at once, never waited on.
    std::filesystem::create_directory("Data/folder.ogg");
    // Opening a named pipe for reading normally blocks until someone opens it for writing. Nobody
    // does here, so a plain open would hang the test.
    ASSERT_EQ(mkfifo("Data/pipe.wav", 0600), 0);
    // These are reported as files that cannot be loaded, not as an invalid format, since nothing
    // could be read from them.
    for (const char* name : {"Data/folder.ogg", "Data/pipe.wav", "Data/missing.wav"}) {
        EXPECT_EQ(S->MusicPlay(name, false), os::MusicCantOpen) << name;
        EXPECT_TRUE(Logged(std::string("Sound   : Can't load music \"") + name + "\"")) << name;
    }
    // The output still plays what is sound.
    testing_support::WriteFile("Data/music.wav", audio_support::WavFile([] {
                                   Wav w;
                                   w.Channels = 2, w.Rate = 44100, w.Samples = Constant16(5000, 4410, 2);
                                   return w;
                               }()));
    // The file holds 4410 frames of 5000; asking for 4400 leaves a little room at its ends.
    ExpectPlays("Data/music.wav", 5000, 4400);
}

// The decoder is the one of the format found in the file, whatever its name says.
TEST_F(SndMusicFileTest, AFileIsDecodedAsWhatItHoldsNotAsItsNameSays) {
    Wav w;
    w.Channels = 2, w.Rate = 44100, w.Samples = Constant16(-6000, 4410, 2);
    // WAV data under a MIDI name: a decoder chosen by the extension would fail on it, so hearing
    // -6000 proves that the content decided.
    testing_support::WriteFile("Data/piece.mid", WavFile(w));
    ExpectPlays("Data/piece.mid", -6000, 4400);
}

} // namespace
