// Screenshots read back as files: TGA or BMP by the name's last three characters, header fields,
// marker pixels at their offsets (bottom row first), padded BMP rows for odd widths, overwriting,
// a file that cannot be created, links, and a full disk.
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "gl_support.h"
#include "platform/wnd.h"

using namespace testing_support;

namespace {

class ScreenShotTest : public GLTest {};

uint32_t Le(const std::string& B, size_t At, int Bytes) {
    uint32_t v = 0;
    for (int i = Bytes - 1; i >= 0; --i)
        v = v << 8 | uint8_t(B.at(At + size_t(i)));
    return v;
}

struct Marker {
    int32_t X, Y; ///< window pixel, y counted from the top
    uint8_t R, G, B;
};

/// Clears the back buffer to black and sets single marker pixels.
void Paint(const std::vector<Marker>& Markers, int32_t Height) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    for (const Marker& m : Markers) {
        glScissor(m.X, Height - 1 - m.Y, 1, 1);
        glClearColor(m.R / 255.0f, m.G / 255.0f, m.B / 255.0f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
}

/// Checks a whole file against the window's size and markers: header, length, padding, pixels.
void ExpectImage(const std::string& File, bool Tga, int32_t Width, int32_t Height,
                 const std::vector<Marker>& Markers) {
    const size_t header = Tga ? 18 : 54;
    const size_t stride = Tga ? size_t(Width) * 3 : (size_t(Width) * 3 + 3) & ~size_t(3);
    ASSERT_EQ(File.size(), header + stride * size_t(Height));
    if (Tga) {
        EXPECT_EQ(File.substr(0, 12), std::string("\0\0\2\0\0\0\0\0\0\0\0\0", 12));
        EXPECT_EQ(Le(File, 12, 2), uint32_t(Width));
        EXPECT_EQ(Le(File, 14, 2), uint32_t(Height));
        EXPECT_EQ(Le(File, 16, 1), 24u);
        EXPECT_EQ(Le(File, 17, 1), 0u);
    } else {
        EXPECT_EQ(File.substr(0, 2), "BM");
        EXPECT_EQ(Le(File, 2, 4), File.size());
        EXPECT_EQ(Le(File, 6, 4), 0u);
        EXPECT_EQ(Le(File, 10, 4), 54u);
        EXPECT_EQ(Le(File, 14, 4), 40u);
        EXPECT_EQ(Le(File, 18, 4), uint32_t(Width));
        EXPECT_EQ(Le(File, 22, 4), uint32_t(Height));
        EXPECT_EQ(Le(File, 26, 2), 1u);
        EXPECT_EQ(Le(File, 28, 2), 24u);
        EXPECT_EQ(Le(File, 30, 4), 0u);
        EXPECT_EQ(Le(File, 34, 4), stride * size_t(Height));
        for (size_t at = 38; at < 54; at += 4)
            EXPECT_EQ(Le(File, at, 4), 0u) << at;
        // Row padding carries no stray bytes.
        for (int32_t row = 0; row < Height; ++row)
            for (size_t pad = size_t(Width) * 3; pad < stride; ++pad)
                ASSERT_EQ(File[header + size_t(row) * stride + pad], 0) << "row " << row;
    }
    // Every pixel is black except the markers, which sit bottom row first, blue, green, red.
    size_t lit = 0;
    for (int32_t row = 0; row < Height; ++row)
        for (int32_t x = 0; x < Width; ++x) {
            const size_t at = header + size_t(row) * stride + size_t(x) * 3;
            lit += File[at] != 0 || File[at + 1] != 0 || File[at + 2] != 0;
        }
    EXPECT_EQ(lit, Markers.size());
    for (const Marker& m : Markers) {
        const size_t at = header + size_t(Height - 1 - m.Y) * stride + size_t(m.X) * 3;
        EXPECT_EQ(Le(File, at, 3), uint32_t(m.B) | uint32_t(m.G) << 8 | uint32_t(m.R) << 16)
            << "marker at " << m.X << "," << m.Y;
    }
}

} // namespace

TEST_F(ScreenShotTest, NameChoosesTheFormatAndPixelsLandAtTheirOffsets) {
    // 256 pixels make rows of a multiple of 4 bytes; 101 do not, so BMP rows get one pad byte.
    for (auto [width, height] : {std::pair{256, 192}, {101, 50}}) {
        SCOPED_TRACE(testing::Message() << width << "x" << height);
        if (width == 256)
            OpenWindow(width, height);
        else
            ASSERT_TRUE(Wnd->SetMode(false, width, height, 32, 60));
        OGL->Swap();
        ASSERT_EQ(Wnd->Width(), width);
        ASSERT_EQ(Wnd->Height(), height);
        const std::vector<Marker> markers = {{7, 3, 200, 100, 50},
                                             {width - 1, 0, 10, 20, 30},
                                             {0, height - 1, 255, 255, 1},
                                             {width / 2, height / 2, 1, 2, 3}};
        Paint(markers, height);
        // Only the last three characters count, and only in lower case. The names differ in more
        // than case, as file names resolve without regard to it.
        const std::pair<const char*, bool> names[] = {{"shot.tga", true},
                                                      {"screentga", true},
                                                      {"shot.bmp", false},
                                                      {"upper.TGA", false},
                                                      {"shot", false}};
        for (const auto& [name, tga] : names) {
            SCOPED_TRACE(name);
            ASSERT_TRUE(OGL->ScreenShot(name));
            ExpectImage(ReadFile(name), tga, width, height, markers);
        }
    }
}

TEST_F(ScreenShotTest, ExistingFileIsReplacedAndAnUncreatableOneIsReported) {
    OpenWindow(64, 32);
    Paint({{1, 1, 9, 9, 9}}, 32);
    WriteFile("old.bmp", std::string(100000, 'x'));
    ASSERT_TRUE(OGL->ScreenShot("old.bmp"));
    ExpectImage(ReadFile("old.bmp"), false, 64, 32, {{1, 1, 9, 9, 9}});

    EXPECT_FALSE(OGL->ScreenShot("no-such-folder/shot.tga"));
    EXPECT_FALSE(std::filesystem::exists("no-such-folder"));
    EXPECT_FALSE(OGL->ScreenShot(""));
}

// A name that is a link is replaced by the picture, never followed; a folder of the name fails
// and leaves no file behind.
TEST_F(ScreenShotTest, ALinkIsReplacedNotFollowedAndAFailureLeavesNoFile) {
    OpenWindow(64, 32);
    Paint({{2, 3, 40, 50, 60}}, 32);
    std::filesystem::create_symlink("target.bmp", "dangling.bmp");
    ASSERT_TRUE(OGL->ScreenShot("dangling.bmp"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status("target.bmp")));
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status("dangling.bmp")));
    ExpectImage(ReadFile("dangling.bmp"), false, 64, 32, {{2, 3, 40, 50, 60}});

    std::filesystem::create_directory("folder.bmp");
    EXPECT_FALSE(OGL->ScreenShot("folder.bmp"));
    EXPECT_TRUE(std::filesystem::is_empty("folder.bmp"));
    EXPECT_GE(IndexOf(LogLines(), "OpenGL  : Can't save screenshot \"folder.bmp\": Is a directory"), 0);

    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"XLOG.txt", "dangling.bmp", "folder.bmp"}));
}

// On a full disk nothing is reported as saved and nothing is left behind: the picture does not
// fit on a small file system of its own (mounted where the test may, skipped where it may not).
TEST_F(ScreenShotTest, AFullDiskFailsAndLeavesNoPartialFile) {
    std::filesystem::create_directory("small");
    if (geteuid() != 0 || mount("tmpfs", "small", "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    struct Unmount {
        ~Unmount() { umount2("small", MNT_DETACH); }
    } unmount;
    OpenWindow(256, 192); // 147510 bytes of BMP: more than the file system holds
    Paint({{1, 1, 9, 9, 9}}, 192);
    WriteFile("small/screenshot0001.bmp", "earlier");
    EXPECT_FALSE(OGL->ScreenShot("small/screenshot0002.bmp"));
    EXPECT_FALSE(OGL->ScreenShot("small/screenshot0001.bmp"));
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator("small"))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"screenshot0001.bmp"});
    EXPECT_EQ(ReadFile("small/screenshot0001.bmp"), "earlier");
    EXPECT_GE(
        IndexOf(LogLines(),
                "OpenGL  : Can't save screenshot \"small/screenshot0002.bmp\": No space left on device"),
        0);
}
