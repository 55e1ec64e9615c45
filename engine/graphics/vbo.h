// Vertex buffers: units of indexes, positions, normals, colours and texture coordinates in one index
// block and one vertex block, in buffer objects when the driver has them, client arrays otherwise.
// Depends on the extension table (ogl), the texture manager's bind cache and the mesh reader (ase).
#pragma once

#include "orvex/gl.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/com.h"
#include "core/eng.h"
#include "core/noinit.h"
#include "orvex/interfaces.h"

/// Number of array kinds: 0 indexes, 1 positions, 2 normals, 3 colours, 4 and 5 texture coordinates.
constexpr uint32_t VBOKinds = 6;

/// One chunk handed over by AddData: Count elements, copied; or, from AddBorrowed, the caller's own.
struct TVBOChunk {
    int32_t Count = 0;
    std::vector<uint8_t> Data;
    const uint8_t* Borrowed = nullptr; ///< the caller's elements, in place of Data
    const uint8_t* Bytes() const { return Borrowed ? Borrowed : Data.data(); }
};

struct TVBOunit {
    bool Compiled = false;
    std::vector<TVBOChunk> Staged[VBOKinds];
    bool HasKind[VBOKinds] = {};
    GLenum IndexType = 0;
    GLuint IndexBuffer = 0;
    GLuint VertexBuffer = 0;
    int32_t IndexSize = 0;
    int32_t VertexSize = 0;
    int32_t IndexCount = 0;
    int32_t VertexCount = 0;
    TArray<uint8_t> IndexData; ///< the packed blocks while they live in memory (empty once uploaded)
    TArray<uint8_t> VertexData;
    /// Where each kind starts: an address into the blocks, or a byte offset into the buffer objects.
    uintptr_t KindPtr[VBOKinds] = {};
    int32_t Offset[VBOKinds] = {};
    uint32_t MaxIndex = 0;     ///< the largest index, for the range checks before drawing
    TArray<uint8_t> IndexCopy; ///< the uploaded indexes, kept for checking parts of the unit
    int32_t CheckedFirst = -1; ///< the index range whose largest index was found last
    int32_t CheckedCount = 0;
    uint32_t CheckedMax = 0;
    bool Faulty = false; ///< an index reaches past the positions: never drawn
    /// Compiled before the context existed: its blocks wait in memory and go into buffer objects
    /// at its first draw, when the driver has them.
    bool UploadPending = false;
    bool Reported = false; ///< the refusal to draw has been logged once
};

class TVBO : public TInterface<IVBO> {
public:
    TVBO() = default;
    ~TVBO() override;

    void Clear() override;
    void AddData(uint32_t Kind, int32_t Count, const void* Data) override;
    int32_t Compile() override;
    void Free(int32_t Index) override;
    void SetOffset(int32_t Index, uint32_t Kind, int32_t Value) override;
    void Render(int32_t Index, uint32_t Mode, int32_t Count) override;
    int32_t LoadMesh(const char* FileName) override;

    /// AddData without the copy, for arrays that live as long as the unit (the mesh manager's): the
    /// caller keeps Data valid and unchanged while the unit exists. Compile reads it, and a unit kept
    /// in memory (no buffer objects) draws straight from it when it holds one element per position.
    void AddBorrowed(uint32_t Kind, int32_t Count, const void* Data);
    /// Whether Compile puts a unit into buffer objects at once (the context is up and the driver has
    /// them): what it was lent is then read only while it compiles.
    bool UploadsAtCompile() const;

    /// Render, with the texture coordinates of stage 0 drawn whenever the unit has them when
    /// AllTexCoords (as a face-by-face draw sends them), not only with a texture of the game's bound.
    void RenderUnit(int32_t Index, uint32_t Mode, int32_t Count, bool AllTexCoords);
    /// Gives up the unit's copy of its uploaded indexes; a draw of part of it is then allowed only
    /// where the largest index of the whole unit, moved by the offsets, stays inside.
    void DropIndexCopy(int32_t Index);
    /// Overwrites every element of vertex kind Kind (1 to 5) of a compiled unit with as many from
    /// Data, where the unit keeps them (its buffer object or its block in memory), for vertices that
    /// move each frame; false when the unit lacks the kind or draws it from a lender's array.
    bool Rewrite(int32_t Index, uint32_t Kind, const void* Data);

    /// Copies every element of kind Kind of a compiled unit into Out (Bytes long): 0 the indexes,
    /// widened to 32 bits, 1 to 5 a vertex kind; from its buffer objects or where it keeps them in
    /// memory. False, copying nothing, when the unit lacks the kind, Bytes is not their size, or
    /// the driver cannot read its buffers back.
    bool ReadBack(int32_t Index, uint32_t Kind, void* Out, size_t Bytes);
    /// Whether ReadBack can read units in buffer objects back.
    static bool ReadsBuffers();

    /// The unit at Index, or null when the index names no slot or an empty one.
    TVBOunit* Unit(int32_t Index);

    std::vector<std::unique_ptr<TVBOunit>> Units;
    int32_t VBOid = 0;

private:
    void Print(const std::string& Text);
    /// Appends a chunk to the unit under construction (making one first), copied or borrowed.
    void Stage(uint32_t Kind, int32_t Count, const void* Data, bool Copy);
    /// Free behind the guard; the destructor calls it directly.
    void FreeUnit(int32_t Index);
    /// The window guard with this subsystem's log tag.
    bool Ready(const char* Call) { return WindowReady("VBuffer : ", Call); }
    /// The shut-down guard, for what needs no context (compiling, reading a mesh file).
    bool Running(const char* Call) { return EngineRunning("VBuffer : ", Call); }
    /// Puts a unit held in memory into buffer objects: its indexes, and its vertex kinds packed in
    /// kind order, wherever each lies now; the kinds' places become offsets into the buffer.
    void Upload(TVBOunit& Unit);
    /// Whether drawing Count indexes with the unit's offsets stays inside its blocks.
    bool InRange(TVBOunit& Unit, int32_t Count);
    void RefuseDraw(TVBOunit& Unit, int32_t Index);
};
