// The fifteen engine interfaces a game uses. Each begins with QueryInterface, AddRef and
// Release, followed by its own operations in their documented slot order (slot 3 onwards).
// Ownership: resources are named by small integer ids and freed by the subsystem that made them.
#pragma once

#include <cstdint>
#include <string>

#include "ref.h"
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
    virtual Ref<ILog> Log() = 0; ///< a new reference, null when the object does not exist
    virtual Ref<IWnd> Wnd() = 0;
    virtual Ref<IInp> Inp() = 0;
    virtual Ref<IOGL> OGL() = 0;
    virtual Ref<IVBO> VBO() = 0;
    virtual Ref<ITex> Tex() = 0;
    virtual Ref<IVFP> VFP() = 0;
    virtual Ref<ISnd> Snd() = 0;
    virtual Ref<IVec> Vec() = 0;
    virtual Ref<ID2D> D2D() = 0;
    virtual Ref<ID3D> D3D() = 0;
    virtual Ref<IASE> ASE() = 0;
    virtual Ref<IGuiWin> GuiWin() = 0;
    virtual Ref<IMAP> MAP() = 0;
    /// "Orvex 4.0.0"; a constant text.
    virtual const char* Version() = 0;
    /// 0 update, 1 render, 2 message (TMessageProc), 3 activation (TActiveProc); other indexes change nothing.
    virtual void SetProc(int32_t Index, TProc Proc) = 0;
    /// When true, the loop waits for messages instead of updating while the window is inactive.
    virtual void SetActiveUpdate(bool Value) = 0;
    /// Milliseconds of the monotonic clock, low 32 bits; compare by 32-bit differences.
    virtual int32_t GetTime() = 0;
    /// Forgets the time since the last update step, so it is not caught up.
    virtual void ResetTimer() = 0;
    /// Runs UPS update steps a second and one render per pass until the quit flag is set.
    virtual void MainLoop(int32_t UPS) = 0;
    /// One update step: the update procedure, then the sound step. Does nothing once quitting.
    virtual void Update() = 0;
    /// One render step: the render procedure, then the buffer swap. Does nothing once quitting.
    virtual void Render() = 0;
    /// Sets the quit flag; the loop ends after the current pass.
    virtual void Quit() = 0;
};

/// The text log "XLOG.txt": one time-stamped line per call, CR LF line ends.
struct ILog : IInterface {
    /// Closes any open file, creates FileName and writes the start line; false when it cannot be created.
    virtual bool Open(const char* FileName) = 0;
    /// Writes one line (flushed to disk when Flush is on); nothing when no file is open.
    virtual void Print(const char* Text) = 0;
    /// Shows a message box over the main window; returns the code of the button pressed (MB_* codes).
    virtual int32_t Msg(const char* Caption, const char* Text, uint32_t Flags) = 0;
    virtual void SetTimeStamp(bool Value) = 0;
    virtual void SetFlush(bool Value) = 0;
    /// Closes the file without writing anything.
    virtual void Close() = 0;
};

/// The main window and the display mode.
struct IWnd : IInterface {
    /// Creates the window and starts input, OpenGL and sound on it; false when the window or the context fails.
    virtual bool Create(const char* Caption, bool TopMost) = 0;
    /// Takes over a window a host program made; false when a window already exists.
    virtual bool Attach(TWndHandle Handle) = 0;
    virtual TWndHandle Handle() = 0;
    virtual void SetCaption(const char* Text) = 0;
    /// Current client width in pixels.
    virtual int32_t Width() = 0;
    /// Current client height in pixels.
    virtual int32_t Height() = 0;
    /// Windowed or full-screen presentation; false (and windowed at W by H) when the display refuses.
    virtual bool SetMode(bool FullScreen, int32_t Width, int32_t Height, int32_t BPP, int32_t Freq) = 0;
    virtual void Minimize(bool Value) = 0;
    virtual bool Active() = 0;
};

/// Keyboard and mouse, polled: every query reads the current device state.
struct IInp : IInterface {
    /// Relative mouse motion since the previous reading, and the button (0 when no device).
    virtual void MouseDelta(TMouseState& State) = 0;
    /// The US-layout character of the highest scan code held; empty when no key is down.
    virtual std::string KeyChar() = 0;
    /// Cursor position in client pixels and the button.
    virtual void MouseState(TMouseState& State) = 0;
    /// True while Key is down; with Once, only on the first query of a press.
    virtual bool KeyDown(uint8_t Key, bool Once) = 0;
};

