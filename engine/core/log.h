// TLog: the engine's text log. One line per Print, stamped with the milliseconds since the
// previous stamped line, CR LF ends, flushed to disk after every line by default.
#pragma once

#include "core/com.h"
#include "orvex/interfaces.h"
#include "orvex/sys_main.h"

class TLog : public TInterface<ILog> {
public:
    TLog() = default;
    ~TLog() override;

    bool Open(const char* FileName) override;
    void Print(const char* Text) override;
    int32_t Msg(const char* Caption, const char* Text, uint32_t Flags) override;
    void SetTimeStamp(bool Value) override { TimeStamp = Value; }
    void SetFlush(bool Value) override { Flush = Value; }
    void Close() override;

    /// Writes one stamped line using only async-signal-safe calls (for the fatal-signal handler).
    void PrintFromSignal(const char* Text);

    TFileHandle File = InvalidFile;
    bool TimeStamp = true;
    bool Flush = true;
    int32_t LastTime = 0;
};

/// "[" + the elapsed time padded with "-" to 7 characters + "] ", written into Out (at least
/// 16 bytes); returns the length. Allocation-free.
size_t FormatStamp(char* Out, int32_t Elapsed);
