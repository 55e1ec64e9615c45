// Where the arrays the loaders fill come from: a large TArray has its pages mapped in when it is
// sized, and while a batch is open its blocks come from large-page regions that go back to the
// system with their last block.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/noinit.h"
#include "core/pool.h"
#include "os/os.h"

namespace {

bool PoolInUse() {
    pool::TBatch batch;
    void* block = pool::Take(64);
    if (block) pool::Give(block);
    return block != nullptr;
}

bool Inside(const void* Block, const void* Region, size_t Bytes) {
    const auto* at = static_cast<const uint8_t*>(Block);
    const auto* base = static_cast<const uint8_t*>(Region);
    return at >= base && at < base + Bytes;
}

// The "THPeligible" line of /proc/self/smaps for the mapping that starts at Start: "1" when the
// system may back it with large pages.
std::string LargePageEligibility(const void* Start) {
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        uintptr_t from = 0, to = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> from >> dash >> to && dash == '-') {
            inside = from == reinterpret_cast<uintptr_t>(Start);
            continue;
        }
        if (inside && line.rfind("THPeligible:", 0) == 0) return line.substr(line.find_last_of(" \t") + 1);
    }
    return "";
}

std::string LargePagesSetting() {
    std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string text;
    std::getline(setting, text);
    return text;
}

} // namespace

// The arrays the loaders read into are sized and then filled whole: a large one has its pages
// mapped in when it is sized, not one fault at a time as the read reaches them. Far larger than
// any block the allocator keeps for reuse, so its pages are new.
TEST(TArrayTest, ALargeArrayIsInMemoryBeforeItIsWritten) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    void* spare = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(spare, MAP_FAILED);
    const bool supported = madvise(spare, page, MADV_POPULATE_WRITE) == 0;
    munmap(spare, page);
    if (!supported) GTEST_SKIP() << "this kernel maps pages in only as they are written";

    // 48 MiB, in elements of 4 KiB so that sizing it is quick in an unoptimised build as well.
    TArray<std::array<uint8_t, 4096>> block;
    block.resize(12 * 1024);
    const uintptr_t start = (reinterpret_cast<uintptr_t>(block.data()) + page - 1) & ~(page - 1);
    const uintptr_t end =
        (reinterpret_cast<uintptr_t>(block.data()) + block.size() * sizeof(block[0])) & ~(page - 1);
    std::vector<unsigned char> resident((end - start) / page);
    ASSERT_EQ(mincore(reinterpret_cast<void*>(start), end - start, resident.data()), 0) << errno;
    size_t missing = 0;
    for (unsigned char flags : resident)
        missing += (flags & 1) == 0;
    EXPECT_EQ(missing, 0u) << "of " << resident.size() << " pages";
}

TEST(RegionTest, ARegionIsAlignedZeroedAndOfferedLargePages) {
    EXPECT_EQ(os::MapRegion(0), nullptr);
    EXPECT_EQ(os::MapRegion(os::LargePageBytes + 4096), nullptr);
    const size_t bytes = 2 * os::LargePageBytes;
    auto* region = static_cast<uint8_t*>(os::MapRegion(bytes));
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(region) % os::LargePageBytes, 0u);
    EXPECT_TRUE(std::all_of(region, region + bytes, [](uint8_t b) { return b == 0; }));
    std::memset(region, 0xA5, bytes);
    // Large pages are offered wherever the system has them on for those who ask.
    const std::string setting = LargePagesSetting();
    if (setting.find("[always]") != std::string::npos || setting.find("[madvise]") != std::string::npos) {
        EXPECT_EQ(LargePageEligibility(region), "1");
    }
    os::UnmapRegion(region, bytes);
}

