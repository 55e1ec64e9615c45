/// @file
/// The fifteen engine interfaces a game uses. Each begins with QueryInterface, AddRef and
/// Release, followed by its own operations in their documented slot order (slot 3 onwards).
/// Ownership: resources are named by small integer ids and freed by the subsystem that made them.
#pragma once

#include <cstdint>
#include <string>

#include "ref.h"
#include "export.h"
#include "types.h"

/// The three reference-counting slots every engine interface starts with.
struct IInterface {
    /// The engine interfaces carry no identifiers: always fails (-1) and sets *Obj to null.
    virtual int32_t QueryInterface(const void* Iid, void** Obj) = 0;
    /// Adds a reference; returns the new count.
    virtual int32_t AddRef() = 0;
    /// Gives a reference back; the object is destroyed when the count reaches 0.
    virtual int32_t Release() = 0;

protected:
    ~IInterface() = default;
};

struct ILog;
struct IWnd;
struct IInp;
struct IOGL;
struct IVBO;
struct ITex;
struct IVFP;
struct ISnd;
struct IVec;
struct ID2D;
struct ID3D;
struct IASE;
struct IGuiWin;
struct IMAP;

/// The engine object: the main loop, the clock, the quit flag and every other interface.
struct IEng : IInterface {
    /// The log interface: a new counted reference, null when the object does not exist.
    virtual Ref<ILog> Log() = 0;
    /// The window interface: a new counted reference, null when the object does not exist.
    virtual Ref<IWnd> Wnd() = 0;
    /// The keyboard and mouse interface: a new counted reference, null when the object does not exist.
    virtual Ref<IInp> Inp() = 0;
    /// The OpenGL interface: a new counted reference, null when the object does not exist.
    virtual Ref<IOGL> OGL() = 0;
    /// The vertex-buffer interface: a new counted reference, null when the object does not exist.
    virtual Ref<IVBO> VBO() = 0;
    /// The texture interface: a new counted reference, null when the object does not exist.
    virtual Ref<ITex> Tex() = 0;
    /// The shader interface: a new counted reference, null when the object does not exist.
    virtual Ref<IVFP> VFP() = 0;
    /// The sound interface: a new counted reference, null when the object does not exist.
    virtual Ref<ISnd> Snd() = 0;
    /// The vector-math interface: a new counted reference, null when the object does not exist.
    virtual Ref<IVec> Vec() = 0;
    /// The 2D drawing interface: a new counted reference, null when the object does not exist.
    virtual Ref<ID2D> D2D() = 0;
    /// The fly camera and sky interface: a new counted reference, null when the object does not exist.
    virtual Ref<ID3D> D3D() = 0;
    /// The mesh and scene interface: a new counted reference, null when the object does not exist.
    virtual Ref<IASE> ASE() = 0;
    /// The GUI window interface: a new counted reference, null when the object does not exist.
    virtual Ref<IGuiWin> GuiWin() = 0;
    /// The heightmap interface: a new counted reference, null when the object does not exist.
    virtual Ref<IMAP> MAP() = 0;
    /// "Orvex 4.0.0": "Orvex " and ORVEX_VERSION_STRING of <orvex/version.h>; a constant text.
    virtual const char* Version() = 0;
    /// 0 update, 1 render, 2 message (TMessageProc), 3 activation (TActiveProc), 4 end: runs once when
    /// the engine has to end the program without returning from the main loop (the display was
    /// lost), before it shuts down, so the game can keep what must be kept; other indexes change
    /// nothing.
    virtual void SetProc(int32_t Index, TProc Proc) = 0;
    /// When true, the loop neither updates nor renders while the window is inactive: it waits for
    /// messages. Off by default.
    virtual void SetActiveUpdate(bool Value) = 0;
    /// Milliseconds of the monotonic clock, low 32 bits; compare by 32-bit differences.
    virtual int32_t GetTime() = 0;
    /// Forgets the time since the last update step, so it is not caught up.
    virtual void ResetTimer() = 0;
    /// Runs UPS update steps a second (UPS clamped to 1..1000, a step of 1000 / UPS whole ms) and one
    /// render per pass until the quit flag is set; missed steps are all caught up, without a cap.
    virtual void MainLoop(int32_t UPS) = 0;
    /// One update step: the update procedure, then the sound step. Does nothing once quitting.
    virtual void Update() = 0;
    /// One render step: the render procedure, then the buffer swap. Does nothing once quitting.
    virtual void Render() = 0;
    /// Sets the quit flag for good; the loop ends after the current pass. The window stays open.
    virtual void Quit() = 0;
};