/// The OpenGL context, projections, lights, blending, fog, system fonts and screenshots.
struct IOGL : IInterface {
    /// Swaps in the last complete one-second window; 0 during the first second.
    virtual int32_t FPS() = 0;
    virtual void SetVSync(bool On) = 0;
    virtual bool GetVSync() = 0;
    virtual void Clear(bool Color, bool Depth, bool Stencil) = 0;
    virtual void Swap() = 0;
    /// Wanted multisample count; only before the window exists.
    virtual void SetAASamples(int32_t Samples) = 0;
    virtual int32_t GetAASamples() = 0;
    virtual void Set2D() = 0;
    virtual void Set3D(float FOV, float ZNear, float ZFar) = 0;
    virtual void LightDefault(uint32_t Light) = 0;
    virtual void LightPosition(uint32_t Light, float X, float Y, float Z) = 0;
    virtual void LightColor(uint32_t Light, float R, float G, float B) = 0;
    /// A font rendered from a system face; returns its index (the lowest free one).
    virtual int32_t FontCreate(const char* Face, int32_t Size) = 0;
    virtual void FontFree(int32_t Font) = 0;
    virtual void TextOut(int32_t Font, const char* Text, float X, float Y) = 0;
    virtual int32_t TextWidth(int32_t Font, const char* Text) = 0;
    /// 0 off, 1 transparency, 2 additive, 3 multiplying; other values enable blending only.
    virtual void Blend(int32_t Mode) = 0;
    /// Writes the client area to a TGA (name ending in "tga") or BMP file; false when the file cannot be created.
    virtual bool ScreenShot(const char* FileName) = 0;
    virtual void Fog(uint32_t Color, float FogStart, float FogEnd) = 0;
    virtual void FogDisable() = 0;
};

/// The texture manager: named, reference-counted textures, groups, stages and a render target.
struct ITex : IInterface {
    /// A texture from the caller's pixels (not taken over); returns its id.
    virtual uint32_t Create(const char* Name, int32_t InternalFormat, int32_t Format, int32_t Width,
                            int32_t Height, const void* Data, bool Clamp, bool MipMap, int32_t Group) = 0;
    /// Loads an image file; returns its id, or the default texture's id when it cannot be decoded.
    virtual uint32_t LoadFromFile(const char* FileName, bool Clamp, bool MipMap, int32_t Group) = 0;
    virtual uint32_t LoadFromMemory(const char* Name, const void* Data, int32_t Size, bool Clamp, bool MipMap,
                                    int32_t Group) = 0;
    /// Decodes only; the caller frees Data with FreeData. False when the file cannot be decoded.
    virtual bool DecodeFile(const char* FileName, int32_t& Width, int32_t& Height, int32_t& BPP, void*& Data) = 0;
    virtual bool DecodeMemory(const char* Name, const void* Mem, int32_t Size, int32_t& Width, int32_t& Height,
                              int32_t& BPP, void*& Data) = 0;
    /// Frees a decoded buffer and sets the pointer to null.
    virtual void FreeData(void*& Data) = 0;
    /// Gives back one reference; the last one deletes the texture.
    virtual void Unload(uint32_t ID) = 0;
    virtual void Enable(uint32_t ID, uint32_t Stage) = 0;
    virtual void Disable(uint32_t Stage) = 0;
    virtual void MarkGroup(int32_t Mask) = 0;
    virtual void UnloadGroup(int32_t Mask) = 0;
    virtual void Filter(int32_t Mode, int32_t Mask) = 0;
    /// Creates (Size > 0) or releases (Size 0) the render target; false without framebuffer support.
    virtual bool RenderTargetInit(int32_t Size) = 0;
    virtual void CopyToTexture(uint32_t ID, int32_t X, int32_t Y, int32_t Width, int32_t Height,
                               int32_t InternalFormat, int32_t Level) = 0;
    virtual void RenderTargetAttach(uint32_t ID, int32_t Mode) = 0;
    virtual void RenderTargetDetach() = 0;
    /// The colour (0x00BBGGRR) the picture decoder makes transparent; 0 = none.
    virtual void SetColorKey(uint32_t Color) = 0;
    /// Bytes of decoded pixels the loaded pictures may hold together (default 512 MiB; 0 or less
    /// restores the default). A load that would go over it gives the default texture.
    virtual void SetMemoryBudget(int64_t Bytes) = 0;
};

