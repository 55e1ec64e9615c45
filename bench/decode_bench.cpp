// Image decoding through ITex.DecodeFile against what the libraries alone cost: JPEG against
// TurboJPEG's tjDecompress2 into BGRA from the same file (goal: within 1.15), TGA against a plain
// read of the same file's bytes (goal: within 1.5). Runs on the headless platform.
#include <turbojpeg.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_pairs.h"
#include "orvex/orvex.h"
#include "os/os.h"

namespace {

struct TjFree {
    void operator()(void* h) const { tjDestroy(h); }
};

std::vector<uint8_t> Noise(size_t Bytes, uint32_t Seed) {
    std::mt19937 random(Seed);
    std::vector<uint8_t> pixels(Bytes);
    for (uint8_t& b : pixels)
        b = uint8_t(random());
    return pixels;
}

std::string JpegName(int Side) { return "noise" + std::to_string(Side) + ".jpg"; }
std::string TgaName(int Side, int Depth) {
    return "noise" + std::to_string(Side) + "_" + std::to_string(Depth) + ".tga";
}

void WriteAll(const std::string& Name, const uint8_t* Bytes, size_t Size) {
    std::FILE* out = std::fopen(Name.c_str(), "wb");
    if (!out) return;
    std::fwrite(Bytes, 1, Size, out);
    std::fclose(out);
}

/// A JPEG of noise at quality 90 with 4:2:0 chroma, as cameras and paint programs save them.
bool WriteJpeg(int Side) {
    std::unique_ptr<void, TjFree> tj(tjInitCompress());
    const std::vector<uint8_t> bgr = Noise(size_t(Side) * Side * 3, uint32_t(Side));
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    if (!tj ||
        tjCompress2(tj.get(), bgr.data(), Side, 0, Side, TJPF_BGR, &jpeg, &size, TJSAMP_420, 90, 0) != 0)
        return false;
    WriteAll(JpegName(Side), jpeg, size);
    tjFree(jpeg);
    return true;
}

/// An uncompressed true-colour TGA stored bottom row first, the usual layout.
void WriteTga(int Side, int Depth) {
    std::vector<uint8_t> file(18, 0);
    file[2] = 2;
    file[12] = uint8_t(Side), file[13] = uint8_t(Side >> 8);
    file[14] = uint8_t(Side), file[15] = uint8_t(Side >> 8);
    file[16] = uint8_t(Depth);
    const std::vector<uint8_t> pixels =
        Noise(size_t(Side) * Side * size_t(Depth / 8), uint32_t(Side + Depth));
    file.insert(file.end(), pixels.begin(), pixels.end());
    WriteAll(TgaName(Side, Depth), file.data(), file.size());
}

std::vector<uint8_t> ReadAll(const std::string& Name) {
    std::vector<uint8_t> bytes;
    std::FILE* in = std::fopen(Name.c_str(), "rb");
    if (!in) return bytes;
    std::fseek(in, 0, SEEK_END);
    bytes.resize(size_t(std::ftell(in)));
    std::fseek(in, 0, SEEK_SET);
    if (std::fread(bytes.data(), 1, bytes.size(), in) != bytes.size()) bytes.clear();
    std::fclose(in);
    return bytes;
}

/// DecodeFile and FreeData, as the texture manager's loading runs them.
void EngineDecode(benchmark::State& State, const std::string& Name) {
    int32_t width = 0, height = 0, bpp = 0;
    void* data = nullptr;
    if (!Tex->DecodeFile(Name.c_str(), width, height, bpp, data))
        State.SkipWithError(("no decode: " + Name).c_str());
    benchmark::DoNotOptimize(data);
    Tex->FreeData(data);
}

void Jpeg(benchmark::State& State) {
    const std::string name = JpegName(int(State.range(0)));
    std::unique_ptr<void, TjFree> tj(tjInitDecompress());
    // The reference is the library used as directly as it can be: its file read, a handle kept
    // across calls, and the decode into a BGRA buffer of its own.
    bench_pairs::Pair(
        State, [&] { EngineDecode(State, name); },
        [&] {
            const std::vector<uint8_t> jpeg = ReadAll(name);
            int w = 0, h = 0, subsampling = 0, colorspace = 0;
            tjDecompressHeader3(tj.get(), jpeg.data(), jpeg.size(), &w, &h, &subsampling, &colorspace);
            std::unique_ptr<uint8_t, decltype(&std::free)> bgra(
                static_cast<uint8_t*>(std::malloc(size_t(w) * h * 4)), &std::free);
            if (tjDecompress2(tj.get(), jpeg.data(), jpeg.size(), bgra.get(), w, 0, h, TJPF_BGRA, 0) != 0)
                State.SkipWithError("TurboJPEG refused the file");
            benchmark::DoNotOptimize(bgra.get());
        });
    State.SetLabel("goal: ratio within 1.15");
}

void Tga(benchmark::State& State) {
    const std::string name = TgaName(int(State.range(0)), int(State.range(1)));
    bench_pairs::Pair(
        State, [&] { EngineDecode(State, name); },
        [&] {
            TFileHandle file = FileOpen(name.c_str(), false);
            const int32_t size = FileSize(file);
            std::unique_ptr<uint8_t, decltype(&std::free)> bytes(
                static_cast<uint8_t*>(std::malloc(size_t(size))), &std::free);
            benchmark::DoNotOptimize(FileRead(file, bytes.get(), size));
            FileClose(file);
        });
    State.SetLabel("goal: ratio within 1.5");
}

BENCHMARK(Jpeg)->Arg(256)->Arg(512)->Arg(2048)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Tga)
    ->Args({512, 24})
    ->Args({512, 32})
    ->Args({2048, 24})
    ->Args({2048, 32})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const std::string folder = (std::filesystem::temp_directory_path() / "orvex-decode-bench").string();
    std::filesystem::create_directories(folder);
    if (chdir(folder.c_str()) != 0) return 1;

    // DecodeFile reports through the engine's log; no window is needed.
    os::SetPlatform(std::make_unique<os::HeadlessPlatform>());
    OrvexStartup("XLOG.txt");
    for (int side : {256, 512, 2048})
        if (!WriteJpeg(side)) {
            std::fprintf(stderr, "TurboJPEG could not make the test files\n");
            return 1;
        }
    for (int side : {512, 2048})
        for (int depth : {24, 32})
            WriteTga(side, depth);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    OrvexShutdown();
    std::filesystem::remove_all(folder);
    return 0;
}
