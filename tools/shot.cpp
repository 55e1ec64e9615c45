// shot: how the tour of run.sh and the end-to-end tests see the game. Grabs a window's pixels from
// the X server into a BMP (the same 24-bit, bottom-row-first layout as the game's own screenshots)
// and answers questions about BMP files in window pixels (x right, y down from the top-left
// corner). Depends on Xlib and its DAMAGE extension, which tells when the game has drawn a frame.
//   shot grab WINDOW FILE                 the window's client area now
//   shot size FILE                        "WIDTH HEIGHT BITS" from a well-formed 24-bit BMP
//   shot mean FILE X Y W H                mean "R G B" over the rectangle
//   shot diff A B X Y W H                 mean absolute difference of the channels over the rectangle
//   shot count FILE X Y W H R G B T       pixels of the rectangle within T of R G B in every channel
//   shot vivid FILE X Y W H T             pixels of the rectangle whose channels spread by more than T
//   shot apart A B T                      "MEAN PERCENT" over the whole pictures: the mean absolute
//                                         difference of the channels, and the share of pixels with
//                                         a channel more than T apart
//   shot edge A B X0 X1 Y0 Y1 T           leftmost x in X0..X1-1 where some row Y0..Y1-1 differs
//                                         by more than T in a channel; -1 if none
//   shot series WINDOW DIR X Y W H SETTLE_MS DEADLINE_S
//                                         grabs until the rectangle stands still through frames the
//                                         game drew; see Series
//   shot runs A B x|y X Y W H T           the differing pixels (more than T) of the rectangle counted
//                                         per column (x) or per row (y); one line "FIRST LAST CENTRE
//                                         COUNT" per run of counted lines (gaps up to 3 bridged)
// Exit code 0: answered; 1: a file or window could not be read; 2: usage.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bmp.h"

namespace {

void Put32(uint8_t* P, uint32_t V) {
    for (int i = 0; i < 4; ++i)
        P[i] = uint8_t(V >> (8 * i));
}

bool WriteBmp(const char* Name, const TImage& Image) {
    const size_t stride = (size_t(Image.Width) * 3 + 3) & ~size_t(3);
    const size_t imageSize = stride * size_t(Image.Height);
    std::vector<uint8_t> bytes(54 + imageSize, 0);
    bytes[0] = 'B', bytes[1] = 'M';
    Put32(&bytes[2], uint32_t(bytes.size()));
    Put32(&bytes[10], 54);
    Put32(&bytes[14], 40);
    Put32(&bytes[18], uint32_t(Image.Width));
    Put32(&bytes[22], uint32_t(Image.Height));
    bytes[26] = 1;
    bytes[28] = 24;
    Put32(&bytes[34], uint32_t(imageSize));
    for (int32_t y = 0; y < Image.Height; ++y) {
        uint8_t* dst = &bytes[54 + stride * size_t(Image.Height - 1 - y)];
        const uint8_t* src = Image.At(0, y);
        for (int32_t x = 0; x < Image.Width; ++x) {
            dst[x * 3 + 0] = src[x * 3 + 2];
            dst[x * 3 + 1] = src[x * 3 + 1];
            dst[x * 3 + 2] = src[x * 3 + 0];
        }
    }
    // Written under a temporary name and renamed, so a reader never sees half a file.
    const std::string part = std::string(Name) + ".part";
    std::FILE* out = std::fopen(part.c_str(), "wb");
    if (!out) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (std::fclose(out) != 0 || !written) return false;
    return std::rename(part.c_str(), Name) == 0;
}

int ChannelShift(unsigned long Mask) {
    int shift = 0;
    while (Mask && !(Mask & 1))
        Mask >>= 1, ++shift;
    return shift;
}

// Reads the window's whole client area; false when it is not viewable or cannot be read.
bool GrabWindow(Display* Dpy, Window Win, TImage& Out) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(Dpy, Win, &attributes) || attributes.map_state != IsViewable) return false;
    XImage* image = XGetImage(Dpy, Win, 0, 0, unsigned(attributes.width), unsigned(attributes.height),
                              AllPlanes, ZPixmap);
    if (!image) return false;
    Out.Width = image->width;
    Out.Height = image->height;
    Out.Rgb.resize(size_t(Out.Width) * size_t(Out.Height) * 3);
    const int rs = ChannelShift(image->red_mask), gs = ChannelShift(image->green_mask),
              bs = ChannelShift(image->blue_mask);
    // The usual 32-bit layout is read directly; XGetPixel, per pixel, is several times slower and
    // a grab should take no longer than a frame of the game.
    const bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
    for (int32_t y = 0; y < Out.Height; ++y)
        for (int32_t x = 0; x < Out.Width; ++x) {
            unsigned long p;
            if (direct) {
                uint32_t word;
                std::memcpy(&word, image->data + ptrdiff_t(y) * image->bytes_per_line + ptrdiff_t(x) * 4, 4);
                p = word;
            } else {
                p = XGetPixel(image, x, y);
            }
            uint8_t* d = &Out.Rgb[(size_t(y) * size_t(Out.Width) + size_t(x)) * 3];
            d[0] = uint8_t(p >> rs), d[1] = uint8_t(p >> gs), d[2] = uint8_t(p >> bs);
        }
    XDestroyImage(image);
    return true;
}

