// The OS layer: everything the engine needs from the operating system, in engine terms.
// Only the .cpp files of this folder include SDL2, X11 or library headers. Three platforms
// implement the contract: the SDL2 one (real window, GL, devices), a headless one (no window,
// scripted clock, keyboard and mouse, an audio output pumped by hand) that the unit tests use,
// and in a build with Emscripten the web one (web/: the page's canvas, WebGL, the browser's
// events, decoders and sound).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace os {

// ---- Files (real files on every platform) -------------------------------------------------

/// Maps "\" to "/" and resolves each component case-insensitively when the exact name is
/// missing (a component found under no spelling is kept as given, so new files can be made).
std::string ResolvePath(const char* Name);

/// ResolvePath, and when that names nothing and a data root is set, the same relative name under
/// the data root if it exists there. Files are read through this; they are always written in place.
std::string ResolveReadPath(const char* Name);
/// The folder relative names are also read from (empty: the working folder alone).
void SetDataRoot(const std::string& Folder);
/// The running program's executable, absolute; empty when the system does not say.
std::string ExecutablePath();
bool IsFolder(const std::string& Path);
/// Makes Path and its missing parents (owner-only access); true when Path is a folder afterwards.
bool MakeFolders(const std::string& Path);
/// MakeFolders; when it fails, Reason says why in the system's words.
bool MakeFolders(const std::string& Path, std::string& Reason);
/// Makes Path the working folder.
bool ChangeFolder(const std::string& Path);
/// The working folder, absolute; empty when the system does not say.
std::string WorkingFolder();

/// Opens for reading and writing (Rewrite: created or truncated; reads fall back to the data
/// root). Never waits. For reading only a regular file of less than 2 GiB opens; for writing a
/// regular file or a device. -1 on failure.
int32_t FileOpen(const char* Name, bool Rewrite);
/// Opens Name for writing as this process's own file: creates it, takes an exclusive lock that
/// lasts until the handle is closed, and only then empties it. -1 when the file cannot be made,
/// and -1 with errno EWOULDBLOCK, the file untouched, when another open handle holds the lock.
int32_t FileOpenLocked(const char* Name);
/// Creates Name for writing only if nothing of that name exists (no file, folder or link; a
/// link is never followed). -1 on failure, with errno set. AsWritten takes the name as given, not
/// looked up ignoring case: for a writer of many files into one folder, where each lookup of a new
/// name reads the whole folder.
int32_t FileCreateNew(const char* Name, bool AsWritten = false);
/// Puts the file From in the place of To, replacing a file or link of that name at once (a link
/// is replaced, not followed). False, with errno set, when it cannot. AsWritten as for FileCreateNew.
bool FileReplace(const char* From, const char* To, bool AsWritten = false);
/// What ReadWholeFile found at a name.
enum class WholeFile { Read, Missing, NotRegular, TooLarge, Unreadable };
/// Reads the whole of Path (a link is followed) into Text when it is a regular file of at most
/// MaxBytes bytes. Never waits: a named pipe, a device or a folder is NotRegular at once. Reason
/// gives the system's words when the file is Unreadable; Text is empty unless the result is Read.
WholeFile ReadWholeFile(const std::string& Path, size_t MaxBytes, std::string& Text, std::string& Reason);
/// Puts Text in place of Path as one whole: written to a new file of this process's own beside it
/// (created exclusively, never through a link), flushed to disk, renamed over Path, and the folder
/// flushed after. False, with Reason in the system's words and Path as it was, when a step
/// before the rename fails; no temporary file is left behind.
bool ReplaceFileContent(const std::string& Path, const std::string& Text, std::string& Reason);
/// Removes the files ReplaceFileContent left beside Path when its process was killed while
/// writing: regular files named Path.new-PID or Path.new-PID-N whose process PID is gone or runs
/// another program (by its name). Returns the names removed.
std::vector<std::string> RemoveAbandonedReplacements(const std::string& Path);
/// Something (a file, folder or link, even a dangling one) has the name Path.
bool NameTaken(const std::string& Path);
/// Path is a folder in which this process may make files (its mode and the file system's).
bool FolderWritable(const std::string& Path);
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

