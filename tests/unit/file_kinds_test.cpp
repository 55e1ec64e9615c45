// What the file functions open, and what the picture decoder reads before it decides: only
// regular files of a size the 32-bit file functions can address open for reading, without ever
// waiting; a picture file is recognised from its first bytes before the rest is read; and a JPEG
// that holds less than its header declares is refused.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "graphics/g_bjg.h"
#include "graphics/g_tga.h"
#include "orvex/sys_main.h"
#include "os/os.h"
#include "picture_files.h"
#include "test_support.h"

using namespace picture_files;
using testing_support::BytesRead;

namespace {

void Sparse(const std::string& Path, off_t Size, const Bytes& Head = {}) {
    const int fd = ::open(Path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    if (!Head.empty()) {
        ASSERT_EQ(::write(fd, Head.data(), Head.size()), ssize_t(Head.size()));
    }
    ASSERT_EQ(::ftruncate(fd, Size), 0);
    ::close(fd);
}

Bytes Gradient(int W, int H) {
    Bytes bgr(size_t(W) * H * 3);
    for (size_t i = 0; i < bgr.size(); ++i)
        bgr[i] = uint8_t(i * 7 + i / 97);
    return bgr;
}

} // namespace

// For reading, only a regular file opens; the handle of a file opened for writing may also be a
// device. None of them makes the caller wait.
TEST(FileOpen, ReadsOnlyRegularFilesOfAddressableSize) {
    testing_support::TempDir dir;
    ASSERT_EQ(mkfifo("pipe", 0644), 0);
    std::filesystem::create_symlink("/dev/zero", "zero");
    std::filesystem::create_directory("folder");
    Sparse("huge", off_t(4) << 30 | 100);
    Sparse("big", off_t(INT32_MAX) + 1);
    Sparse("largest", off_t(INT32_MAX));
    testing_support::WriteFile("plain", "abc");
    const struct {
        const char* Name;
        bool Opens;
    } rows[] = {{"pipe", false}, {"zero", false},   {"folder", false}, {"huge", false},
                {"big", false},  {"largest", true}, {"plain", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TFileHandle file = FileOpen(row.Name, false);
        EXPECT_EQ(FileValid(file), row.Opens);
        if (FileValid(file)) {
            // Back to blocking reads: a regular file reads as it always did.
            EXPECT_EQ(fcntl(file, F_GETFL) & O_NONBLOCK, 0);
            FileClose(file);
        }
        TFileStream stream(row.Name);
        EXPECT_EQ(stream.Valid(), row.Opens);
    }
    TFileHandle out = FileOpen("/dev/null", true);
    EXPECT_TRUE(FileValid(out));
    EXPECT_EQ(FileWrite(out, "x", 1), 1);
    FileClose(out);
    for (const char* name : {"pipe", "folder"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(FileValid(FileOpen(name, true)));
    }
}

// A file of another kind is told from its first bytes: 2 GiB of zeros named like a picture cost
// no more than a header to refuse, and so does a picture file larger than any picture can be.
TEST(PictureLoadFile, ReadsTheSignatureBeforeTheRest) {
    testing_support::TempDir dir;
    const Bytes jpeg = JpegFile(8, 8, Gradient(8, 8), false);
    ASSERT_FALSE(jpeg.empty());
    Sparse("zeros.jpg", off_t(INT32_MAX));
    Sparse("huge.jpg", off_t(os::PictureMaxFileBytes) + 1, jpeg);
    for (const char* name : {"zeros.jpg", "huge.jpg"}) {
        SCOPED_TRACE(name);
        int32_t w = 0, h = 0, bpp = 0;
        void* data = nullptr;
        const long long before = BytesRead();
        ASSERT_GE(before, 0);
        EXPECT_FALSE(PictureLoadFile(name, 0, w, h, bpp, data));
        EXPECT_EQ(data, nullptr);
        EXPECT_LT(BytesRead() - before, 1 << 16);
    }
}

namespace {

bool DecodesJpeg(const Bytes& File, int32_t& W, int32_t& H) {
    W = H = 0;
    int32_t bpp = 0;
    void* data = nullptr;
    const bool ok = PictureLoadMemory(File.data(), int32_t(File.size()), 0, W, H, bpp, data);
    std::free(data);
    return ok;
}

// The frame header's height and width (SOF0 or SOF2) set to Side.
Bytes Claiming(Bytes File, uint16_t Side) {
    for (size_t i = 2; i + 9 < File.size(); ++i) {
        if (File[i] == 0xFF && (File[i + 1] == 0xC0 || File[i + 1] == 0xC2)) {
            File[i + 5] = File[i + 7] = uint8_t(Side >> 8);
            File[i + 6] = File[i + 8] = uint8_t(Side);
            return File;
        }
    }
    ADD_FAILURE() << "no frame header";
    return File;
}

} // namespace

// Cut after its header, cut halfway, or claiming a size its data cannot hold: refused, baseline
// and progressive alike. A whole file, also without its end marker, still decodes.
TEST(JpegDecoder, RefusesDataThatEndsBeforeTheDeclaredPicture) {
    for (bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        const Bytes whole = JpegFile(64, 64, Gradient(64, 64), progressive, 90);
        ASSERT_GT(whole.size(), 1000u);
        size_t scan = 0; // the start of the first scan's header
        for (size_t i = 2; i + 1 < whole.size() && !scan; ++i)
            if (whole[i] == 0xFF && whole[i + 1] == 0xDA) scan = i;
        ASSERT_GT(scan, 0u);
        Bytes headerOnly(whole.begin(), whole.begin() + long(scan) + 14);
        Bytes half(whole.begin(), whole.begin() + long(whole.size() / 2));
        Bytes noEnd(whole.begin(), whole.end() - 2);
        int32_t w = 0, h = 0;
        EXPECT_TRUE(DecodesJpeg(whole, w, h));
        EXPECT_EQ(w, 64);
        EXPECT_TRUE(DecodesJpeg(noEnd, w, h));
        EXPECT_EQ(h, 64);
        const struct {
            const char* Name;
            Bytes File;
        } refused[] = {
            {"cut after the header", headerOnly},
            {"cut halfway", half},
            {"claiming 8000 by 8000", Claiming(whole, 8000)},
        };
        for (const auto& row : refused) {
            SCOPED_TRACE(row.Name);
            EXPECT_FALSE(DecodesJpeg(row.File, w, h));
        }
    }
}