/// The text log "XLOG.txt": one time-stamped line per call, CR LF line ends.
struct ILog : IInterface {
    /// Closes any open file, creates FileName and writes the start line; false when it cannot be created.
    virtual bool Open(const char* FileName) = 0;
    /// Writes one line (flushed to disk when Flush is on); nothing when no file is open.
    virtual void Print(const char* Text) = 0;
    /// Shows a modal message box; Flags choose the buttons (low 4 bits: 0 OK, 1 OK Cancel, 2 Abort Retry
    /// Ignore, 3 Yes No Cancel, 4 Yes No, 5 Retry Cancel) and the icon (0x10 stop, 0x20 question, 0x30
    /// exclamation, 0x40 information). Returns the button pressed: 1 OK, 2 Cancel, 3 Abort, 4 Retry, 5
    /// Ignore, 6 Yes, 7 No.
    virtual int32_t Msg(const char* Caption, const char* Text, uint32_t Flags) = 0;
    /// Whether each line starts with "[----123] ", the milliseconds since the previous line (on by default).
    virtual void SetTimeStamp(bool Value) = 0;
    /// Whether each line is flushed to disk as it is written (on by default).
    virtual void SetFlush(bool Value) = 0;
    /// Closes the file without writing anything.
    virtual void Close() = 0;
};

/// The main window and the display mode.
struct IWnd : IInterface {
    /// Creates the window (once; later calls return true) and starts input, OpenGL and sound on it;
    /// false when the window or the OpenGL context cannot be made. It opens in the mode SetMode
    /// recorded before it (640 by 480, windowed, without one); SetMode after it resizes.
    virtual bool Create(const char* Caption, bool TopMost) = 0;
    /// Takes over a window a host program made and starts the subsystems on it as Create does; false
    /// when a window already exists or the handle cannot be adopted.
    virtual bool Attach(TWndHandle Handle) = 0;
    /// The native window (an X11 window id); 0 before Create.
    virtual TWndHandle Handle() = 0;
    /// Sets the title bar text (code page 1251); null is an empty title.
    virtual void SetCaption(const char* Text) = 0;
    /// Current client width in pixels.
    virtual int32_t Width() = 0;
    /// Current client height in pixels.
    virtual int32_t Height() = 0;
    /// Windowed or full-screen presentation at Width by Height pixels, BPP bits a pixel, Freq Hz (0 any;
    /// a refused Freq is tried again as 0); false when the display refuses the mode (the window is then
    /// windowed at that size) or the window was adopted (nothing changes). Before Create it only
    /// records the mode, returns true, and Create opens the window in it.
    virtual bool SetMode(bool FullScreen, int32_t Width, int32_t Height, int32_t BPP, int32_t Freq) = 0;
    /// Minimizes (true) or restores (false) the window; nothing for an adopted window.
    virtual void Minimize(bool Value) = 0;
    /// Whether the application has the input focus (as last reported by activation messages).
    virtual bool Active() = 0;
};

/// Keyboard and mouse, polled: every query reads the devices as their events left them when the main
/// loop last handed those on. A press that no reading has seen yet reads as held at the next reading
/// (of that key, or of the mouse) even when it is over, so a tap or a click quicker than an update
/// is seen once; a press that a reading has seen is held no longer than it lasts.
struct IInp : IInterface {
    /// Relative mouse motion since the previous reading, and the button (0 when no device).
    virtual void MouseDelta(TMouseState& State) = 0;
    /// The US-layout key character (letters upper case) of the highest scan code held; empty when no
    /// key is down or there is no keyboard.
    virtual std::string KeyChar() = 0;
    /// Cursor position in client pixels (0, 0 when there is no mouse) and the button; the motion is
    /// left to the next MouseDelta.
    virtual void MouseState(TMouseState& State) = 0;
    /// True while scan code Key (KEY_*) is down; false when there is no keyboard. With Once, true only
    /// on the first query of a press, through one latch for all keys: a query of another held key
    /// (with Once or without) frees it, so with two keys held each query reports true again. For a
    /// press of each key once, whatever else is held, use InpKeyPressed (orvex/input.h).
    virtual bool KeyDown(uint8_t Key, bool Once) = 0;
};

