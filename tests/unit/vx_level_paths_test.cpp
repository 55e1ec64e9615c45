// The level loader with a path that is not an ordinary file where the level should be: the
// level is refused, the grid keeps what it held, and the loader comes back at once.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "orvex/orvex.h"
#include "test_support.h"
#include "vx_3d.h"

TEST(LevelLoader, KeepsTheGridForAPathThatIsNotAPlainFile) {
    testing_support::TempDir dir;
    ASSERT_EQ(mkfifo("pipe.txtx", 0644), 0);
    std::filesystem::create_symlink("/dev/zero", "device.txtx");
    std::filesystem::create_directory("folder.txtx");
    const int fd = ::open("sparse.txtx", O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t(5) << 30), 0);
    ::close(fd);
    for (const char* name : {"pipe", "device", "folder", "sparse"}) {
        SCOPED_TRACE(name);
        std::fill(std::begin(LevelCells), std::end(LevelCells), uint8_t(7));
        EXPECT_FALSE(LoadLevel(name));
        EXPECT_TRUE(
            std::all_of(std::begin(LevelCells), std::end(LevelCells), [](uint8_t c) { return c == 7; }));
    }
    std::fill(std::begin(LevelCells), std::end(LevelCells), uint8_t(0));
}
