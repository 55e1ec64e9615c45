// The engine started once per fuzzing process, and inputs written as files.
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "orvex/orvex.h"
#include "test_support.h"

namespace fuzz_support {

namespace {
int StartCount = 0;
os::HeadlessPlatform* Platform = nullptr;
} // namespace

int Starts() { return StartCount; }
os::HeadlessPlatform* Headless() { return Platform; }

void EnterTempFolder() {
    static bool entered = false;
    if (entered) return;
    entered = true;
    std::string folder = (std::filesystem::temp_directory_path() / "orvex-fuzz-XXXXXX").string();
    if (!mkdtemp(folder.data()) || chdir(folder.c_str()) != 0) std::abort();
}

void StartEngine() {
    // The loaders' tables only grow (a slot per load, failed ones too), so the engine is started
    // afresh every so many inputs to keep a long campaign's memory flat.
    static int inputs = 0;
    if (inputs == 0) {
        EnterTempFolder();
    } else if (inputs % 1000 == 0) {
        OrvexShutdown();
    }
    if (inputs++ % 1000 == 0) {
        Platform = testing_support::UseHeadlessPlatform();
        OrvexStartup("XLOG.txt");
        // No window here: the loaders run as they would once the window and context are up.
        testing_support::StandInForTheWindow();
        ++StartCount;
        Log->SetFlush(false);
    }
}

void WriteInput(const std::string& Name, const uint8_t* Data, size_t Size) {
    // A fresh file each time: truncating one that holds data can make the file system flush it.
    std::remove(Name.c_str());
    std::FILE* file = std::fopen(Name.c_str(), "wb");
    if (!file) std::abort();
    if (Size && std::fwrite(Data, 1, Size, file) != Size) std::abort();
    std::fclose(file);
}

} // namespace fuzz_support