/// The OpenGL context, projections, lights, blending, fog, system fonts and screenshots.
struct IOGL : IInterface {
    /// Frames (buffer swaps) in the last complete one-second window; 0 during the first second.
    virtual int32_t FPS() = 0;
    /// Asks for the swap to wait for the vertical retrace; applied at the next Swap when the driver can.
    virtual void SetVSync(bool On) = 0;
    /// The value last given to SetVSync.
    virtual bool GetVSync() = 0;
    /// Clears the chosen buffers of the window in one call.
    virtual void Clear(bool Color, bool Depth, bool Stencil) = 0;
    /// Flushes, swaps the buffers and counts the frame for FPS; the main loop calls it after each render.
    virtual void Swap() = 0;
    /// Wanted multisample count (0 none); ignored once the window exists.
    virtual void SetAASamples(int32_t Samples) = 0;
    /// The multisample count asked for (0 none).
    virtual int32_t GetAASamples() = 0;
    /// Projection in client pixels, (0, 0) at the top-left, y downward; resets the model-view matrix.
    virtual void Set2D() = 0;
    /// Perspective projection: FOV vertical in degrees, near and far planes in world units, the aspect of
    /// the mode set by SetMode; resets the model-view matrix and enables depth testing.
    virtual void Set3D(float FOV, float ZNear, float ZFar) = 0;
    /// Light (GL_LIGHT0 + n): white diffuse and specular, directional from (1, 1, 1).
    virtual void LightDefault(uint32_t Light) = 0;
    /// Makes Light a point light at X, Y, Z (world units, through the current model-view matrix).
    virtual void LightPosition(uint32_t Light, float X, float Y, float Z) = 0;
    /// Diffuse and specular colour of Light, components 0..1.
    virtual void LightColor(uint32_t Light, float R, float G, float B) = 0;
    /// A font rendered from a system face (fontconfig name) at Size points (96 pixels an inch); returns
    /// its index, the lowest free one. Never fails: a face that is not found gives a blank font.
    /// Free it with FontFree.
    virtual int32_t FontCreate(const char* Face, int32_t Size) = 0;
    /// Frees a font from FontCreate and its texture; an unknown index is ignored.
    virtual void FontFree(int32_t Font) = 0;
    /// Draws Text (code page 1251) with the top-left of its first character at X, Y in the current
    /// projection (client pixels after Set2D), blended; nothing for an unknown font.
    virtual void TextOut(int32_t Font, const char* Text, float X, float Y) = 0;
    /// Width of Text in pixels; 0 for an unknown font or null Text.
    virtual int32_t TextWidth(int32_t Font, const char* Text) = 0;
    /// 0 off, 1 transparency, 2 additive, 3 multiplying; other values enable blending only.
    virtual void Blend(int32_t Mode) = 0;
    /// Writes the client area as a 24-bit TGA (name ending in "tga") or BMP file; false when the file
    /// cannot be created.
    virtual bool ScreenShot(const char* FileName) = 0;
    /// Enables linear fog of Color (0x00BBGGRR) from FogStart to FogEnd, distances in world units.
    virtual void Fog(uint32_t Color, float FogStart, float FogEnd) = 0;
    /// Disables fog.
    virtual void FogDisable() = 0;
};