// ---- Memory --------------------------------------------------------------------------------

/// Maps in, with one request, the whole pages of Block that are not in memory yet, ready to be
/// written: for a block about to be filled whole, which would otherwise take one page fault per
/// page. Only a hint; where the system cannot, the pages come in as they are first written.
void PrefaultForWriting(void* Block, size_t Bytes);
/// The size of the system's large pages (2 MiB on x86-64 Linux), a multiple of the normal page.
constexpr size_t LargePageBytes = size_t(2) << 20;
/// A new region of Bytes (a multiple of LargePageBytes) of zeroed memory aligned to LargePageBytes,
/// held in large pages where the system offers them; nullptr when it cannot be had.
void* MapRegion(size_t Bytes);
/// Returns a region from MapRegion to the system.
void UnmapRegion(void* Region, size_t Bytes);
/// Whether a memory checker (the address or memory sanitizer built in, or valgrind running the
/// process) watches each heap block's bounds.
bool HeapBlocksWatched();

// ---- Faults --------------------------------------------------------------------------------

/// Installs handlers for fatal signals (segmentation fault, bus error, illegal instruction,
/// arithmetic fault). OnFault runs inside the handler and must be async-signal-safe; the
/// process then ends with exit code 217.
void InstallFaultHandler(void (*OnFault)(const char* SignalName));

/// Installs handlers for the signals that ask a program to end (SIGTERM, SIGINT): the first one
/// only records itself for QuitSignal, so the program can end in order; a second one ends the
/// process at once, as the signal would without a handler.
void InstallQuitSignalHandler();
/// The quit signal that arrived ("SIGTERM", "SIGINT"); null while none has.
const char* QuitSignal();

/// A test aid, inert when ORVEX_TEST_SHOT is unset: "FRAME FILE" asks for the picture of the
/// FRAME-th buffer swap, saved to FILE, after which the engine ends its main loop. The SDL
/// platform's clock then stands still between swaps and moves ShotStepMs at each, so that frame
/// shows the same moment of the game on every machine and every GPU backend.
struct ShotRequest {
    int32_t Frame = 0; ///< 0: no picture asked for (unset, or not "FRAME FILE")
    std::string File;
};
/// "FRAME FILE" (FRAME from 1, the rest after the spaces the file's name) as a request; Frame 0 for
/// anything else.
ShotRequest ParseShotRequest(const char* Value);
/// ORVEX_TEST_SHOT as read at the first call; a value that is no request is reported on stderr.
const ShotRequest& TestShot();
/// The fixed clock's step: one update a frame at the usual 50 updates a second.
constexpr int32_t ShotStepMs = 20;

/// While one lives, a child process that this process forks (SDL shows its X11 message box from
/// one) starts with the default signal dispositions and no blocked signals, dies with this
/// process however it ends (even by SIGKILL), and is killed by a quit signal, so the quit ends
/// what the child shows as well. One at a time, on the thread that forks.
class ChildProcessGuard {
public:
    ChildProcessGuard();
    ~ChildProcessGuard();
    ChildProcessGuard(const ChildProcessGuard&) = delete;
    ChildProcessGuard& operator=(const ChildProcessGuard&) = delete;
};

/// Installs what runs when the connection to the display is lost (the X server went away or
/// closed the connection). OnLost runs once, on the thread that noticed, and ends the process
/// without returning; from then on the platform makes no more calls to the display. Without a
/// handler, a lost display ends the process as the display library chooses.
void InstallDisplayLostHandler(void (*OnLost)());
/// True once the display has been lost.
bool DisplayLost();
/// Ends the program with Code where returning from main would not (on the web the page's runtime
/// stays alive after a main loop that waited for the browser); returns at once elsewhere.
void EndProgram(int Code);

// ---- System fonts --------------------------------------------------------------------------

