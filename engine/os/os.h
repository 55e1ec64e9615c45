// The OS layer: everything the engine needs from the operating system, in engine terms.
// Only the .cpp files of this folder include SDL2, X11 or library headers. Two platforms
// implement the contract: the SDL2 one (real window, GL, devices) and a headless one (no
// window, scripted clock, keyboard and mouse) that the unit tests use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace os {

// ---- Files (real files on every platform) -------------------------------------------------

/// Maps "\" to "/" and resolves each component case-insensitively when the exact name is
/// missing (a component found under no spelling is kept as given, so new files can be made).
std::string ResolvePath(const char* Name);

int32_t FileOpen(const char* Name, bool Rewrite); ///< -1 on failure
/// Opens Name for writing as this process's own file: creates it, takes an exclusive lock that
/// lasts until the handle is closed, and only then empties it. -1 when the file cannot be made,
/// and -1 with errno EWOULDBLOCK, the file untouched, when another open handle holds the lock.
int32_t FileOpenLocked(const char* Name);
/// Creates Name for writing only if nothing of that name exists (no file, folder or link; a
/// link is never followed). -1 on failure, with errno set.
int32_t FileCreateNew(const char* Name);
/// Puts the file From in the place of To, replacing a file or link of that name at once (a link
/// is replaced, not followed). False, with errno set, when it cannot.
bool FileReplace(const char* From, const char* To);
/// Removes a file or link. False, with errno set, when it cannot.
bool FileDelete(const char* Name);
void FileClose(int32_t Handle);
void FileFlush(int32_t Handle);
int32_t FileWrite(int32_t Handle, const void* Buffer, int32_t Count);
int32_t FileRead(int32_t Handle, void* Buffer, int32_t Count);
/// One piece of a scattered read: Count bytes into Buffer.
struct FileSpan {
    void* Buffer;
    size_t Count;
};
/// Fills the spans in order, as one read of their total would, in as few system calls as the
/// system allows. Returns the bytes read: fewer at the end of the file, 0 on failure.
size_t FileReadScatter(int32_t Handle, const FileSpan* Spans, size_t Count);
int32_t FileSeek(int32_t Handle, int32_t Pos);
int32_t FileSize(int32_t Handle);
int32_t FilePos(int32_t Handle);

/// Monotonic milliseconds (vDSO clock, no system call), low 32 bits.
int32_t MonotonicMs();

// ---- Faults --------------------------------------------------------------------------------

/// Installs handlers for fatal signals (segmentation fault, bus error, illegal instruction,
/// arithmetic fault). OnFault runs inside the handler and must be async-signal-safe; the
/// process then ends with exit code 217.
void InstallFaultHandler(void (*OnFault)(const char* SignalName));

/// Installs what runs when the connection to the display is lost (the X server went away or
/// closed the connection). OnLost runs once, on the thread that noticed, and ends the process
/// without returning; from then on the platform makes no more calls to the display. Without a
/// handler, a lost display ends the process as the display library chooses.
void InstallDisplayLostHandler(void (*OnLost)());
/// True once the display has been lost.
bool DisplayLost();

// ---- Keyboard layout -----------------------------------------------------------------------

/// The US-layout virtual-key code of a scan code (letters give capitals, digits digits);
/// 0 when the layout has none, as for every extended key (bit 0x80).
uint8_t ScanCodeToVirtualKey(uint8_t ScanCode);
/// The virtual-key code a keyboard message carries: as ScanCodeToVirtualKey, and for an extended
/// key the code of its own key (0xCB Left gives 0x25, 0x9C keypad Enter 0x0D); 0 when none.
uint8_t KeyMessageVirtualKey(uint8_t ScanCode);

// ---- Text ----------------------------------------------------------------------------------

/// The Unicode code point of a code-page-1251 byte (the engine's 8-bit texts).
uint32_t Cp1251ToUnicode(uint8_t Byte);
/// A code-page-1251 text as UTF-8.
std::string Cp1251ToUtf8(const char* Text);

// ---- System fonts --------------------------------------------------------------------------

/// The 256 codes of code page 1251 rasterised from the installed face that best matches Face
/// (fontconfig's choice, so "FixedSys" gives a monospace face) at PixelHeight pixels per em.
struct FontAtlas {
    std::vector<uint8_t> Coverage; ///< 512 by 512 bytes, rows top-down; code c in the 32 by 32 cell
                                   ///< at column c % 16, row c / 16, its top at the cell's top
    int32_t Advances[256] = {};    ///< pen advance of each code in pixels
    int32_t LineHeight = 0;        ///< ascent plus descent in pixels
    std::string Face;              ///< the family actually used
};
/// False when no face could be loaded at all.
bool RasterizeFont(const char* Face, int32_t PixelHeight, FontAtlas& Atlas);