/// The texture manager: named, reference-counted textures, groups, stages and a render target.
struct ITex : IInterface {
    /// A texture from the caller's pixels (not taken over; OpenGL formats, rows of bytes, the first row
    /// at texture coordinate v = 0); returns its id. A Name already in the table returns that texture
    /// with one more reference. Unload it when done.
    virtual uint32_t Create(const char* Name, int32_t InternalFormat, int32_t Format, int32_t Width,
                            int32_t Height, const void* Data, bool Clamp, bool MipMap, int32_t Group) = 0;
    /// Loads a TGA (by its ".tga" name), BMP, JPEG, PNG or GIF file into a texture (one more reference when
    /// the name is already loaded); returns its id, the default texture's id when the file cannot be decoded,
    /// 0 on an internal error (out of memory). The picture's top-left corner is texture coordinate (0, 0),
    /// v growing downward. Unload it when done.
    virtual uint32_t LoadFromFile(const char* FileName, bool Clamp, bool MipMap, int32_t Group) = 0;
    /// LoadFromFile from an image file held in Size bytes at Data (the caller keeps them); Name is the
    /// table key (a ".tga" name selects TGA). Same results as LoadFromFile.
    virtual uint32_t LoadFromMemory(const char* Name, const void* Data, int32_t Size, bool Clamp, bool MipMap,
                                    int32_t Group) = 0;
    /// Decodes only: Width, Height in pixels, BPP 24 or 32, Data BGR(A) rows from the top; the caller frees
    /// Data with FreeData. False (Data null) when the file cannot be decoded.
    virtual bool DecodeFile(const char* FileName, int32_t& Width, int32_t& Height, int32_t& BPP,
                            void*& Data) = 0;
    /// DecodeFile from Size bytes at Mem (the caller keeps them); a ".tga" Name selects TGA.
    virtual bool DecodeMemory(const char* Name, const void* Mem, int32_t Size, int32_t& Width,
                              int32_t& Height, int32_t& BPP, void*& Data) = 0;
    /// Frees a decoded buffer and sets the pointer to null.
    virtual void FreeData(void*& Data) = 0;
    /// Gives back one reference; the last one deletes the texture. Unknown ids are ignored.
    virtual void Unload(uint32_t ID) = 0;
    /// Binds texture ID on stage Stage (0 first) and enables texturing there; an unknown id binds the
    /// default texture, a stage the driver lacks is ignored.
    virtual void Enable(uint32_t ID, uint32_t Stage) = 0;
    /// Binds the default texture on Stage and disables texturing there.
    virtual void Disable(uint32_t Stage) = 0;
    /// Marks the textures whose group has a bit of Mask (-1 all) for UnloadGroup; a later load of one unmarks
    /// it.
    virtual void MarkGroup(int32_t Mask) = 0;
    /// Deletes the marked textures of the groups in Mask (-1 all), whatever their references.
    virtual void UnloadGroup(int32_t Mask) = 0;
    /// Filtering of the textures of the groups in Mask (-1 all): 0 nearest, 1 bilinear, 2 trilinear,
    /// 3 trilinear and anisotropic (mipmapped textures); other modes change nothing.
    virtual void Filter(int32_t Mode, int32_t Mask) = 0;
    /// Creates (Size > 0) or releases (Size 0) the render target; false without framebuffer support.
    virtual bool RenderTargetInit(int32_t Size) = 0;
    /// Copies a rectangle of the read buffer (window pixels, origin bottom-left) into mipmap Level of texture
    /// ID.
    virtual void CopyToTexture(uint32_t ID, int32_t X, int32_t Y, int32_t Width, int32_t Height,
                               int32_t InternalFormat, int32_t Level) = 0;
    /// Renders into texture ID from now on, as colour (Mode 1) or depth (Mode 2); nothing without
    /// RenderTargetInit, and back to the window when the result is incomplete.
    virtual void RenderTargetAttach(uint32_t ID, int32_t Mode) = 0;
    /// Detaches the textures and renders into the window again.
    virtual void RenderTargetDetach() = 0;
    /// The colour (0x00BBGGRR) the picture decoder makes transparent in BMP, JPEG, PNG and GIF files,
    /// whose alpha comes from the key alone (every other pixel opaque); 0 = none. TGA keeps its alpha.
    virtual void SetColorKey(uint32_t Color) = 0;
    /// Bytes of decoded pixels the loaded pictures may hold together (default 512 MiB; 0 or less
    /// restores the default). A load that would go over it gives the default texture.
    virtual void SetMemoryBudget(int64_t Bytes) = 0;
};