/// 256 characters rasterised from the installed face that best matches Face (fontconfig's
/// choice, so "FixedSys" gives a monospace face) at PixelHeight pixels per em.
struct FontAtlas {
    std::vector<uint8_t> Coverage; ///< 512 by 512 bytes, rows top-down; character c in the 32 by 32
                                   ///< cell at column c % 16, row c / 16, its top at the cell's top
    int32_t Advances[256] = {};    ///< pen advance of each character in pixels
    int32_t LineHeight = 0;        ///< ascent plus descent in pixels
    std::string Face;              ///< the family actually used
};
/// Character c of the atlas is the glyph of the Unicode code point CodePoints[c] (0: none).
/// False when no face could be loaded at all.
bool RasterizeFont(const char* Face, int32_t PixelHeight, const std::array<uint32_t, 256>& CodePoints,
                   FontAtlas& Atlas);

// ---- Fonts for text in every script -----------------------------------------------------------

/// A glyph as one byte of coverage a pixel, rows top-down, and where it sits against the pen.
struct GlyphBitmap {
    int32_t Width = 0, Height = 0;
    int32_t Left = 0; ///< from the pen to the first column, pixels
    int32_t Top = 0;  ///< from the baseline up to the first row, pixels
    std::vector<uint8_t> Coverage;
};
/// One glyph as shaping placed it; distances in 1/64 pixel, y up.
struct ShapedGlyph {
    uint32_t Glyph;   ///< the face's glyph index; 0 where the face has none for the character
    uint32_t Cluster; ///< index in the text of the first character the glyph stands for
    int32_t Advance, OffsetX, OffsetY;
};
/// Limits a face is held to: a font file above FaceMaxFileBytes, a size above FaceMaxPixels, or a
/// glyph bitmap with a side above GlyphMaxSide is refused rather than attempted.
constexpr size_t FaceMaxFileBytes = size_t(64) << 20;
constexpr int32_t FaceMaxPixels = 256;
constexpr int32_t GlyphMaxSide = 512;

/// A TrueType or OpenType face at one size in pixels per em: FreeType renders its glyphs and
/// HarfBuzz shapes text with it (joining, ligatures, marks, kerning from the font's tables).
class TextFace {
public:
    virtual ~TextFace() = default;
    virtual int32_t Ascent() = 0;     ///< pixels above the baseline
    virtual int32_t Descent() = 0;    ///< pixels below the baseline, positive
    virtual int32_t LineHeight() = 0; ///< baseline to baseline, pixels
    /// The glyph of a code point; 0 when the face has none.
    virtual uint32_t GlyphOf(uint32_t CodePoint) = 0;
    /// Renders a glyph; false (Bitmap empty) when it cannot or it is larger than GlyphMaxSide.
    virtual bool Render(uint32_t Glyph, GlyphBitmap& Bitmap) = 0;
    /// Shapes Count characters from Start of a paragraph of Length (the characters around them are
    /// context, for joining) in one script (an ISO 15924 tag, ScriptOf) and direction. Glyphs come
    /// in visual order: a right-to-left run from its last character to its first. Kerning false
    /// shapes without the font's kerning.
    virtual void Shape(const uint32_t* Text, size_t Length, size_t Start, size_t Count, uint32_t Script,
                       bool RightToLeft, bool Kerning, std::vector<ShapedGlyph>& Glyphs) = 0;
};
/// Face Index (0 the first) of the font file at Path, at PixelHeight pixels per em (1 to
/// FaceMaxPixels). Null, with Reason, when the file is no regular file of at most
/// FaceMaxFileBytes, FreeType cannot read it, or it has no Unicode character map.
std::unique_ptr<TextFace> OpenTextFace(const std::string& Path, int32_t Index, int32_t PixelHeight,
                                       std::string& Reason);