/// Vertex buffers: units of positions, normals, texture coordinates and indexes.
struct IVBO : IInterface {
    /// Discards the unit under construction and its staged data.
    virtual void Clear() = 0;
    /// Copies Count elements of Kind (0 indexes, 1 positions, 2 normals, 3 colours, 4/5 texture
    /// coordinates) into the unit under construction; the caller keeps its array.
    virtual void AddData(uint32_t Kind, int32_t Count, const void* Data) = 0;
    /// Packs the staged data; returns the new unit's index, -1 on failure. The manager owns the unit.
    virtual int32_t Compile() = 0;
    /// Deletes a compiled unit; anything else is left alone.
    virtual void Free(int32_t Index) = 0;
    /// First element of Kind used when drawing; ignored for an invalid or uncompiled unit.
    virtual void SetOffset(int32_t Index, uint32_t Kind, int32_t Value) = 0;
    /// Draws Count indexes (0 = all from the offset) with one call; nothing for an invalid unit or a
    /// range outside the unit's data.
    virtual void Render(int32_t Index, uint32_t Mode, int32_t Count) = 0;
    /// Loads a mesh file into a unit; returns its index, 0 when the file is missing or the mesh empty.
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
    virtual void Attrib2f(int32_t Index, float X, float Y) = 0;
    virtual void Attrib3f(int32_t Index, float X, float Y, float Z) = 0;
    /// Sets a uniform of the program in use; location -1 is ignored.
    virtual void Uniform1f(int32_t Location, float X) = 0;
    virtual void Uniform2f(int32_t Location, float X, float Y) = 0;
    virtual void Uniform3f(int32_t Location, float X, float Y, float Z) = 0;
    virtual void Uniform1i(int32_t Location, int32_t Value) = 0;
    /// Draws with the program from now on.
    virtual void Enable(int32_t Program) = 0;
    /// Returns to the fixed-function pipeline.
    virtual void Disable() = 0;
};

/// Sound effects from WAV files, and music.
struct ISnd : IInterface {
    /// Returns the sound number, -1 on failure.
    virtual int32_t Load(const char* FileName, int32_t Group) = 0;
    virtual int32_t LoadFromMemory(const char* Name, const void* Data, int32_t Size, int32_t Group) = 0;
    virtual bool Free(int32_t Slot) = 0;
    /// Returns the channel number, -1 on failure.
    virtual int32_t Play(int32_t Sound, bool Loop, float X, float Y, float Z) = 0;
    virtual void Stop(int32_t Channel) = 0;
    virtual void MarkGroup(int32_t Mask) = 0;
    virtual void FreeGroup(int32_t Mask) = 0;
    virtual void SetVolume(int32_t Volume) = 0;
    virtual void SetFrequency(int32_t Hz) = 0;
    virtual void SetPosition(int32_t Slot, float X, float Y, float Z) = 0;
    virtual void SetListenerPosition(float X, float Y, float Z) = 0;
    virtual void SetListenerOrientation(float FrontX, float FrontY, float FrontZ, float UpX, float UpY,
                                        float UpZ) = 0;
    virtual void SetPanFactor(float Factor) = 0;
    virtual void SetRolloff(float Rolloff) = 0;
    /// Returns 0 on success, an error code otherwise.
    virtual int32_t MusicPlay(const char* FileName, bool Loop) = 0;
    virtual int32_t MusicStop() = 0;
};

