// The process's resident memory now and at its peak, from /proc/self/status.
#pragma once

#include <cstdio>
#include <cstring>

namespace proc_memory {

struct TUsage {
    long long RssKiB = 0;
    long long PeakKiB = 0;
};

inline TUsage Usage() {
    TUsage usage;
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return usage;
    char line[256];
    while (std::fgets(line, sizeof(line), status)) {
        if (std::strncmp(line, "VmRSS:", 6) == 0) std::sscanf(line + 6, "%lld", &usage.RssKiB);
        if (std::strncmp(line, "VmHWM:", 6) == 0) std::sscanf(line + 6, "%lld", &usage.PeakKiB);
    }
    std::fclose(status);
    return usage;
}

} // namespace proc_memory