/// The font file and face index fontconfig prefers for a face name ("Noto Sans:bold"); false when
/// it knows none.
bool FindFontFile(const char* Face, std::string& Path, int32_t& Index);
/// The Unicode script of a code point as an ISO 15924 tag ('Latn', 'Arab'...): 'Zyyy' for common
/// characters (digits, punctuation), 'Zinh' for those that inherit their neighbour's.
uint32_t ScriptOf(uint32_t CodePoint);
/// The embedding levels of one paragraph by the Unicode bidirectional algorithm, one a character
/// (odd: right to left); its base direction comes from its first strong character, left to right
/// when it has none. Returns the paragraph's own level, 0 or 1.
int32_t BidiLevels(const uint32_t* Text, size_t Length, std::vector<uint8_t>& Levels);

// ---- Pictures -------------------------------------------------------------------------------

/// Limits every image decoder applies before it allocates: a side longer than PictureMaxSide, or
/// more than PictureMaxBytes of 32-bit pixels, is refused as hostile rather than attempted.
constexpr int32_t PictureMaxSide = 16384;
constexpr size_t PictureMaxBytes = size_t(256) << 20;

/// The most bytes a picture file may have: the largest picture stored without compression, plus
/// room for its metadata. A larger file is not a picture the decoders would accept.
constexpr size_t PictureMaxFileBytes = PictureMaxBytes + (PictureMaxBytes >> 4);
/// The most scans a progressive JPEG may have. Encoders write 6 (grey), 10 (YCbCr), 14 (RGB) or
/// 18 (CMYK) with their progressive settings; each scan is one more pass over the picture's
/// coefficients, so a file with hundreds of them costs many times what its picture is worth.
constexpr int32_t PictureMaxScans = 64;
/// The size the picture file at Bytes declares, as DecodePicture would make it (a GIF's canvas),
/// read from its headers without decoding anything; false when it declares none or one over the
/// limits above.
bool PictureDeclaredSize(const uint8_t* Bytes, size_t Size, int32_t& Width, int32_t& Height);
/// How many leading bytes PictureRecognised needs to tell every format.
constexpr size_t PictureSignatureBytes = 8;
/// The leading bytes are those of a JPEG, BMP, GIF or PNG file.
bool PictureRecognised(const uint8_t* Bytes, size_t Size);

/// Decodes a JPEG (baseline or progressive), BMP, GIF (its first frame) or PNG file held in
/// memory, recognised by its leading bytes. Bgra receives Width x Height pixels, rows from the top
/// down, bytes blue, green, red, alpha: the picture as drawn over black (transparent pixels come
/// out black), alpha its own (255 where the format has none; BMP is always opaque). False, with
/// nothing changed, for anything that cannot be decoded; never throws. Any library error refuses
/// the picture, and so does any warning of libjpeg or libpng about the image data (damaged
/// entropy data, a bogus progression, data past the end, a bad checksum); a JPEG with more than
/// PictureMaxScans scans, a scan that uses a Huffman table no marker defined, or too few coded
/// bytes for the size its header declares is refused before decoding. A GIF's canvas is its
/// logical screen, its first frame placed on it at its offset and clipped to it. Why, when given,
/// receives the reason for a refusal in a few words.
bool DecodePicture(const uint8_t* Bytes, size_t Size, int32_t& Width, int32_t& Height,
                   std::vector<uint8_t>& Bgra, std::string* Why = nullptr);
/// The same, decoded straight into a buffer from std::malloc that the caller releases with
/// std::free (the texture manager hands such buffers out); Bgra is null on failure.
bool DecodePicture(const uint8_t* Bytes, size_t Size, int32_t& Width, int32_t& Height, uint8_t*& Bgra,
                   std::string* Why = nullptr);

// ---- Audio ---------------------------------------------------------------------------------

/// Adds Frames stereo frames (16-bit signed, left then right) into Out, which already holds what
/// the output plays beneath them (the music, or silence). Runs on the output's own thread, or
/// inside HeadlessAudio::Pump, always with the output locked.
using AudioCallback = void (*)(void* Context, int16_t* Out, int32_t Frames);