// Xlib reports a window that went away by calling this; the grab then simply fails.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

Display* OpenDisplay() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) std::fprintf(stderr, "shot: cannot open the display\n");
    XSetErrorHandler(IgnoreXError);
    return display;
}

Window WindowArg(const char* Text) { return Window(std::strtoul(Text, nullptr, 0)); }

int Grab(const char* WindowText, const char* Name) {
    Display* display = OpenDisplay();
    if (!display) return 1;
    TImage image;
    const bool grabbed = GrabWindow(display, WindowArg(WindowText), image);
    XCloseDisplay(display);
    if (!grabbed) {
        std::fprintf(stderr, "shot: cannot read window %s\n", WindowText);
        return 1;
    }
    if (!WriteBmp(Name, image)) {
        std::fprintf(stderr, "shot: cannot write %s\n", Name);
        return 1;
    }
    return 0;
}

struct TRect {
    int32_t X, Y, W, H;
};

// The rectangle cut to the image, so callers may name one that runs off an edge.
TRect Clip(TRect R, const TImage& Image) {
    const int32_t x0 = std::clamp(R.X, 0, Image.Width), y0 = std::clamp(R.Y, 0, Image.Height);
    const int32_t x1 = std::clamp(R.X + R.W, 0, Image.Width), y1 = std::clamp(R.Y + R.H, 0, Image.Height);
    return {x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
}

int MaxChannelDiff(const uint8_t* A, const uint8_t* B) {
    int most = 0;
    for (int c = 0; c < 3; ++c)
        most = std::max(most, std::abs(int(A[c]) - int(B[c])));
    return most;
}

/// Reads one window picture, or says on standard error why it cannot.
bool ReadOne(const char* Name, TImage& Image) {
    std::string why;
    if (ReadBmp(Name, Image, why, true)) return true;
    std::fprintf(stderr, "shot: %s: %s\n", Name, why.c_str());
    return false;
}

bool ReadPair(const char* A, const char* B, TImage& First, TImage& Second) {
    if (!ReadOne(A, First) || !ReadOne(B, Second)) return false;
    if (First.Width != Second.Width || First.Height != Second.Height) {
        std::fprintf(stderr, "shot: %s and %s differ in size\n", A, B);
        return false;
    }
    return true;
}

int32_t Arg(char** Argv, int I) { return int32_t(std::strtol(Argv[I], nullptr, 10)); }

bool RectDiffers(const TImage& A, const TImage& B, TRect R) {
    if (A.Width != B.Width || A.Height != B.Height) return true;
    R = Clip(R, A);
    for (int32_t y = R.Y; y < R.Y + R.H; ++y)
        if (std::memcmp(A.At(R.X, y), B.At(R.X, y), size_t(R.W) * 3) != 0) return true;
    return false;
}

bool RectDrawn(const TImage& A, TRect R) {
    R = Clip(R, A);
    for (int32_t y = R.Y; y < R.Y + R.H; ++y)
        for (int32_t x = R.X; x < R.X + R.W; ++x)
            if (A.At(x, y)[0] || A.At(x, y)[1] || A.At(x, y)[2]) return true;
    return false;
}

// Counts the frames the game presents on a window: every frame it draws reaches the X server as
// one picture of the whole window, reported by DAMAGE as rectangles that add up to its area. A
// frame that looks like the last one is still reported, so stillness can be told from a game that
// has not drawn for a while.
class TFrameCounter {
public:
    bool Start(Display* Dpy, Window Win) {
        int error = 0;
        XWindowAttributes attributes;
        if (!XDamageQueryExtension(Dpy, &EventBase, &error) || !XGetWindowAttributes(Dpy, Win, &attributes))
            return false;
        Dpy_ = Dpy;
        Area = int64_t(attributes.width) * attributes.height;
        Handle = XDamageCreate(Dpy, Win, XDamageReportRawRectangles);
        XSync(Dpy, False);
        return Area > 0;
    }
    ~TFrameCounter() {
        if (Handle) XDamageDestroy(Dpy_, Handle);
    }
    /// The whole frames reported since the last call; reports already received, so a grab made
    /// before the call shows these frames or later ones.
    int64_t Drain() {
        while (XPending(Dpy_)) {
            XEvent event;
            XNextEvent(Dpy_, &event);
            if (event.type != EventBase + XDamageNotify) continue;
            const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
            Damaged += int64_t(damage.area.width) * damage.area.height;
        }
        const int64_t frames = Damaged / Area;
        Damaged -= frames * Area;
        return frames;
    }

private:
    Display* Dpy_ = nullptr;
    Damage Handle = 0;
    int EventBase = 0;
    int64_t Area = 1, Damaged = 0;
};

// Records what the window shows while something in the rectangle moves: grabs as fast as it can,
// keeps each grab whose rectangle differs from the last kept one as DIR/NNN.bmp and prints "NNN
// MILLISECONDS" for it, and stops once the rectangle has stood still (exit 0) or at the deadline
// (exit 1). Still means: unchanged through two frames the game presented after SettleMs had passed
// since the last change. The game updates on its own clock and draws after catching up, so the
// second of those frames shows every update due SettleMs after the change; how many frames or
// updates fit into a second does not matter. A window not drawn yet is all black and does not
// count as settled. One connection and no process per grab, so short movements are caught.
int Series(const char* WindowText, const std::string& Dir, TRect R, int32_t SettleMs, int32_t DeadlineS) {
    using Clock = std::chrono::steady_clock;
    Display* display = OpenDisplay();
    if (!display) return 1;
    const Window window = WindowArg(WindowText);
    int status = 1;
    {
        TFrameCounter frames;
        if (!frames.Start(display, window)) {
            std::fprintf(stderr, "shot: cannot count the frames of window %s (no DAMAGE extension?)\n",
                         WindowText);
            XCloseDisplay(display);
            return 1;
        }
        const auto start = Clock::now(), deadline = start + std::chrono::seconds(DeadlineS);
        const auto settle = std::chrono::milliseconds(SettleMs);
        auto lastChange = start, lastGrab = start;
        TImage kept, image;
        int32_t count = 0;
        int64_t stillFrames = 0;
        while (Clock::now() < deadline) {
            if (!GrabWindow(display, window, image)) {
                std::fprintf(stderr, "shot: cannot read window %s\n", WindowText);
                break;
            }
            const auto now = Clock::now();
            // Reports taken in now were sent before this grab and after the previous one.
            const int64_t drawn = frames.Drain();
            if (lastGrab >= lastChange + settle) stillFrames += drawn;
            lastGrab = now;
            if (count == 0 || RectDiffers(image, kept, R)) {
                char name[16];
                std::snprintf(name, sizeof(name), "/%03d.bmp", count);
                if (!WriteBmp((Dir + name).c_str(), image)) {
                    std::fprintf(stderr, "shot: cannot write %s%s\n", Dir.c_str(), name);
                    break;
                }
                std::printf("%03d %lld\n", count,
                            static_cast<long long>(
                                std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count()));
                std::fflush(stdout);
                ++count;
                std::swap(kept, image);
                lastChange = now;
                stillFrames = 0;
            } else if (stillFrames >= 2 && RectDrawn(kept, R)) {
                status = 0;
                break;
            }
        }
    }
    XCloseDisplay(display);
    return status;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: shot grab|series|size|mean|count|vivid|diff|apart|edge|runs ... (see shot.cpp)\n");
    return 2;
}

} // namespace