/// Vertex buffers: units of positions, normals, texture coordinates and indexes.
struct IVBO : IInterface {
    /// Discards the unit under construction and its staged data.
    virtual void Clear() = 0;
    /// Copies Count elements of Kind into the unit under construction; the caller keeps its array.
    /// Elements: 0 indexes, one uint32 each (drawn as 8, 16 or 32 bits by the largest); 1 positions
    /// and 2 normals, 3 floats; 3 colours, 4 bytes RGBA; 4 and 5 texture coordinates of stages 0
    /// and 1, 2 floats. Element i of kinds 2 to 5 belongs to position i.
    virtual void AddData(uint32_t Kind, int32_t Count, const void* Data) = 0;
    /// Packs the staged data; returns the new unit's index, -1 on failure. The manager owns the unit.
    /// Before the window exists the unit waits in memory and goes into buffer objects when first drawn.
    virtual int32_t Compile() = 0;
    /// Deletes a compiled unit; anything else is left alone.
    virtual void Free(int32_t Index) = 0;
    /// First element of Kind used when drawing; ignored for an invalid or uncompiled unit.
    virtual void SetOffset(int32_t Index, uint32_t Kind, int32_t Value) = 0;
    /// Draws Count indexes (0 = all from the offset) with one call; nothing for an invalid unit or a
    /// range outside the unit's data.
    virtual void Render(int32_t Index, uint32_t Mode, int32_t Count) = 0;
    /// Loads an .mxs mesh file into a unit (also before the window exists); returns the unit's index,
    /// 0 when the file is missing, refused or the mesh empty, -1 when the unit cannot be built.
    virtual int32_t LoadMesh(const char* FileName) = 0;
};

/// GLSL programs from texts of "[VP" (vertex) and "[FP" (fragment) sections, built one at a time:
/// sources are added to the program under construction and Compile hands it out. Without shader
/// support every operation does nothing and returns false or 0.
struct IVFP : IInterface {
    /// Deletes the program under construction (with the shaders attached to it).
    virtual void Reset() = 0;
    /// Compiles the sections of a file (all, or those named Name when it is not null) and attaches
    /// them; false when the file is missing or empty, has no section, or a section fails to compile.
    virtual bool AddFromFile(const char* FileName, const char* Name) = 0;
    /// The same from Size bytes at Data; the caller keeps the block.
    virtual bool AddFromMemory(const void* Data, int32_t Size, const char* Name) = 0;
    /// Links the program under construction and hands it out (the caller frees it); 0 when linking
    /// fails, and the program stays under construction until Reset.
    virtual int32_t Compile() = 0;
    /// Deletes a program handed out by Compile.
    virtual void Free(int32_t Program) = 0;
    /// The location of a vertex attribute, -1 when the program has none of that name.
    virtual int32_t GetAttrib(int32_t Program, const char* Name) = 0;
    /// The location of a uniform, -1 when the program has none of that name.
    virtual int32_t GetUniform(int32_t Program, const char* Name) = 0;
    /// Sets a generic vertex attribute for the vertices that follow.
    virtual void Attrib1f(int32_t Index, float X) = 0;
    /// Attrib1f with two components.
    virtual void Attrib2f(int32_t Index, float X, float Y) = 0;
    /// Attrib1f with three components.
    virtual void Attrib3f(int32_t Index, float X, float Y, float Z) = 0;
    /// Sets a uniform of the program in use; location -1 is ignored.
    virtual void Uniform1f(int32_t Location, float X) = 0;
    /// Uniform1f for a vec2.
    virtual void Uniform2f(int32_t Location, float X, float Y) = 0;
    /// Uniform1f for a vec3.
    virtual void Uniform3f(int32_t Location, float X, float Y, float Z) = 0;
    /// Uniform1f for an int or a sampler (the texture stage).
    virtual void Uniform1i(int32_t Location, int32_t Value) = 0;
    /// Draws with the program from now on.
    virtual void Enable(int32_t Program) = 0;
    /// Returns to the fixed-function pipeline.
    virtual void Disable() = 0;
};