// ---- Pictures -------------------------------------------------------------------------------

/// Limits every image decoder applies before it allocates: a side longer than PictureMaxSide, or
/// more than PictureMaxBytes of 32-bit pixels, is refused as hostile rather than attempted.
constexpr int32_t PictureMaxSide = 16384;
constexpr size_t PictureMaxBytes = size_t(256) << 20;

/// Decodes a JPEG (baseline or progressive), BMP, GIF (its first frame) or PNG file held in
/// memory, recognised by its leading bytes. Bgra receives Width x Height pixels, rows from the top
/// down, bytes blue, green, red, alpha: the picture as drawn over black (transparent pixels come
/// out black), alpha its own (255 where the format has none; BMP is always opaque). False, with
/// nothing changed, for anything that cannot be decoded; never throws.
bool DecodePicture(const uint8_t* Bytes, size_t Size, int32_t& Width, int32_t& Height,
                   std::vector<uint8_t>& Bgra);
/// The same, decoded straight into a buffer from std::malloc that the caller releases with
/// std::free (the texture manager hands such buffers out); Bgra is null on failure.
bool DecodePicture(const uint8_t* Bytes, size_t Size, int32_t& Width, int32_t& Height, uint8_t*& Bgra);

// ---- Audio ---------------------------------------------------------------------------------

/// Decoded PCM: 8-bit unsigned or 16-bit signed little-endian samples, 1 or 2 channels
/// interleaved. Rate is the file's own rate, used only when a buffer is given frequency 0.
struct PcmFormat {
    int32_t Channels = 1;
    int32_t BitsPerSample = 16;
    int32_t Rate = 22050;
};

/// Volume and pan in hundredths of a decibel: volume 0 is full, -10000 silence; pan -10000 is
/// the left channel alone, 10000 the right alone.
constexpr int32_t AudioSilence = -10000;
/// Frequencies a buffer accepts (0 also: back to the data's own rate).
constexpr int32_t AudioMinFrequency = 100, AudioMaxFrequency = 200000;
/// The largest PCM block a buffer is made from.
constexpr size_t AudioMaxBytes = size_t(64) << 20;

/// One playable copy of a block of PCM. Duplicates share the data and play independently.
class AudioBuffer {
public:
    virtual ~AudioBuffer() = default;
    /// Starts from the beginning, once or looping. False when the device has stopped.
    virtual bool Play(bool Loop) = 0;
    /// Stops where it is; the data stays.
    virtual void Stop() = 0;
    /// True until a single play reaches the end or Stop is called.
    virtual bool Playing() = 0;
    virtual void SetVolume(int32_t Volume) = 0; ///< clamped to -10000..0
    virtual void SetPan(int32_t Pan) = 0;       ///< clamped to -10000..10000
    /// Samples taken from the data per second; false (nothing changed) outside the range above.
    virtual bool SetFrequency(int32_t Hz) = 0;
    /// A new buffer on the same data, stopped, with this one's volume, pan and frequency.
    virtual std::unique_ptr<AudioBuffer> Duplicate() = 0;
};

/// Music results: 0 success, otherwise one of these.
enum MusicError : int32_t {
    MusicOk = 0,
    MusicNoDevice = 1, ///< the audio device is not open
    MusicCantOpen = 2, ///< the file is missing or cannot be decoded
    MusicNotOpen = 3,  ///< no piece is open
    MusicCantPlay = 4, ///< the mixer refused to play it
};

/// The audio device: mixes its buffers and one piece of music. When a piece has played to its
/// end, MSG_MUSICNOTIFY (WParam MUSIC_NOTIFY_SUCCESSFUL) reaches the window procedure through the
/// platform's message pump; closing or replacing a piece sends nothing, and takes back a notice
/// of the closed piece that has not been dispatched yet.
class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    /// Size bytes of Data in Format (whole frames are kept); null for an unsupported format, an
    /// empty or oversized block.
    virtual std::unique_ptr<AudioBuffer> CreateBuffer(const PcmFormat& Format, const uint8_t* Data,
                                                      size_t Size) = 0;
    /// Opens a music file (WAV, OGG, MP3, MIDI: whatever the decoders installed read), closing
    /// any open piece first.
    virtual int32_t MusicOpen(const char* FileName) = 0;
    /// Plays the open piece once from its current position.
    virtual int32_t MusicPlay() = 0;
    virtual int32_t MusicSeekStart() = 0;
    virtual int32_t MusicClose() = 0;
    /// The output format: frames per second (channels are always 2, samples 16-bit signed).
    virtual int32_t Rate() = 0;
    /// Adds the playing buffers into Frames stereo frames of Out and advances them, as the
    /// output does on its own thread (offline rendering, measurement).
    virtual void Mix(int16_t* Out, int32_t Frames) = 0;
};