/// Music results: 0 success, otherwise one of these.
enum MusicError : int32_t {
    MusicOk = 0,
    MusicNoDevice = 1, ///< the audio output is not open
    MusicCantOpen = 2, ///< the file is missing or cannot be decoded
    MusicNotOpen = 3,  ///< no piece is open
    MusicCantPlay = 4, ///< the output refused to play it
};

/// The music formats an output is asked to decode; the caller has told the file's format from its
/// first bytes, and the output picks its decoder by this alone (never by the file's name).
enum class MusicFormat { Wav, OggVorbis, Mp3, Midi };

/// An open audio output: pulls mixed frames through the callback it was opened with, on top of
/// one piece of music. Destroying it closes it; the callback is not running and is not called
/// again once the destructor has returned.
///
/// When a piece has played to its end, or a looping piece to the end of a pass, MSG_MUSICNOTIFY
/// (WParam MUSIC_NOTIFY_SUCCESSFUL) reaches the window procedure through the platform's message
/// pump; closing or replacing a piece sends nothing, and takes back a notice of the closed piece
/// that has not been dispatched yet.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    /// Frames per second (channels are always 2, samples 16-bit signed).
    virtual int32_t Rate() = 0;
    /// Hold off the callback around changes to the state it reads. Not recursive.
    virtual void Lock() = 0;
    virtual void Unlock() = 0;

    /// Opens the music in File, an open file read from its start, with the decoder of Format,
    /// closing any open piece first. The output reads through a handle of its own: the caller may
    /// close File afterwards.
    virtual int32_t MusicOpen(int32_t File, MusicFormat Format) = 0;
    /// Plays the open piece from its current position: once, or with Loop over and over without
    /// a gap. A piece whose decoder cannot tell its length plays once even so (no pass could be
    /// noticed); MusicPlaying then tells the caller at the notice that it has to restart it.
    virtual int32_t MusicPlay(bool Loop) = 0;
    /// A piece is open and sounding.
    virtual bool MusicPlaying() = 0;
    virtual int32_t MusicSeekStart() = 0;
    virtual int32_t MusicClose() = 0;
};

/// The SDL2 output: SDL2_mixer owns the device and plays the music, and Callback mixes on top of
/// it. MusicEndEvent is the SDL event type posted when a piece or a pass ends (0: none). Null when
/// no device can be opened.
std::unique_ptr<AudioOutput> OpenSdlAudio(int32_t Rate, AudioCallback Callback, void* Context,
                                          uint32_t MusicEndEvent);

/// The headless platform's output: no device and no clock. Nothing is mixed until a test pumps it.
/// It has no music decoder, so every piece is refused.
class HeadlessAudio : public AudioOutput {
public:
    HeadlessAudio(int32_t Rate, AudioCallback Callback, void* Context, HeadlessAudio** Owner);
    ~HeadlessAudio() override;
    HeadlessAudio(const HeadlessAudio&) = delete;
    HeadlessAudio& operator=(const HeadlessAudio&) = delete;

    /// Runs the callback once for Frames frames of silence and returns them (2 samples a frame).
    std::vector<int16_t> Pump(int32_t Frames);

    int32_t Rate() override { return Rate_; }
    void Lock() override { Mutex_.lock(); }
    void Unlock() override { Mutex_.unlock(); }
    int32_t MusicOpen(int32_t, MusicFormat) override { return MusicCantOpen; }
    int32_t MusicPlay(bool) override { return MusicNotOpen; }
    bool MusicPlaying() override { return false; }
    int32_t MusicSeekStart() override { return MusicNotOpen; }
    int32_t MusicClose() override { return MusicNotOpen; }

private:
    int32_t Rate_;
    AudioCallback Callback_;
    void* Context_;
    HeadlessAudio** Owner_; ///< cleared when the output closes
    std::mutex Mutex_;
};

// ---- Platform: window, messages, display, GL context, devices ------------------------------

/// An engine message, as the window procedure receives it (codes in orvex/messages.h): the window's
/// own (close, destroy, activation, size) and the music's notice. Keyboard and mouse come as input
/// events (below), which the engine's window procedure turns into its messages.
struct Message {
    uint32_t Msg;
    uint32_t WParam;
    uint32_t LParam;
};

