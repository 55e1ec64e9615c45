// The reader's process: orvex-import forks a child that runs Assimp with limits on its CPU time,
// memory and what it hands back, that can open no file at all (a seccomp filter), and that asks
// the tool for every file it needs over a socket; the tool serves each through the folder rule.
// Depends on fork, setrlimit and libseccomp.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "import_folder.h"
#include "import_wire.h"

struct TReaderLimits {
    uint32_t TimeSeconds = import_limits::DefaultTimeSeconds; ///< CPU; the wall clock gets 3 times it
    uint32_t MemoryMiB = import_limits::DefaultMemoryMiB;
    uint32_t OutputMiB = import_limits::DefaultOutputMiB;
};

/// How the reader's process ended.
struct TReaderOutcome {
    enum class TEnd { Model, Refused, FileRefused, Crashed, OutOfTime, OutOfMemory, Malformed };
    TEnd End = TEnd::Crashed;
    TWireBytes Model;    ///< Model: what it sent, not yet checked
    std::string Line;    ///< Refused: its line; FileRefused: the file and why; Malformed: what was wrong
    int64_t PeakKiB = 0; ///< the most memory its process held resident, as the system counted it
};

/// The exit code of a reader whose memory ran out (see SetReaderMemoryBudget).
constexpr int ReaderOutOfMemory = 3;

/// Bounds what the process's operator new may hold at once: past Bytes it ends the process with
/// ReaderOutOfMemory. 0 (the default) sets no bound. Defined beside the program's allocator.
void SetReaderMemoryBudget(uint64_t Bytes);

/// Runs Reader(Socket) in a confined child process and serves its requests for files from Folder
/// until it ends, it breaks a limit, or the deadline passes (the child is then killed). Reader
/// returns the child's exit code; it never returns to the caller's process.
TReaderOutcome RunReader(const TReaderLimits& Limits, const TModelFolder& Folder,
                         const std::function<int(int Socket)>& Reader);

/// Asks the tool for the file Name over Socket (from inside the reader). False when the tool does
/// not give it (missing, or refused by the folder rule) or the socket breaks.
bool AskForFile(int Socket, const std::string& Name, TWireBytes& Bytes);
/// Sends a frame to the tool (from inside the reader); false when the socket breaks.
bool SendFrame(int Socket, TFrameKind Kind, const TWireBytes& Payload);
