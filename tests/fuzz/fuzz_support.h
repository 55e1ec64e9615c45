// What the fuzz targets share: the engine started once on the headless platform in a private
// folder (no window, no audio device, no GL context: GL calls go nowhere), and the input written
// to a file for the loaders that read files by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "os/os.h"

namespace fuzz_support {

/// Starts the engine on the headless platform in a fresh temporary folder the first time it is
/// called, and again every thousand calls (the loaders' tables grow by a slot per load); the log
/// is kept off the disk's sync path. Called at the start of every input.
void StartEngine();
/// How many times StartEngine has started the engine: what a target set up on it lasts as long
/// as this stays the same.
int Starts();
/// The headless platform the engine runs on.
os::HeadlessPlatform* Headless();
/// Makes a fresh temporary folder the working folder, once per process (StartEngine does too).
void EnterTempFolder();
/// Replaces the file Name in the working folder with Size bytes at Data.
void WriteInput(const std::string& Name, const uint8_t* Data, size_t Size);

} // namespace fuzz_support