/// The SDL2 audio device (SDL2_mixer for music; effects mixed on top of it). MusicEndEvent is the
/// SDL event type posted when a piece ends (0: none). Null when no device can be opened.
std::unique_ptr<AudioDevice> CreateSdlAudioDevice(uint32_t MusicEndEvent);

// ---- Platform: window, messages, display, GL context, devices ------------------------------

/// An engine message, as the window procedure receives it (codes in orvex/messages.h).
struct Message {
    uint32_t Msg;
    uint32_t WParam;
    uint32_t LParam;
};

/// Receives every message of the main window, also synchronously from inside WindowDestroy.
using WindowProc = void (*)(const Message& M);

/// Which step of GL context creation failed.
enum class GLResult { Ok, NoSurface, NoPixelFormat, SetPixelFormatFailed, NoContext };

struct DisplayMode {
    int32_t Width, Height, BPP, Freq;
};

class Platform {
public:
    virtual ~Platform() = default;

    /// The engine clock: milliseconds, low 32 bits.
    virtual int32_t TimeMs() = 0;

    // Messages
    virtual void SetWindowProc(WindowProc Proc) = 0;
    /// Takes the next pending platform event, turns it into a message and hands it to the window
    /// procedure. False when nothing was pending.
    virtual bool DispatchNext() = 0;
    /// Blocks until an event is pending.
    virtual void WaitMessage() = 0;
    /// What the window does with a message the engine passes on: MSG_CLOSE hides the window and
    /// delivers MSG_DESTROY to the window procedure (the window itself goes at WindowDestroy).
    virtual void DefaultWindowProc(const Message& M) = 0;

    // Window. Created hidden, borderless, 1 by 1 at 0,0; ApplyMode-style calls size it.
    /// Samples > 0 asks for a multisampled GL surface (the count ProbeMultisample found).
    virtual bool WindowCreate(const char* Caption, bool TopMost, int32_t Samples) = 0;
    /// Adopts a host's native window for GL drawing and events; never restyles or destroys it.
    /// False, with nothing changed, for an id that names no window.
    virtual bool WindowAttach(uintptr_t Native) = 0;
    /// Why the last WindowCreate or WindowAttach failed, in the system's words.
    virtual std::string WindowError() = 0;
    /// Delivers MSG_DESTROY to the window procedure, then destroys an own window.
    virtual void WindowDestroy() = 0;
    virtual bool WindowExists() = 0;
    virtual uintptr_t WindowNative() = 0;
    virtual void WindowSetCaption(const char* Text) = 0;
    /// Caption true: a title bar (windowed presentation); false: no decoration (full screen).
    virtual void WindowSetStyle(bool Caption) = 0;
    /// Puts the client area of Width by Height at the screen's top-left corner.
    virtual void WindowPlace(int32_t Width, int32_t Height) = 0;
    virtual void WindowShow() = 0;
    virtual void WindowMinimize(bool Minimized) = 0;
    virtual void WindowRaise() = 0;
    virtual void WindowClientSize(int32_t& Width, int32_t& Height) = 0;

    // Display modes
    virtual bool DisplayModeTest(const DisplayMode& Mode) = 0;
    virtual bool DisplayModeApply(const DisplayMode& Mode) = 0;
    virtual void DisplayModeRestore() = 0;

    // GL context
    /// Tries Samples, Samples-1, ... 1 on a hidden window; returns the first count that gives a
    /// multisampled surface, 0 when none does. QueryAvailable false: the platform cannot ask at all.
    virtual int32_t ProbeMultisample(int32_t Samples, bool& QueryAvailable) = 0;
    /// 32-bit colour, 24 depth, 8 stencil, double buffered, on the main window; made current.
    virtual GLResult GLCreateContext() = 0;
    virtual void GLDeleteContext() = 0;
    virtual void GLSwap() = 0;
    /// Non-null only when the name resolves; callers also check GLExtensionNamed.
    virtual void* GLProcAddress(const char* Name) = 0;
    /// The driver lists Name among its extensions.
    virtual bool GLExtensionNamed(const char* Name) = 0;
    virtual bool SwapControlAvailable() = 0;
    virtual int32_t GetSwapInterval() = 0;
    virtual void SetSwapInterval(int32_t Interval) = 0;