/// Sound effects from WAV files, placed in 3D around a listener, and music. Sounds and channels share
/// 64 slots; without an audio device every operation fails or does nothing.
struct ISnd : IInterface {
    /// Loads a PCM WAV file into group Group (a bit mask); returns the sound number, -1 when there is
    /// no audio device, the file is not a readable WAV or no slot is free. The same name again adds a
    /// reference to the same sound. Free it with Free.
    virtual int32_t Load(const char* FileName, int32_t Group) = 0;
    /// Load from a WAV file held in Size bytes at Data (copied; the caller keeps them); Name is its key.
    virtual int32_t LoadFromMemory(const char* Name, const void* Data, int32_t Size, int32_t Group) = 0;
    /// Gives back one reference of a sound; the last one releases its samples. False for an empty or unknown
    /// slot.
    virtual bool Free(int32_t Slot) = 0;
    /// Plays a sound once or looped at X, Y, Z (world units); returns the channel number, -1 when the
    /// sound is unknown, there is no device or no slot is free. A stopped channel is reused by itself.
    virtual int32_t Play(int32_t Sound, bool Loop, float X, float Y, float Z) = 0;
    /// Stops a channel, or every channel when Channel is -1; anything else is ignored.
    virtual void Stop(int32_t Channel) = 0;
    /// Marks the sounds whose group has a bit of Mask (-1 all) for FreeGroup.
    virtual void MarkGroup(int32_t Mask) = 0;
    /// Takes one reference from each marked sound of the groups in Mask (-1 all); sounds loaded again since
    /// survive.
    virtual void FreeGroup(int32_t Mask) = 0;
    /// Master volume 0..100 (clamped; 100 by default), applied to playing channels at the next update step.
    virtual void SetVolume(int32_t Volume) = 0;
    /// Plays every channel, those playing and those started later, at Hz samples a second whatever
    /// the files' own rates; 0 (the default) plays each sound at its own file's rate. A rate outside
    /// 100..200000 changes no channel.
    virtual void SetFrequency(int32_t Hz) = 0;
    /// Moves the source of a channel to X, Y, Z (world units); ignored for an empty or unknown slot.
    virtual void SetPosition(int32_t Slot, float X, float Y, float Z) = 0;
    /// Moves the listener (world units); channels follow at the next update step.
    virtual void SetListenerPosition(float X, float Y, float Z) = 0;
    /// The listener's front and up directions (not normalised; by default -z and +y).
    virtual void SetListenerOrientation(float FrontX, float FrontY, float FrontZ, float UpX, float UpY,
                                        float UpZ) = 0;
    /// How strongly a source to one side pans (0.1 by default; 0 keeps every source centred).
    virtual void SetPanFactor(float Factor) = 0;
    /// Volume lost per world unit of distance, as a fraction (0.005 by default: silent at 200 units).
    virtual void SetRolloff(float Rolloff) = 0;
    /// Plays a music file (OGG, MP3, MIDI, WAV...), once or looped, in place of the current one; 0 on
    /// success, else 1 no audio device, 2 the file is missing or undecodable, 4 the mixer refused it.
    /// The end of a piece is posted as MSG_MUSICNOTIFY.
    virtual int32_t MusicPlay(const char* FileName, bool Loop) = 0;
    /// Stops and closes the music; 0 on success, 3 when none is open or there is no device.
    virtual int32_t MusicStop() = 0;
};

/// Vector math on TVec3 and TVec2.
struct IVec : IInterface {
    /// The vector (X, Y, Z).
    virtual TVec3 Vec3(float X, float Y, float Z) = 0;
    /// The vector (X, Y).
    virtual TVec2 Vec2(float X, float Y) = 0;
    /// A + B.
    virtual TVec3 Add(const TVec3& A, const TVec3& B) = 0;
    /// A - B.
    virtual TVec3 Sub(const TVec3& A, const TVec3& B) = 0;
    /// A scaled by S.
    virtual TVec3 Mult(const TVec3& A, float S) = 0;
    /// The length of A.
    virtual float Length(const TVec3& A) = 0;
    /// The squared length of A.
    virtual float LengthSq(const TVec3& A) = 0;
    /// The zero vector stays zero.
    virtual TVec3 Normalize(const TVec3& A) = 0;
    /// The dot product of A and B.
    virtual float Dot(const TVec3& A, const TVec3& B) = 0;
    /// The cross product A x B.
    virtual TVec3 Cross(const TVec3& A, const TVec3& B) = 0;
    /// Radians, 0..pi; 0 when rounding pushes the cosine past 1.
    virtual float Angle(const TVec3& A, const TVec3& B) = 0;
};

