// What hostile and large valid picture files cost to decode, against a normal file of the same
// format, coding and size decoded in the same run (a baseline photograph for JPEG, the same
// picture in one arithmetic-coded scan for arithmetic-coded JPEG): processor time per decoded
// megapixel (goal: a hostile file is refused or within 10 times the normal file's), and the peak resident memory a decode
// adds, as a multiple of its output (goal: at most the output and one full-size copy). Each
// decode runs in a forked child, which measures itself; the median of three runs is kept.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "child_cost.h"
#include "os/os.h"
#include "picture_bombs.h"
#include "picture_files.h"

namespace {

using picture_files::Bytes;
using testing_support::ChildCost;

struct Measured {
    bool Decoded = false;
    double Megapixels = 0;
    double Cpu = 0;         ///< seconds
    double Peak = 0;        ///< bytes the peak resident size grew by
    double OutputBytes = 0; ///< the decoded picture's bytes
};

// The child reports its picture's size through the result: width in the low half, height above.
Measured Decode(const Bytes& File) {
    std::vector<Measured> runs;
    for (int i = 0; i < 3; ++i) {
        const ChildCost cost = testing_support::CostInChild([&] {
            int32_t w = 0, h = 0;
            uint8_t* bgra = nullptr;
            if (!os::DecodePicture(File.data(), File.size(), w, h, bgra)) return 0;
            benchmark::DoNotOptimize(bgra);
            std::free(bgra);
            return int(uint32_t(w) | uint32_t(h) << 15);
        });
        Measured m;
        if (!cost.Finished) return m;
        const double w = cost.Result & 0x7FFF, h = cost.Result >> 15;
        m.Decoded = cost.Result != 0;
        m.Megapixels = w * h / 1e6;
        m.Cpu = cost.CpuSeconds;
        m.Peak = double(cost.PeakGrowth);
        m.OutputBytes = w * h * 4;
        runs.push_back(m);
    }
    std::sort(runs.begin(), runs.end(), [](const Measured& a, const Measured& b) { return a.Cpu < b.Cpu; });
    return runs[1];
}

struct Row {
    std::string Name;
    Bytes Subject;
    Bytes Reference;
};

void Measure(benchmark::State& State, const Row* R) {
    Measured subject, reference;
    for (auto _ : State) {
        subject = Decode(R->Subject);
        reference = Decode(R->Reference);
        State.SetIterationTime(subject.Cpu);
    }
    State.counters["file_kb"] = double(R->Subject.size()) / 1024;
    State.counters["decoded"] = subject.Decoded ? 1 : 0;
    State.counters["cpu_ms"] = subject.Cpu * 1000;
    State.counters["ref_cpu_ms"] = reference.Cpu * 1000;
    State.counters["peak_mb"] = subject.Peak / (1 << 20);
    if (subject.Decoded && reference.Decoded) {
        State.counters["cpu_per_mp_ratio"] =
            (subject.Cpu / subject.Megapixels) / (reference.Cpu / reference.Megapixels);
        State.counters["peak_per_output"] = subject.Peak / subject.OutputBytes;
        State.counters["ref_peak_per_output"] = reference.Peak / reference.OutputBytes;
    }
    State.SetLabel(subject.Decoded ? "decoded" : "refused");
}

// Noise on a gradient, as a photograph codes.
uint8_t Photo(uint32_t x, uint32_t y, int c) {
    const uint32_t noise = (x * 2654435761u ^ y * 2246822519u ^ uint32_t(c) * 3266489917u) >> 28;
    return uint8_t((x * uint32_t(c + 1) + y * uint32_t(3 - c)) / 8 + noise);
}

std::vector<Row> Rows() {
    using namespace picture_bombs;
    constexpr uint32_t S = 4096;
    const Bytes jpeg = JpegEncode(S, S, {.Quality = 85}, Photo);
    const Bytes jpeg8k = JpegEncode(8192, 8192, {.Quality = 85}, Photo);
    const Bytes bmp = BmpPlain(S, S);
    Bytes rgb(size_t(S) * S * 3);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = Photo(uint32_t(i / 3 % S), uint32_t(i / 3 / S), int(i % 3));
    const Bytes png = PngRgb(S, S, rgb);
    const auto stripes = [](int x, int y) { return uint8_t((x / 7 + y / 5 + (x * y) % 3) & 3); };
    const Bytes gif = GifEncode(S, S, 0, 0, S, S, stripes);
    const auto busy = [](int scans) {
        return JpegSettings{.Subsampled = false, .Quality = 100, .Arithmetic = true, .Scans = scans};
    };
    const auto black = [](uint32_t, uint32_t, int) { return uint8_t(0); };
    // Arithmetic decoding costs several times Huffman decoding for the same coefficients, so an
    // arithmetic file is held against the same picture in one arithmetic-coded scan.
    const Bytes arithmeticBusy =
        JpegEncode(S, S, {.Subsampled = false, .Quality = 100, .Arithmetic = true}, BusyBlocks);
    const Bytes arithmeticPhoto =
        JpegEncode(S, S, {.Subsampled = false, .Quality = 85, .Arithmetic = true}, Photo);
    return {
        {"jpeg progressive (cjpeg -progressive), smooth", JpegEncode(S, S, {.Scans = -1}, Smooth), jpeg},
        {"jpeg progressive, photo", JpegEncode(S, S, {.Quality = 85, .Scans = -1}, Photo), jpeg},
        {"jpeg 4:4:4 progressive arithmetic, photo",
         JpegEncode(S, S, {.Subsampled = false, .Quality = 85, .Arithmetic = true, .Scans = -1}, Photo),
         arithmeticPhoto},
        {"jpeg sequential arithmetic 4:4:4, photo", arithmeticPhoto, jpeg},
        {"jpeg arithmetic at the scan limit, every coefficient busy",
         JpegEncode(S, S, busy(os::PictureMaxScans), BusyBlocks), arithmeticBusy},
        {"jpeg arithmetic 12 scans, every coefficient busy", JpegEncode(S, S, busy(12), BusyBlocks),
         arithmeticBusy},
        {"jpeg progressive arithmetic (libjpeg's scans), every coefficient busy",
         JpegEncode(S, S, {.Subsampled = false, .Quality = 100, .Arithmetic = true, .Scans = -1}, BusyBlocks),
         arithmeticBusy},
        {"jpeg sequential arithmetic, every coefficient busy", arithmeticBusy, jpeg},
        {"jpeg sequential, every coefficient busy",
         JpegEncode(S, S, {.Subsampled = false, .Quality = 100}, BusyBlocks), jpeg},
        {"jpeg arithmetic, black", JpegEncode(S, S, {.Subsampled = false, .Arithmetic = true}, black), jpeg},
        {"jpeg 8192 arithmetic, 500 scans, 1 MiB of comments",
         JpegWithComments(JpegEncode(8192, 8192, busy(500), black), size_t(1) << 20), jpeg8k},
        {"jpeg 8192 arithmetic, 64 scans, 1 MiB of comments",
         JpegWithComments(JpegEncode(8192, 8192, busy(os::PictureMaxScans), black), size_t(1) << 20), jpeg8k},
        {"jpeg cut short behind 1 MiB of comments",
         JpegWithComments(JpegCut(JpegEncode(S, S, {}, Smooth), 4000), size_t(1) << 20), jpeg},
        {"bmp run-length in bands", BmpRle8(S, S, 64), bmp},
        {"bmp run-length, end code only", BmpRle8Empty(S), bmp},
        {"png one-bit stripes", PngStripes(S, 32), png},
        {"png one-bit black", PngOneBit(S), png},
        {"png one-bit black, 1 MiB of private chunks", PngWithChunks(PngOneBit(S), "prIv", 1 << 20), png},
        {"gif one colour", GifEncode(S, S, 0, 0, S, S, [](int, int) { return 1; }), gif},
        {"gif far frame on an unset screen", GifFarFrame(S), gif},
        {"gif with 1 MiB of comments", GifEncode(S, S, 0, 0, S, S, stripes, size_t(1) << 20), gif},
    };
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    static const std::vector<Row> rows = Rows();
    for (const Row& row : rows)
        benchmark::RegisterBenchmark(row.Name.c_str(), Measure, &row)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
