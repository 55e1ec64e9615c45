// Where ITex.LoadFromFile spends its time on a 512 by 512 JPEG with mipmaps: decoding, the level-0
// upload, building the mipmaps, and the flushed log line, each beside the whole load. Needs an X
// display (Xvfb with Mesa's llvmpipe will do); without one the benchmark says so and skips.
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
#include "graphics/ogl.h"
#include "orvex/orvex.h"
#include "os/os.h"

namespace {

const char* const JpegName = "noise512.jpg";
constexpr int Side = 512;

bool WriteJpeg() {
    tjhandle tj = tjInitCompress();
    if (!tj) return false;
    std::mt19937 random(512);
    std::vector<uint8_t> bgr(size_t(Side) * Side * 3);
    for (uint8_t& b : bgr)
        b = uint8_t(random());
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    const bool ok =
        tjCompress2(tj, bgr.data(), Side, 0, Side, TJPF_BGR, &jpeg, &size, TJSAMP_420, 90, 0) == 0;
    if (ok) {
        std::FILE* out = std::fopen(JpegName, "wb");
        if (out) {
            std::fwrite(jpeg, 1, size, out);
            std::fclose(out);
        }
    }
    tjFree(jpeg);
    tjDestroy(tj);
    return ok;
}

bool HaveContext = false;

void LoadFromFile(benchmark::State& State) {
    if (!HaveContext) {
        State.SkipWithError("no GL context: set DISPLAY to an X server (e.g. Xvfb :96) to measure uploads");
        return;
    }
    using bench_pairs::Clock;
    using bench_pairs::Seconds;
    // The phases are timed without the log's flush to disk after every line (the engine's default,
    // which the game keeps); one load with it on shows what the "Loaded #" line adds.
    Log->SetFlush(false);
    double decode = 0, upload = 0, mipmapped = 0, load = 0, flushedLoad = 0;
    bool mipmapsFirst = false;
    for (auto _ : State) {
        // The phases one by one: decoding, a plain level-0 upload, the same upload with mipmaps.
        int32_t width = 0, height = 0, bpp = 0;
        void* data = nullptr;
        auto start = Clock::now();
        Tex->DecodeFile(JpegName, width, height, bpp, data);
        decode += Seconds(start, Clock::now());
        // Alternated, so that neither upload always meets memory the other has just freed.
        mipmapsFirst = !mipmapsFirst;
        for (bool mipmaps : {mipmapsFirst, !mipmapsFirst}) {
            start = Clock::now();
            const uint32_t id =
                Tex->Create("phase", GL_RGBA8, GL_BGRA, width, height, data, false, mipmaps, 0);
            glFinish();
            (mipmaps ? mipmapped : upload) += Seconds(start, Clock::now());
            Tex->Unload(id);
        }
        Tex->FreeData(data);

        start = Clock::now();
        const uint32_t id = Tex->LoadFromFile(JpegName, false, true, 0);
        glFinish();
        const double seconds = Seconds(start, Clock::now());
        load += seconds;
        State.SetIterationTime(seconds);
        Tex->Unload(id);

        Log->SetFlush(true);
        start = Clock::now();
        const uint32_t flushed = Tex->LoadFromFile(JpegName, false, true, 0);
        glFinish();
        flushedLoad += Seconds(start, Clock::now());
        Log->SetFlush(false);
        Tex->Unload(flushed);
    }
    Log->SetFlush(true);
    const double n = double(State.iterations());
    State.counters["decode_ms"] = decode * 1000 / n;
    State.counters["upload_ms"] = upload * 1000 / n;
    State.counters["mipmap_ms"] = (mipmapped - upload) * 1000 / n;
    State.counters["decode_share"] = decode / load;
    State.counters["upload_share"] = upload / load;
    State.counters["mipmap_share"] = (mipmapped - upload) / load;
    State.counters["flushed_load_ms"] = flushedLoad * 1000 / n;
}

BENCHMARK(LoadFromFile)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const std::string folder = (std::filesystem::temp_directory_path() / "orvex-upload-bench").string();
    std::filesystem::create_directories(folder);
    if (chdir(folder.c_str()) != 0) return 1;
    if (!WriteJpeg()) {
        std::fprintf(stderr, "TurboJPEG could not make the test file\n");
        return 1;
    }

    const bool display = std::getenv("DISPLAY") != nullptr;
    if (!display) {
        std::printf("DISPLAY is not set: the upload benchmark needs an X server and will skip\n");
        os::SetPlatform(std::make_unique<os::HeadlessPlatform>());
    }
    OrvexStartup("XLOG.txt");
    HaveContext = display && Wnd->Create("upload benchmark", false) && Wnd->SetMode(false, 320, 240, 32, 60);
    if (HaveContext) std::printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    OrvexShutdown();
    std::filesystem::remove_all(folder);
    return 0;
}