    // Input devices
    virtual bool KeyboardOpen() = 0;
    virtual bool MouseOpen() = 0;
    /// 256 bytes by scan code, 0x80 for a key that is down. False when the device cannot be read.
    virtual bool KeyboardRead(uint8_t Keys[256]) = 0;
    /// Relative motion since the previous read; Buttons[i] 0x80 when button i+1 is down.
    virtual bool MouseRead(int32_t& DX, int32_t& DY, uint8_t Buttons[3]) = 0;
    /// The cursor in client pixels of the main window.
    virtual void CursorPos(int32_t& X, int32_t& Y) = 0;

    /// A modal message box; returns the pressed button's code (1 OK, 2 Cancel, 6 Yes, 7 No).
    virtual int32_t MessageBox(const char* Caption, const char* Text, uint32_t Flags) = 0;

    /// Opens the audio device; null when there is none.
    virtual std::unique_ptr<AudioDevice> AudioOpen() = 0;
};

/// The platform in use; the SDL2 one unless SetPlatform chose another.
Platform& Sys();
/// Replaces the platform (tests choose the headless one before the engine starts).
void SetPlatform(std::unique_ptr<Platform> P);
std::unique_ptr<Platform> CreateSdlPlatform();

/// No window and no devices: a scripted clock, keyboard and mouse and a message queue, for tests.
class HeadlessPlatform : public Platform {
public:
    // Script
    int32_t Clock = 0;                  ///< what TimeMs answers
    int32_t ClockStep = 0;              ///< added to Clock after every TimeMs read
    uint8_t Keys[256] = {};             ///< the keyboard state KeyboardRead copies
    int32_t MouseDX = 0, MouseDY = 0;   ///< motion reported (and cleared) by the next MouseRead
    uint8_t Buttons[3] = {};            ///< button state reported by MouseRead
    int32_t CursorX = 0, CursorY = 0;   ///< cursor in client pixels
    bool DevicesOpen = true;            ///< KeyboardOpen/MouseOpen result
    bool DevicesReadable = true;        ///< KeyboardRead/MouseRead result
    int32_t Waits = 0;                  ///< WaitMessage calls so far
    void (*OnWait)(HeadlessPlatform&) = nullptr; ///< runs inside WaitMessage (e.g. posts a message)
    void Post(const Message& M);

    int32_t TimeMs() override;
    void SetWindowProc(WindowProc Proc) override { Proc_ = Proc; }
    bool DispatchNext() override;
    void WaitMessage() override;
    void DefaultWindowProc(const Message& M) override;
    bool WindowCreate(const char*, bool, int32_t) override { return false; }
    bool WindowAttach(uintptr_t) override { return false; }
    std::string WindowError() override { return "the headless platform has no windows"; }
    void WindowDestroy() override;
    bool WindowExists() override { return false; }
    uintptr_t WindowNative() override { return 0; }
    void WindowSetCaption(const char*) override {}
    void WindowSetStyle(bool) override {}
    void WindowPlace(int32_t, int32_t) override {}
    void WindowShow() override {}
    void WindowMinimize(bool) override {}
    void WindowRaise() override {}
    void WindowClientSize(int32_t& W, int32_t& H) override { W = H = 0; }
    bool DisplayModeTest(const DisplayMode&) override { return false; }
    bool DisplayModeApply(const DisplayMode&) override { return false; }
    void DisplayModeRestore() override {}
    int32_t ProbeMultisample(int32_t, bool& QueryAvailable) override;
    GLResult GLCreateContext() override { return GLResult::NoSurface; }
    void GLDeleteContext() override {}
    void GLSwap() override {}
    void* GLProcAddress(const char*) override { return nullptr; }
    bool GLExtensionNamed(const char*) override { return false; }
    bool SwapControlAvailable() override { return false; }
    int32_t GetSwapInterval() override { return 0; }
    void SetSwapInterval(int32_t) override {}
    bool KeyboardOpen() override { return DevicesOpen; }
    bool MouseOpen() override { return DevicesOpen; }
    bool KeyboardRead(uint8_t Out[256]) override;
    bool MouseRead(int32_t& DX, int32_t& DY, uint8_t Out[3]) override;
    void CursorPos(int32_t& X, int32_t& Y) override { X = CursorX, Y = CursorY; }
    /// Caption and text of every message box asked for, in order; each is answered OK.
    std::vector<std::pair<std::string, std::string>> Boxes;
    int32_t MessageBox(const char* Caption, const char* Text, uint32_t) override {
        Boxes.emplace_back(Caption ? Caption : "", Text ? Text : "");
        return 1;
    }
    std::unique_ptr<AudioDevice> AudioOpen() override { return nullptr; }

private:
    WindowProc Proc_ = nullptr;
    std::deque<Message> Pending_;
};

} // namespace os