/// 2D drawing in window pixels (after IOGL::Set2D) and bitmap-font text. Colours are 0x00BBGGRR,
/// Alpha 0..255 (below 255 blends); every shape leaves 2D texturing enabled when it returns, and
/// TextOut leaves it disabled on stage 0 once it has drawn a character.
struct ID2D : IInterface {
    /// One pixel-sized point.
    virtual void Point(int32_t X, int32_t Y, uint32_t Color, uint8_t Alpha) = 0;
    /// A segment Width pixels wide, antialiased when Smooth.
    virtual void Line(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, uint32_t Color, uint8_t Alpha,
                      float Width, bool Smooth) = 0;
    /// A W by H rectangle at X, Y (top-left): with the bound texture tinted by Color when Textured, else
    /// filled when Fill, else outlined.
    virtual void Quad(int32_t X, int32_t Y, int32_t W, int32_t H, uint32_t Color, uint8_t Alpha, bool Fill,
                      bool Textured) = 0;
    /// A filled rectangle shaded between corner colours C1 top-left (X, Y), C2 bottom-left (X, Y+H),
    /// C3 bottom-right (X+W, Y+H), C4 top-right (X+W, Y).
    virtual void GradientQuad(int32_t X, int32_t Y, int32_t W, int32_t H, uint32_t C1, uint32_t C2,
                              uint32_t C3, uint32_t C4, uint8_t Alpha) = 0;
    /// An ellipse outline around X, Y of Segments one-pixel lines, always opaque (Alpha is ignored).
    virtual void Circle(int32_t X, int32_t Y, int32_t RadiusX, int32_t RadiusY, int32_t Segments,
                        uint32_t Color, uint8_t Alpha) = 0;
    /// Draws nothing; leaves the current colour set to Color and Alpha and 2D texturing enabled.
    virtual void Reserved(int32_t X, int32_t Y, uint32_t Color, uint8_t Alpha) = 0;
    /// The bound texture over a W by H rectangle at alpha 100 of 255.
    virtual void TranslucentQuad(int32_t X, int32_t Y, int32_t W, int32_t H) = 0;
    /// Loads a .fon bitmap font; returns its index, 0 when the file is missing or damaged (such a font
    /// draws nothing). The manager keeps it for the rest of the program.
    virtual int32_t FontLoad(const char* FileName) = 0;
    /// Draws Text (code page 1251) from X, Y (top-left), glyphs scaled by Scale with Step extra pixels
    /// between them; nothing for an unknown or unloaded font.
    virtual void TextOut(int32_t Font, int32_t X, int32_t Y, const char* Text, uint32_t Color, uint8_t Alpha,
                         double Scale, int32_t Step) = 0;
};

/// The fly camera and the sky box.
struct ID3D : IInterface {
    /// Reads the mouse and W/A/S/D, moves the camera and loads the view matrix; Escape quits.
    virtual void FlyCamera() = 0;
    /// Loads "Data\Textures\" + Prefix + back/front/down/up/left/rigth ".jpg" (back is -z, ahead of
    /// the camera's start view; docs/formats.md shows which way each faces); a missing image keeps the
    /// texture manager's default texture.
    virtual void SkyLoad(const char* Prefix) = 0;
    /// Draws the sky cube (edge 300) around the camera position.
    virtual void SkyRender() = 0;
    /// Draws four faces of the box between two corners in white with the bound texture: x = X1, x = X2,
    /// y = Y2 and z = Z2 (the faces y = Y1 and z = Z1 stay open).
    virtual void Box(float X1, float Y1, float Z1, float X2, float Y2, float Z2) = 0;
};

/// Meshes (.mxs) and scenes (.mxss).
struct IASE : IInterface {
    /// Loads an .mxss scene with its meshes and textures; returns the scene index, 0 when the name
    /// or file is wrong (a scene of the wrong version or a damaged one is added empty). Before the
    /// window exists the textures are loaded at the scene's first draw.
    virtual int32_t LoadScene(const char* FileName) = 0;
    /// Draws every item of a scene; nothing for an unknown index.
    virtual void RenderScene(int32_t Scene) = 0;
    /// Loads an .mxs mesh and its vertex-buffer unit (also before the window exists); returns the
    /// mesh index, 0 on failure. The manager owns the mesh for the rest of the program.
    virtual int32_t LoadMesh(const char* FileName, bool CalcNormals) = 0;
    /// Draws a mesh with its colour or material, immediate or through its unit, turned -90 degrees
    /// about x (the file's z up); binds no texture.
    virtual void RenderMesh(int32_t Mesh, bool UseVBO) = 0;
    /// Does nothing.
    virtual void Reserved() = 0;
};