/// Receives every message of the main window, also synchronously from inside WindowDestroy.
using WindowProc = void (*)(const Message& M);

// Gamepads cross the door as typed events, one small struct per kind. Pads are numbered by slot:
// a pad keeps its slot while it is connected, and a new one takes the lowest free slot. Buttons
// and axes are numbered in the standard layout, as orvex/input.h numbers them.
constexpr int32_t PadSlots = 8;
constexpr int32_t PadButtons = 15; ///< A B X Y, back guide start, sticks, shoulders, d-pad up down left right
constexpr int32_t PadAxes = 6;     ///< left x y, right x y, left and right trigger

/// A pad was connected (Name: what the system calls it) or removed.
struct PadDeviceEvent {
    int32_t Pad;
    bool Connected;
    std::string Name;
};
/// A button went down or up.
struct PadButtonEvent {
    int32_t Pad;
    int32_t Button;
    bool Down;
};
/// An axis moved: sticks -32768..32767 (y positive downward), triggers 0..32767.
struct PadAxisEvent {
    int32_t Pad;
    int32_t Axis;
    int16_t Value;
};

// The keyboard and the mouse cross the door the same way, in keys and code points, not in a
// keyboard layout or code page: every change of the devices is an event, in the order the user
// made them, so nothing done between two readings is lost.

/// A key went down or up: Key is its scan code (orvex/keys.h, extended keys with bit 0x80). Repeat:
/// a held key's automatic repeat, which is no new press.
struct KeyEvent {
    uint8_t Key;
    bool Down;
    bool Repeat;
};
/// Typed text, UTF-8: the character of a key, or what an input method commits at once (one
/// character or several).
struct TextEvent {
    std::string Text;
};
/// An input method's composition in progress, UTF-8 (empty: it ended), with its caret Cursor
/// characters in. The keys that make it reach no one else.
struct CompositionEvent {
    std::string Text;
    int32_t Cursor;
};
/// The pointer moved: X, Y where it is now in client pixels of the main window, DX, DY the motion.
struct MouseMoveEvent {
    int32_t X, Y;
    int32_t DX, DY;
};
/// Button 0 (left), 1 (right) or 2 (middle) went down or up with the pointer at X, Y.
struct MouseButtonEvent {
    int32_t Button;
    bool Down;
    int32_t X, Y;
};
/// The wheel turned by Notches (positive: away from the user) with the pointer at X, Y.
struct MouseWheelEvent {
    int32_t Notches;
    int32_t X, Y;
};
constexpr int32_t MouseButtons = 3;

using InputEvent = std::variant<PadDeviceEvent, PadButtonEvent, PadAxisEvent, KeyEvent, TextEvent,
                                CompositionEvent, MouseMoveEvent, MouseButtonEvent, MouseWheelEvent>;