/// Vector math on TVec3 and TVec2.
struct IVec : IInterface {
    virtual TVec3 Vec3(float X, float Y, float Z) = 0;
    virtual TVec2 Vec2(float X, float Y) = 0;
    virtual TVec3 Add(const TVec3& A, const TVec3& B) = 0;
    virtual TVec3 Sub(const TVec3& A, const TVec3& B) = 0;
    virtual TVec3 Mult(const TVec3& A, float S) = 0;
    virtual float Length(const TVec3& A) = 0;
    virtual float LengthSq(const TVec3& A) = 0;
    /// The zero vector stays zero.
    virtual TVec3 Normalize(const TVec3& A) = 0;
    virtual float Dot(const TVec3& A, const TVec3& B) = 0;
    virtual TVec3 Cross(const TVec3& A, const TVec3& B) = 0;
    /// Radians, 0..pi; 0 when rounding pushes the cosine past 1.
    virtual float Angle(const TVec3& A, const TVec3& B) = 0;
};

/// 2D drawing in window pixels and bitmap-font text.
struct ID2D : IInterface {
    virtual void Point(int32_t X, int32_t Y, uint32_t Color, uint8_t Alpha) = 0;
    virtual void Line(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, uint32_t Color, uint8_t Alpha, float Width,
                      bool Smooth) = 0;
    virtual void Quad(int32_t X, int32_t Y, int32_t W, int32_t H, uint32_t Color, uint8_t Alpha, bool Fill,
                      bool Textured) = 0;
    virtual void GradientQuad(int32_t X, int32_t Y, int32_t W, int32_t H, uint32_t C1, uint32_t C2, uint32_t C3,
                              uint32_t C4, uint8_t Alpha) = 0;
    virtual void Circle(int32_t X, int32_t Y, int32_t RadiusX, int32_t RadiusY, int32_t Segments, uint32_t Color,
                        uint8_t Alpha) = 0;
    virtual void Reserved(int32_t X, int32_t Y, uint32_t Color, uint8_t Alpha) = 0;
    virtual void TranslucentQuad(int32_t X, int32_t Y, int32_t W, int32_t H) = 0;
    /// Loads a .fon font; returns its index.
    virtual int32_t FontLoad(const char* FileName) = 0;
    virtual void TextOut(int32_t Font, int32_t X, int32_t Y, const char* Text, uint32_t Color, uint8_t Alpha,
                         double Scale, int32_t Step) = 0;
};

/// The fly camera and the sky box.
struct ID3D : IInterface {
    /// Reads the mouse and W/A/S/D, moves the camera and loads the view matrix; Escape quits.
    virtual void FlyCamera() = 0;
    /// Loads "Data\Textures\" + Prefix + back/front/down/up/left/rigth ".jpg"; a missing image
    /// keeps the texture manager's default texture.
    virtual void SkyLoad(const char* Prefix) = 0;
    /// Draws the sky cube (edge 300) around the camera position.
    virtual void SkyRender() = 0;
    /// Draws four faces of the box between two corners with the bound texture.
    virtual void Box(float X1, float Y1, float Z1, float X2, float Y2, float Z2) = 0;
};

/// Meshes (.mxs) and scenes (.mxss).
struct IASE : IInterface {
    /// Loads an .mxss scene with its meshes and textures; returns the scene index, 0 when the name
    /// or file is wrong (a scene of the wrong version or a damaged one is added empty).
    virtual int32_t LoadScene(const char* FileName) = 0;
    /// Draws every item of a scene; nothing for an unknown index.
    virtual void RenderScene(int32_t Scene) = 0;
    /// Loads an .mxs mesh and its vertex-buffer unit; returns the mesh index, 0 on failure. The
    /// manager owns the mesh for the rest of the program.
    virtual int32_t LoadMesh(const char* FileName, bool CalcNormals) = 0;
    /// Draws a mesh with its colour or material, immediate or through its unit; binds no texture.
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
    virtual void AddButton(int32_t X, int32_t Y, int32_t Width, int32_t Height, const char* Caption) = 0;
    virtual void AddText(int32_t X, int32_t Y, const char* Text) = 0;
    /// A sunken panel in the client area, clamped to the window by its placement rules.
    virtual void AddPanel(int32_t X, int32_t Y, int32_t Width, int32_t Height) = 0;
    virtual void AddCheck(int32_t X, int32_t Y, bool Checked) = 0;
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
    /// Draws the grid of the last loaded map (16-unit quads, heights / 10); nothing before a load.
    virtual void Draw() = 0;
    /// Reads the samples after an 18-byte header; false (and the map in use kept) when the file is
    /// missing or too short.
    virtual bool Load(const char* FileName) = 0;
};
