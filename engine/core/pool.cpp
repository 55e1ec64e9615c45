// Batches of arrays: blocks handed out in order from large-page regions, counted per region.
#include "core/pool.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

#include "os/os.h"

namespace pool {

namespace {

constexpr size_t Alignment = 64;
constexpr size_t NoBlock = SIZE_MAX;

struct TRegion {
    uint8_t* Base = nullptr;
    size_t Size = 0;
    size_t Used = 0;
    size_t Last = NoBlock; // where the block handed out last starts
    size_t Live = 0;       // blocks handed out and not given back
    bool Open = false;     // still handing out blocks to its batch
};

std::mutex Lock;
// Made at its first use and never destroyed: a block may be freed by a destructor that runs
// after this unit's own, or before its initialisers.
std::vector<TRegion>& Mapped() {
    static auto* regions = new std::vector<TRegion>;
    return *regions;
}
thread_local int Depth = 0;
thread_local uint8_t* OpenBase = nullptr; // this thread's region being handed out, if any

// With Lock held: the region that holds Block, or Mapped().end().
std::vector<TRegion>::iterator Holding(const void* Block) {
    const auto* at = static_cast<const uint8_t*>(Block);
    for (auto r = Mapped().begin(); r != Mapped().end(); ++r)
        if (at >= r->Base && at < r->Base + r->Size) return r;
    return Mapped().end();
}

// With Lock held: the region stops handing out blocks, and goes if none of its blocks is left.
void Close(std::vector<TRegion>::iterator Region) {
    Region->Open = false;
    if (Region->Live == 0) {
        os::UnmapRegion(Region->Base, Region->Size);
        Mapped().erase(Region);
    }
}

} // namespace

TBatch::TBatch() { ++Depth; }

TBatch::~TBatch() {
    if (--Depth > 0 || !OpenBase) return;
    std::lock_guard<std::mutex> hold(Lock);
    const auto region = Holding(OpenBase);
    OpenBase = nullptr;
    if (region != Mapped().end()) Close(region);
}

void* Take(size_t Bytes) {
    // The address sanitizer and valgrind check each heap block's bounds; in a region they could not.
    static const bool watched = os::HeapBlocksWatched();
    if (Depth == 0 || watched || Bytes == 0) return nullptr;
    const size_t size = (Bytes + Alignment - 1) & ~(Alignment - 1);
    if (size < Bytes) return nullptr;
    std::lock_guard<std::mutex> hold(Lock);
    auto region = OpenBase ? Holding(OpenBase) : Mapped().end();
    if (region == Mapped().end() || region->Size - region->Used < size) {
        // A region is one large page, or as many as a larger block needs.
        if (size > SIZE_MAX - os::LargePageBytes) return nullptr;
        const size_t wanted = (size + os::LargePageBytes - 1) & ~(os::LargePageBytes - 1);
        void* base = os::MapRegion(wanted);
        if (!base) return nullptr;
        if (region != Mapped().end()) Close(region);
        Mapped().push_back({static_cast<uint8_t*>(base), wanted, 0, NoBlock, 0, true});
        region = Mapped().end() - 1;
        OpenBase = region->Base;
    }
    void* block = region->Base + region->Used;
    region->Last = region->Used;
    region->Used += size;
    ++region->Live;
    return block;
}

bool Give(void* Block) {
    if (!Block) return false;
    std::lock_guard<std::mutex> hold(Lock);
    if (Mapped().empty()) return false;
    const auto region = Holding(Block);
    if (region == Mapped().end()) return false;
    // A block given back before any other is handed out (a staging block) is handed out again.
    if (region->Last != NoBlock && static_cast<uint8_t*>(Block) == region->Base + region->Last) {
        region->Used = region->Last;
        region->Last = NoBlock;
    }
    if (--region->Live == 0 && !region->Open) Close(region);
    return true;
}

size_t Regions() {
    std::lock_guard<std::mutex> hold(Lock);
    return Mapped().size();
}

} // namespace pool
