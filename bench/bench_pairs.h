// Timing a subject against its reference in the same run: each benchmark iteration times one call
// of each, back to back, so load from other processes hits both alike. The Time column is the
// subject's; the counters give the reference's time and the median of the per-iteration ratios.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace bench_pairs {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point From, Clock::time_point To) {
    return std::chrono::duration<double>(To - From).count();
}

/// Runs Subject and Reference once per iteration (alternating which goes first) and reports
/// "ref_ms" and "ratio" (subject / reference). Register with UseManualTime().
template <typename S, typename R> void Pair(benchmark::State& State, S Subject, R Reference) {
    std::vector<double> ratios;
    double referenceTotal = 0;
    bool subjectFirst = true;
    for (auto _ : State) {
        double subject = 0, reference = 0;
        for (int turn = 0; turn < 2; ++turn) {
            const bool runSubject = (turn == 0) == subjectFirst;
            const auto start = Clock::now();
            if (runSubject)
                Subject();
            else
                Reference();
            (runSubject ? subject : reference) = Seconds(start, Clock::now());
        }
        subjectFirst = !subjectFirst;
        State.SetIterationTime(subject);
        referenceTotal += reference;
        ratios.push_back(subject / reference);
    }
    if (ratios.empty()) return;
    std::nth_element(ratios.begin(), ratios.begin() + ptrdiff_t(ratios.size() / 2), ratios.end());
    State.counters["ref_ms"] = referenceTotal * 1000 / double(State.iterations());
    State.counters["ratio"] = ratios[ratios.size() / 2];
}

} // namespace bench_pairs