/// Receives every input event from DispatchNext, in order with the window's messages. A pad
/// connected while buttons are held or sticks pushed is followed by events for that state.
using InputProc = void (*)(const InputEvent& E);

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
    /// Takes the next pending platform event and hands it on: a window event as a message to the
    /// window procedure, a keyboard, mouse or gamepad event to the input procedure. False when
    /// nothing was pending.
    virtual bool DispatchNext() = 0;
    /// Blocks until an event is pending.
    virtual void WaitMessage() = 0;
    virtual void SetInputProc(InputProc Proc) = 0;
    /// What the window does with a message the engine passes on: MSG_CLOSE hides the window and
    /// delivers MSG_DESTROY to the window procedure (the window itself goes at WindowDestroy).
    virtual void DefaultWindowProc(const Message& M) = 0;

    // Window. Created hidden, borderless, 1 by 1 at 0,0; ApplyMode-style calls size it.
    /// Samples > 0 asks for a multisampled GL surface (the count ProbeMultisample found). Texts
    /// given to the platform (captions, message boxes) are UTF-8.
    virtual bool WindowCreate(const char* Caption, bool TopMost, int32_t Samples) = 0;
    /// Adopts a host's native window for GL drawing and events; never restyles or destroys it.
    /// False, with nothing changed, for an id that names no window.
    virtual bool WindowAttach(uintptr_t Native) = 0;
    /// Why the last WindowCreate, WindowAttach or GLCreateContext failed, in the system's words.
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

    // Input devices: their changes come as input events; these tell whether they can come at all.
    virtual bool KeyboardOpen() = 0;
    virtual bool MouseOpen() = 0;
    /// A game's text field opens where the input method shows its candidates (X, Y, Width, Height:
    /// client pixels), or closes, which drops a composition in progress. Typed text comes as
    /// TextEvent either way.
    virtual void TextField(bool Open, int32_t X, int32_t Y, int32_t Width, int32_t Height) = 0;

    /// Test aid: attaches a virtual gamepad of the standard layout that reaches the engine as a
    /// connected pad would (its events come through DispatchNext). Returns its handle, -1 when the
    /// platform cannot make one.
    virtual int32_t VirtualPadAttach() = 0;
    /// Sets a virtual pad's button (0..PadButtons-1) or axis (0..PadAxes-1); false for a handle or
    /// number that names none.
    virtual bool VirtualPadButton(int32_t Handle, int32_t Button, bool Down) = 0;
    virtual bool VirtualPadAxis(int32_t Handle, int32_t Axis, int16_t Value) = 0;
    /// Removes a virtual pad, as unplugging a real one would; false for an unknown handle.
    virtual bool VirtualPadDetach(int32_t Handle) = 0;

    /// A modal message box; returns the pressed button's code (1 OK, 2 Cancel, 6 Yes, 7 No).
    virtual int32_t MessageBox(const char* Caption, const char* Text, uint32_t Flags) = 0;

    /// Opens the audio output at Rate frames per second, mixing through Callback; null when there
    /// is no audio device.
    virtual std::unique_ptr<AudioOutput> AudioOpen(int32_t Rate, AudioCallback Callback, void* Context) = 0;
};

/// The platform in use; the SDL2 one (the web one in a build with Emscripten) unless SetPlatform
/// chose another.
Platform& Sys();
/// Replaces the platform (tests choose the headless one before the engine starts).
void SetPlatform(std::unique_ptr<Platform> P);
std::unique_ptr<Platform> CreateSdlPlatform();
/// The page's canvas, WebGL 1 and the browser's devices; only in a build with Emscripten.
std::unique_ptr<Platform> CreateWebPlatform();

/// No window and no devices: a scripted clock, keyboard and mouse (posted as input events), a message
/// queue and an audio output pumped by hand, for tests.
class HeadlessPlatform : public Platform {
public:
    // Script
    int32_t Clock = 0;                           ///< what TimeMs answers
    int32_t ClockStep = 0;                       ///< added to Clock after every TimeMs read
    bool DevicesOpen = true;                     ///< KeyboardOpen/MouseOpen result
    int32_t Waits = 0;                           ///< WaitMessage calls so far
    void (*OnWait)(HeadlessPlatform&) = nullptr; ///< runs inside WaitMessage (e.g. posts a message)
    /// Queues a message or an input event; DispatchNext hands them on in the order posted.
    void Post(const Message& M);
    void Post(const InputEvent& E);
    /// The keyboard and mouse, as the SDL platform reports a user's actions: each call queues the
    /// event it would post (a key pressed again while down is its repeat).
    void PostKey(uint8_t Key, bool Down);
    /// UTF-8 text committed at once, as an input method hands it on.
    void PostText(const std::string& Text);
    /// UTF-8 text typed key by key: each character its own text event.
    void PostTyped(const std::string& Text);
    void PostComposition(const std::string& Text, int32_t Cursor);
    /// The keys that leave exactly Held down: releases first, then presses in the order given.
    void PostKeysHeld(const std::vector<uint8_t>& Held);
    /// The pointer moved to X, Y (the motion from where it was), or by DX, DY.
    void PostMove(int32_t X, int32_t Y);
    void PostMotion(int32_t DX, int32_t DY);
    /// A button (0 left, 1 right, 2 middle) went down or up where the pointer is; one let go that
    /// is not down sends nothing.
    void PostButton(int32_t Button, bool Down);
    void PostWheel(int32_t Notches);
    /// Hands every queued message and event on, as one pass of the main loop does.
    void DispatchAll();