// Blocks of a batch are handed out in order from one region, aligned and apart; they outlive the
// batch; the region goes once the last of them is given back, in whatever order that is.
TEST(BatchTest, BlocksShareARegionThatGoesWithTheirLastBlock) {
    if (!PoolInUse()) GTEST_SKIP() << "the memory tools watching this process see heap blocks only";
    const size_t before = pool::Regions();
    std::vector<uint8_t*> blocks;
    {
        pool::TBatch batch;
        for (size_t bytes : {size_t(1), size_t(12), size_t(100), size_t(4096), size_t(70000)}) {
            blocks.push_back(static_cast<uint8_t*>(pool::Take(bytes)));
            ASSERT_NE(blocks.back(), nullptr) << bytes;
            EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks.back()) % 64, 0u) << bytes;
            std::memset(blocks.back(), int(bytes & 0xFF), bytes);
        }
        {
            pool::TBatch inner; // nested: still the same batch
            blocks.push_back(static_cast<uint8_t*>(pool::Take(8)));
        }
        EXPECT_EQ(pool::Regions(), before + 1);
    }
    EXPECT_EQ(blocks[3][4095], 4096 & 0xFF);
    EXPECT_EQ(blocks[4][69999], 70000 & 0xFF);
    for (size_t i = 1; i < blocks.size(); ++i)
        EXPECT_GE(blocks[i] - blocks[i - 1], 64) << i;
    EXPECT_EQ(pool::Take(64), nullptr) << "no batch is open";

    int heapBlock = 0;
    EXPECT_FALSE(pool::Give(&heapBlock));
    EXPECT_FALSE(pool::Give(nullptr));
    for (size_t i : {2, 0, 5, 4, 1}) {
        EXPECT_TRUE(pool::Give(blocks[i]));
        EXPECT_EQ(pool::Regions(), before + 1);
    }
    EXPECT_TRUE(pool::Give(blocks[3]));
    EXPECT_EQ(pool::Regions(), before);
}

// A staging block given back before anything else is taken is handed out again; a block larger
// than a region gets a region of its own, and the next small block a fresh one.
TEST(BatchTest, StagingBlocksAreReusedAndLargeBlocksGetTheirOwnRegion) {
    if (!PoolInUse()) GTEST_SKIP() << "the memory tools watching this process see heap blocks only";
    const size_t before = pool::Regions();
    pool::TBatch batch;
    void* kept = pool::Take(1000);
    void* staging = pool::Take(5000);
    ASSERT_TRUE(kept && staging);
    EXPECT_TRUE(pool::Give(staging));
    EXPECT_EQ(pool::Take(3000), staging);

    const size_t large = os::LargePageBytes + 1;
    auto* big = static_cast<uint8_t*>(pool::Take(large));
    ASSERT_NE(big, nullptr);
    big[large - 1] = 1;
    EXPECT_EQ(pool::Regions(), before + 2);
    void* next = pool::Take(64);
    EXPECT_TRUE(Inside(next, big, 2 * os::LargePageBytes));
    for (void* block : {kept, staging, static_cast<void*>(big), next})
        EXPECT_TRUE(pool::Give(block));
    // The open region stays until the batch closes.
    EXPECT_EQ(pool::Regions(), before + 1);
}

// TArray takes its blocks from an open batch, gives them back there, and uses the heap otherwise.
TEST(BatchTest, ArraysSizedInABatchLiveInItsRegion) {
    if (!PoolInUse()) GTEST_SKIP() << "the memory tools watching this process see heap blocks only";
    const size_t before = pool::Regions();
    TArray<float> outside(100);
    {
        TArray<float> inside;
        {
            pool::TBatch batch;
            inside.resize(3000);
            std::fill(inside.begin(), inside.end(), 2.5f);
            EXPECT_EQ(pool::Regions(), before + 1);
        }
        EXPECT_FALSE(pool::Give(outside.data()));
        EXPECT_EQ(inside[2999], 2.5f);
        inside.resize(6000); // grown after the batch: moved to the heap, the region freed
        EXPECT_EQ(inside[2999], 2.5f);
        EXPECT_EQ(pool::Regions(), before);
    }
}
