// The scripted virtual gamepad behind ORVEX_TEST_GAMEPAD: reads timed steps from a file that may
// still be growing and plays them on a virtual pad of the platform. Depends on the platform's
// virtual pads and plain file reads.
#include "os/os.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <utility>

namespace os {

namespace {

// clang-format off
constexpr const char* ButtonNames[PadButtons] = {
    "a", "b", "x", "y", "back", "guide", "start", "leftstick", "rightstick", "leftshoulder", "rightshoulder",
    "up", "down", "left", "right"};
// clang-format on
constexpr const char* AxisNames[PadAxes] = {"leftx",  "lefty",       "rightx",
                                            "righty", "lefttrigger", "righttrigger"};

template <size_t N> int32_t IndexOf(const char* const (&Names)[N], const std::string& Name) {
    for (size_t i = 0; i < N; ++i)
        if (Name == Names[i]) return static_cast<int32_t>(i);
    return -1;
}

/// Milliseconds from Then to Now on the 32-bit clock, which wraps: the difference is taken unsigned,
/// as the engine's main loop takes it, so it stays right when the clock passes 2^31 ms.
int32_t Since(int32_t Now, int32_t Then) {
    return static_cast<int32_t>(static_cast<uint32_t>(Now) - static_cast<uint32_t>(Then));
}

void Complain(const std::string& File, int32_t Line, const std::string& Text) {
    std::fprintf(stderr, "Orvex: ORVEX_TEST_GAMEPAD %s line %d: %s\n", File.c_str(), static_cast<int>(Line),
                 Text.c_str());
}

} // namespace

bool PadScript::Start(Platform& P, const std::string& File) {
    if (!std::ifstream(File).good()) {
        std::fprintf(stderr, "Orvex: ORVEX_TEST_GAMEPAD: cannot read %s\n", File.c_str());
        return false;
    }
    Pad_ = P.VirtualPadAttach();
    if (Pad_ < 0) {
        std::fprintf(stderr, "Orvex: ORVEX_TEST_GAMEPAD: no virtual gamepad could be attached\n");
        return false;
    }
    File_ = File;
    LastStepMs_ = P.TimeMs();
    return true;
}

bool PadScript::Apply(Platform& P, const std::string& Step) {
    std::istringstream words(Step);
    std::string verb, name, extra;
    words >> verb;
    if (verb == "attach" || verb == "detach") {
        if (words >> extra) return false;
        if (verb == "detach") {
            const bool done = Pad_ >= 0 && P.VirtualPadDetach(Pad_);
            Pad_ = -1;
            return done;
        }
        if (Pad_ >= 0) return false;
        Pad_ = P.VirtualPadAttach();
        return Pad_ >= 0;
    }
    double value = 0;
    if (!(words >> name >> value) || (words >> extra)) return false;
    if (verb == "button") {
        const int32_t button = IndexOf(ButtonNames, name);
        if (button < 0 || (value != 0 && value != 1)) return false;
        return P.VirtualPadButton(Pad_, button, value == 1);
    }
    if (verb == "axis") {
        const int32_t axis = IndexOf(AxisNames, name);
        if (axis < 0 || !(value >= -1 && value <= 1)) return false;
        return P.VirtualPadAxis(Pad_, axis,
                                static_cast<int16_t>(std::lround(value < 0 ? value * 32768 : value * 32767)));
    }
    return false;
}

void PadScript::Run(Platform& P, int32_t NowMs) {
    if (File_.empty()) return;
    if (!Looked_ || Since(NowMs, LastLookMs_) >= 20) {
        Looked_ = true;
        LastLookMs_ = NowMs;
        std::ifstream in(File_, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(Offset_));
        std::string line;
        // Only whole lines: the writer may be in the middle of one.
        while (std::getline(in, line) && !in.eof()) {
            Offset_ += line.size() + 1;
            ++Line_;
            if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
            std::istringstream words(line);
            long delay = 0;
            if (!(words >> delay)) {
                if (line.find_first_not_of(" \t\r") != std::string::npos) Complain(File_, Line_, "no delay");
                continue;
            }
            std::string step;
            std::getline(words, step);
            if (delay < 0 || delay > 600000) {
                Complain(File_, Line_, "delay out of range");
                continue;
            }
            Steps_.push_back({static_cast<int32_t>(delay), step, Line_});
        }
    }
    // One step a call: a virtual pad is read when the platform pumps its events, so a release and
    // the next press set between two readings would never be seen.
    if (!Steps_.empty() && Since(NowMs, LastStepMs_) >= Steps_.front().Delay) {
        const Step step = std::move(Steps_.front());
        Steps_.pop_front();
        // The next delay counts from when this step is played, which a slow loop or a step added
        // to the file late may put after its due time.
        LastStepMs_ = NowMs;
        if (!Apply(P, step.Text)) Complain(File_, step.Line, "not a step:" + step.Text);
    }
}

} // namespace os
