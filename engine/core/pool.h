// Batches of arrays: while a batch is open on a thread, the TArray blocks that thread sizes are
// handed out in order from a few large regions held in the system's large pages, rather than one
// heap block each. Loading a scene sizes hundreds of arrays that are all written at once and then
// kept; from one region they take a handful of large pages instead of thousands of small ones,
// each of which costs a fault when it is first written. A region goes back to the system when the
// last of its blocks is freed, however long after the batch that is.
#pragma once

#include <cstddef>

namespace pool {

/// Opens a batch on this thread for its lifetime (batches nest; the outermost one counts).
class TBatch {
public:
    TBatch();
    ~TBatch();
    TBatch(const TBatch&) = delete;
    TBatch& operator=(const TBatch&) = delete;
};

/// A block of Bytes from this thread's open batch, aligned to 64 bytes; nullptr when no batch is
/// open, when the memory tools are watching the process (they see each heap block on its own), or
/// when no region can be had: the caller then takes a heap block.
void* Take(size_t Bytes);
/// Gives back a block from Take and returns true; false, touching nothing, for any other block.
bool Give(void* Block);
/// How many regions are mapped now.
size_t Regions();

} // namespace pool