/// A skinned GUI window with buttons, texts, panels, check and radio boxes, drawn in a projection whose
/// y grows downward (IOGL::Set2D). Positions of elements are relative to the window's top-left corner.
struct IGuiWin : IInterface {
    /// Loads the 256 by 256 skin (the texture manager's default texture when it cannot), places the
    /// window and shows it. Sets the texture manager's colour key to 0xFF00FF.
    virtual void Init(const char* SkinFile, int32_t X, int32_t Y, int32_t Width, int32_t Height) = 0;
    /// Adds a button with a caption; buttons are numbered from 0 in the order added (see GuiOnClick).
    virtual void AddButton(int32_t X, int32_t Y, int32_t Width, int32_t Height, const char* Caption) = 0;
    /// Adds a line of text at X, Y (the caller keeps Text; it is copied).
    virtual void AddText(int32_t X, int32_t Y, const char* Text) = 0;
    /// A sunken panel in the client area, clamped to the window by its placement rules.
    virtual void AddPanel(int32_t X, int32_t Y, int32_t Width, int32_t Height) = 0;
    /// Adds a check box, ticked or not (see GuiChecked).
    virtual void AddCheck(int32_t X, int32_t Y, bool Checked) = 0;
    /// Adds a radio box to Group; choosing one clears the others of its group (see GuiRadioChecked).
    virtual void AddRadio(int32_t X, int32_t Y, int32_t Group, bool Checked) = 0;
    /// Draws the window and its elements; nothing while hidden. Reads the pointer to press buttons.
    virtual void Draw() = 0;
    /// Glyph widths from "Data\font.fnt", glyphs from "Data\font.tga"; a missing or short width
    /// file shows a message box and leaves texts undrawn.
    virtual void LoadFont() = 0;
    /// Draws the skin's cursor with its tip at the pointer.
    virtual void DrawCursor() = 0;
    /// A left-button release at X, Y: clicks the button, toggles the check box, selects the radio
    /// box or closes the window under it, unless the press began on something else.
    virtual void MouseUp(int32_t X, int32_t Y) = 0;
};

/// Heightmap terrain: 513 by 513 one-byte samples drawn as a green wireframe.
struct IMAP : IInterface {
    /// Draws the last loaded map as a wireframe: sample (a, b) at x = a, z = b, y = height / 10, each
    /// starting a 16-unit quad (so neighbours overlap); nothing before a load.
    virtual void Draw() = 0;
    /// Reads the samples after an 18-byte header; false (and the map in use kept) when the file is
    /// missing or too short.
    virtual bool Load(const char* FileName) = 0;
};

/// IASE::LoadMesh, whose 0 is both the first mesh and a failure, with a failure that cannot be taken
/// for a mesh: the new mesh's index, or -1 (logged as LoadMesh logs it; also for a null Meshes).
ORVEX_API int32_t TryLoadMesh(IASE* Meshes, const char* FileName, bool CalcNormals);
/// Whether Mesh names a mesh that loaded (the result of a successful TryLoadMesh or LoadMesh); false
/// for -1, an index outside the table, the slot of a damaged file, or a null Meshes.
ORVEX_API bool MeshValid(IASE* Meshes, int32_t Mesh);
/// ID2D::FontLoad, whose 0 is both the first font and a failure, with a failure that cannot be taken
/// for a font: the new font's index, or -1 (logged as FontLoad logs it; also for a null Draw).
ORVEX_API int32_t TryFontLoad(ID2D* Draw, const char* FileName);
/// Whether Font names a font that loaded (the result of a successful TryFontLoad or FontLoad); false
/// for -1, an index outside the table, the record of a missing or damaged file, or a null Draw.
ORVEX_API bool FontValid(ID2D* Draw, int32_t Font);
