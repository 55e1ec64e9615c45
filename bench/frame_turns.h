// Frame rates of a program and of its reference, each in a process of its own: a child draws frames
// of a few kinds in turns and prints the milliseconds a frame of each kind took; the parent runs
// both children in turns and keeps the medians. Shared by the engine's children and the Irrlicht
// references, so it is C++17 as they are.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace frame_turns {

/// Draws frames of Kinds kinds (Frame(kind)) in six rounds of turns, each kind a sixth of its share
/// of Seconds a round after one frame to settle, and prints "Names[k] MS" for each kind: the
/// milliseconds a frame of that kind took on average.
template <typename F> void TimeKinds(const std::vector<const char*>& Names, double Seconds, F Frame) {
    using Clock = std::chrono::steady_clock;
    const size_t kinds = Names.size();
    std::vector<double> total(kinds), frames(kinds);
    for (int round = 0; round < 6; ++round)
        for (size_t kind = 0; kind < kinds; ++kind) {
            Frame(int(kind));
            const auto start = Clock::now();
            int n = 0;
            while (std::chrono::duration<double>(Clock::now() - start).count() <
                   Seconds / double(6 * kinds)) {
                Frame(int(kind));
                ++n;
            }
            total[kind] += std::chrono::duration<double>(Clock::now() - start).count();
            frames[kind] += n;
        }
    for (size_t kind = 0; kind < kinds; ++kind)
        std::printf("%s%s %.4f", kind ? " " : "", Names[kind], 1000 * total[kind] / frames[kind]);
    std::printf("\n");
    std::fflush(stdout);
}

/// What Command prints after each of Names, in order; empty when it fails or leaves one out.
inline std::vector<double> Run(const std::string& Command, const std::vector<std::string>& Names) {
    std::vector<double> figures;
    std::FILE* out = popen(Command.c_str(), "r");
    if (!out) return figures;
    char text[512] = {};
    const size_t got = std::fread(text, 1, sizeof(text) - 1, out);
    text[got] = 0;
    if (pclose(out) != 0) return figures;
    for (const std::string& name : Names) {
        const char* at = std::strstr(text, (name + " ").c_str());
        if (!at) return {};
        figures.push_back(std::atof(at + name.size() + 1));
    }
    return figures;
}

inline double Median(std::vector<double> Values) {
    std::sort(Values.begin(), Values.end());
    return Values.empty() ? 0 : Values[Values.size() / 2];
}

} // namespace frame_turns