    int32_t TimeMs() override;
    void SetWindowProc(WindowProc Proc) override { Proc_ = Proc; }
    bool DispatchNext() override;
    void WaitMessage() override;
    void SetInputProc(InputProc Proc) override { InputProc_ = Proc; }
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
    bool FieldOpen = false;    ///< what the last TextField call asked for
    int32_t FieldArea[4] = {}; ///< and where
    void TextField(bool Open, int32_t X, int32_t Y, int32_t Width, int32_t Height) override;
    /// Virtual pads post their events at once: attaching takes the lowest slot no virtual pad holds.
    int32_t VirtualPadAttach() override;
    bool VirtualPadButton(int32_t Handle, int32_t Button, bool Down) override;
    bool VirtualPadAxis(int32_t Handle, int32_t Axis, int16_t Value) override;
    bool VirtualPadDetach(int32_t Handle) override;
    /// Caption and text of every message box asked for, in order; each is answered OK.
    std::vector<std::pair<std::string, std::string>> Boxes;
    int32_t MessageBox(const char* Caption, const char* Text, uint32_t) override {
        Boxes.emplace_back(Caption ? Caption : "", Text ? Text : "");
        return 1;
    }
    bool AudioAvailable = true;     ///< AudioOpen gives an output (false: no audio device)
    HeadlessAudio* Audio = nullptr; ///< the open output, for the test to pump; null when closed
    std::unique_ptr<AudioOutput> AudioOpen(int32_t Rate, AudioCallback Callback, void* Context) override;

private:
    WindowProc Proc_ = nullptr;
    InputProc InputProc_ = nullptr;
    std::deque<std::variant<Message, InputEvent>> Pending_;
    bool VirtualPads_[PadSlots] = {};
    bool KeysDown_[256] = {}; ///< what the posted key events left down
    bool ButtonsDown_[MouseButtons] = {};
    int32_t CursorX_ = 0, CursorY_ = 0; ///< where the posted events left the pointer
};

/// The test aid behind ORVEX_TEST_GAMEPAD: a script of timed steps played on a virtual pad. The
/// file is followed as it grows, so a test may append steps while the program runs. Each line is
/// "DELAY STEP": DELAY milliseconds after the previous step, STEP one of "button NAME 1|0",
/// "axis NAME VALUE" (-1..1), "detach", "attach"; '#' starts a comment. Button names: a b x y back
/// guide start leftstick rightstick leftshoulder rightshoulder up down left right; axis names:
/// leftx lefty rightx righty lefttrigger righttrigger.
class PadScript {
public:
    /// Attaches the pad and starts following File; false (with a line on stderr) when either fails.
    bool Start(Platform& P, const std::string& File);
    /// Plays the next step once it is due, one a call (so the pad is read between two steps); reads
    /// lines added since the last look (at most every 20 ms).
    void Run(Platform& P, int32_t NowMs);
    /// Applies one step's text to the pad; false (nothing done) for a text that is no step.
    bool Apply(Platform& P, const std::string& Step);

private:
    std::string File_;
    size_t Offset_ = 0; ///< bytes of the file taken so far (whole lines only)
    struct Step {
        int32_t Delay;
        std::string Text;
        int32_t Line;
    };
    std::deque<Step> Steps_;
    int32_t LastStepMs_ = 0; ///< when the previous step was played
    int32_t LastLookMs_ = 0;
    bool Looked_ = false;
    int32_t Pad_ = -1;
    int32_t Line_ = 0;
};

} // namespace os