int main(int Argc, char** Argv) {
    if (Argc < 2) return Usage();
    const std::string command = Argv[1];
    if (command == "grab" && Argc == 4) return Grab(Argv[2], Argv[3]);
    if (command == "series" && Argc == 10)
        return Series(Argv[2], Argv[3], {Arg(Argv, 4), Arg(Argv, 5), Arg(Argv, 6), Arg(Argv, 7)},
                      Arg(Argv, 8), Arg(Argv, 9));

    if (command == "size" && Argc == 3) {
        TImage image;
        if (!ReadOne(Argv[2], image)) return 1;
        std::printf("%d %d 24\n", image.Width, image.Height);
        return 0;
    }

    if (command == "mean" && Argc == 7) {
        TImage image;
        if (!ReadOne(Argv[2], image)) return 1;
        const TRect r = Clip({Arg(Argv, 3), Arg(Argv, 4), Arg(Argv, 5), Arg(Argv, 6)}, image);
        double sum[3] = {};
        for (int32_t y = r.Y; y < r.Y + r.H; ++y)
            for (int32_t x = r.X; x < r.X + r.W; ++x)
                for (int c = 0; c < 3; ++c)
                    sum[c] += image.At(x, y)[c];
        const double n = std::max(1.0, double(r.W) * double(r.H));
        std::printf("%.1f %.1f %.1f\n", sum[0] / n, sum[1] / n, sum[2] / n);
        return 0;
    }

    // Counting pixels: a colour that animation moves around the window is still found.
    if ((command == "count" && Argc == 11) || (command == "vivid" && Argc == 8)) {
        TImage image;
        if (!ReadOne(Argv[2], image)) return 1;
        const TRect r = Clip({Arg(Argv, 3), Arg(Argv, 4), Arg(Argv, 5), Arg(Argv, 6)}, image);
        const bool vivid = command == "vivid";
        const int want[3] = {vivid ? 0 : Arg(Argv, 7), vivid ? 0 : Arg(Argv, 8), vivid ? 0 : Arg(Argv, 9)};
        const int threshold = Arg(Argv, vivid ? 7 : 10);
        long long count = 0;
        for (int32_t y = r.Y; y < r.Y + r.H; ++y)
            for (int32_t x = r.X; x < r.X + r.W; ++x) {
                const auto* p = image.At(x, y);
                if (vivid) {
                    const int hi = std::max({int(p[0]), int(p[1]), int(p[2])});
                    const int lo = std::min({int(p[0]), int(p[1]), int(p[2])});
                    count += hi - lo > threshold;
                } else {
                    bool near = true;
                    for (int c = 0; c < 3; ++c)
                        near = near && std::abs(int(p[c]) - want[c]) <= threshold;
                    count += near;
                }
            }
        std::printf("%lld\n", count);
        return 0;
    }

    if (command == "diff" && Argc == 8) {
        TImage a, b;
        if (!ReadPair(Argv[2], Argv[3], a, b)) return 1;
        const TRect r = Clip({Arg(Argv, 4), Arg(Argv, 5), Arg(Argv, 6), Arg(Argv, 7)}, a);
        double sum = 0;
        for (int32_t y = r.Y; y < r.Y + r.H; ++y)
            for (int32_t x = r.X; x < r.X + r.W; ++x)
                for (int c = 0; c < 3; ++c)
                    sum += std::abs(int(a.At(x, y)[c]) - int(b.At(x, y)[c]));
        std::printf("%.2f\n", sum / std::max(1.0, 3.0 * double(r.W) * double(r.H)));
        return 0;
    }

    if (command == "apart" && Argc == 5) {
        TImage a, b;
        if (!ReadPair(Argv[2], Argv[3], a, b)) return 1;
        const int threshold = Arg(Argv, 4);
        double sum = 0;
        long long off = 0;
        for (int32_t y = 0; y < a.Height; ++y)
            for (int32_t x = 0; x < a.Width; ++x) {
                const uint8_t *p = a.At(x, y), *q = b.At(x, y);
                for (int c = 0; c < 3; ++c)
                    sum += std::abs(int(p[c]) - int(q[c]));
                off += MaxChannelDiff(p, q) > threshold;
            }
        const double pixels = double(a.Width) * double(a.Height);
        std::printf("%.3f %.3f\n", sum / (3.0 * pixels), 100.0 * double(off) / pixels);
        return 0;
    }

    if (command == "edge" && Argc == 9) {
        TImage a, b;
        if (!ReadPair(Argv[2], Argv[3], a, b)) return 1;
        const int32_t x0 = std::max(Arg(Argv, 4), 0), x1 = std::min(Arg(Argv, 5), a.Width);
        const int32_t y0 = std::max(Arg(Argv, 6), 0), y1 = std::min(Arg(Argv, 7), a.Height);
        const int threshold = Arg(Argv, 8);
        for (int32_t x = x0; x < x1; ++x)
            for (int32_t y = y0; y < y1; ++y)
                if (MaxChannelDiff(a.At(x, y), b.At(x, y)) > threshold) {
                    std::printf("%d\n", x);
                    return 0;
                }
        std::printf("-1\n");
        return 0;
    }

    if (command == "runs" && Argc == 10) {
        TImage a, b;
        if (!ReadPair(Argv[2], Argv[3], a, b)) return 1;
        const bool columns = std::strcmp(Argv[4], "x") == 0;
        if (!columns && std::strcmp(Argv[4], "y") != 0) return Usage();
        const TRect r = Clip({Arg(Argv, 5), Arg(Argv, 6), Arg(Argv, 7), Arg(Argv, 8)}, a);
        const int threshold = Arg(Argv, 9);
        const int32_t first = columns ? r.X : r.Y, count = columns ? r.W : r.H;
        std::vector<int64_t> counted(size_t(count), 0);
        for (int32_t y = r.Y; y < r.Y + r.H; ++y)
            for (int32_t x = r.X; x < r.X + r.W; ++x)
                if (MaxChannelDiff(a.At(x, y), b.At(x, y)) > threshold)
                    ++counted[size_t(columns ? x - r.X : y - r.Y)];
        // Antialiased or thin parts of a figure can leave a line or two unmarked; one figure stays
        // one run.
        constexpr int32_t Bridge = 3;
        int32_t i = 0;
        while (i < count) {
            if (!counted[size_t(i)]) {
                ++i;
                continue;
            }
            int32_t last = i, gap = 0;
            int64_t total = 0;
            double moment = 0;
            for (int32_t j = i; j < count && gap <= Bridge; ++j) {
                if (counted[size_t(j)]) {
                    last = j, gap = 0;
                    total += counted[size_t(j)];
                    moment += double(counted[size_t(j)]) * (j + first);
                } else {
                    ++gap;
                }
            }
            std::printf("%d %d %.1f %lld\n", i + first, last + first, moment / double(total),
                        static_cast<long long>(total));
            i = last + 1;
        }
        return 0;
    }
    return Usage();
}
