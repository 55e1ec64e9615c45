// Vertex buffers: copied chunks packed into an index block and a non-interleaved vertex block, in
// static buffer objects or client arrays, one range-checked indexed draw per unit. Depends on ogl
// (extension table), tex (bind cache) and ase (mesh reader).
#include "graphics/vbo.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "scene/ase.h"
#include "core/eng.h"
#include "graphics/ogl.h"
#include "graphics/tex.h"

namespace {

// Bytes per element, by kind: 32-bit indexes, positions and normals of three floats, four-byte
// colours, then two sets of two-float texture coordinates. Kind 0's 4 is the size handed in; a
// compiled unit may store its indexes in 1 or 2 bytes.
constexpr int32_t ElementSize[VBOKinds] = {4, 12, 12, 4, 8, 8};

// KindPtr holds a memory address for client arrays and a byte offset once the unit is uploaded; GL
// takes both through the same pointer argument.
const void* AsPointer(uintptr_t Value) { return reinterpret_cast<const void*>(Value); }

// The driver offers buffer objects and their entry points resolved.
bool BufferObjects() {
    return VertexBufferSupported && ext::glGenBuffersARB && ext::glBindBufferARB && ext::glBufferDataARB &&
           ext::glDeleteBuffersARB;
}

template <typename Block> void ReleaseBlock(Block& Data) { Block().swap(Data); }

// The low bytes of each 32-bit index, little-endian as the blocks are.
template <typename T> void Narrow(const uint8_t* From, size_t Count, uint8_t* To) {
    // Compile picks T from the largest index, so the cast loses nothing: 300 goes into 16 bits,
    // where a byte would have left 44.
    for (size_t i = 0; i < Count; ++i) {
        uint32_t value = 0;
        std::memcpy(&value, From + i * 4, 4);
        const T narrow = static_cast<T>(value);
        std::memcpy(To + i * sizeof(T), &narrow, sizeof(T));
    }
}

} // namespace

TVBO::~TVBO() {
    for (size_t i = 0; i < Units.size(); ++i)
        FreeUnit(static_cast<int32_t>(i));
    if (Reg.VBO == this) Reg.VBO = nullptr;
}

void TVBO::Print(const std::string& Text) { LogLine("VBuffer : ", Text); }

TVBOunit* TVBO::Unit(int32_t Index) {
    if (Index < 0 || size_t(Index) >= Units.size()) return nullptr;
    return Units[size_t(Index)].get();
}

void TVBO::Clear() {
    TVBOunit* unit = Unit(VBOid);
    if (!unit || unit->Compiled) return;
    Units[size_t(VBOid)].reset();
}

void TVBO::AddData(uint32_t Kind, int32_t Count, const void* Data) { Stage(Kind, Count, Data, true); }

// Keeps the pointer, not the data. The array must stay valid until Compile, and beyond that for as
// long as the unit reads it in memory, which is what a false UploadsAtCompile tells the caller
// beforehand.
void TVBO::AddBorrowed(uint32_t Kind, int32_t Count, const void* Data) { Stage(Kind, Count, Data, false); }

bool TVBO::UploadsAtCompile() const { return WindowUp() && BufferObjects(); }

void TVBO::Stage(uint32_t Kind, int32_t Count, const void* Data, bool Copy) {
    if (Count <= 0 || !Data) return;
    TVBOunit* unit = Unit(VBOid);
    // The first data after a Compile opens a new unit. Freed slots are used before the list grows,
    // so with units 0, 1 and 2 and 1 freed, the next unit is number 1 again.
    if (!unit || unit->Compiled) {
        auto slot = std::find(Units.begin(), Units.end(), nullptr);
        if (slot == Units.end()) slot = Units.insert(Units.end(), nullptr);
        *slot = std::make_unique<TVBOunit>();
        unit = slot->get();
        VBOid = static_cast<int32_t>(slot - Units.begin());
    }
    if (Kind >= VBOKinds) return;
    try {
        const auto* bytes = static_cast<const uint8_t*>(Data);
        TVBOChunk chunk;
        chunk.Count = Count;
        if (Copy)
            chunk.Data.assign(bytes, bytes + size_t(Count) * size_t(ElementSize[Kind]));
        else
            chunk.Borrowed = bytes;
        unit->Staged[Kind].push_back(std::move(chunk));
        unit->HasKind[Kind] = true;
    } catch (const std::bad_alloc&) {
        Print("Error while writing data (" + IntToStr(static_cast<int32_t>(Kind)) + ")");
    }
}

// Turns the open unit's staged chunks into a drawable one and returns its index, or -1. It joins
// the chunks, finds the largest index, stores the indexes in the smallest type that holds it,
// packs the vertex kinds one after another and uploads them when it can. Without a context the
// upload is left to RenderUnit.
int32_t TVBO::Compile() {
    if (!Running("IVBO::Compile")) return -1;
    TVBOunit* unit = Unit(VBOid);
    if (!unit || unit->Compiled) {
        Print("VBOid is not created");
        return -1;
    }

    // Each kind's elements: a single chunk is read where it lies, several are merged first.
    std::vector<uint8_t> merged[VBOKinds];
    const uint8_t* source[VBOKinds] = {};
    size_t sourceBytes[VBOKinds] = {};
    int64_t counts[VBOKinds] = {};
    bool failed = false;
    for (uint32_t k = 0; k < VBOKinds; ++k) {
        if (!unit->HasKind[k]) continue;
        for (const TVBOChunk& chunk : unit->Staged[k])
            counts[k] += chunk.Count;
        // Counts are 32-bit wherever the unit hands them on.
        if (counts[k] > std::numeric_limits<int32_t>::max()) failed = true;
        if (failed || unit->Staged[k].empty()) continue;
        sourceBytes[k] = size_t(counts[k]) * size_t(ElementSize[k]);
        if (unit->Staged[k].size() == 1) {
            source[k] = unit->Staged[k].front().Bytes();
            continue;
        }
        try {
            merged[k].reserve(sourceBytes[k]);
            for (const TVBOChunk& chunk : unit->Staged[k])
                merged[k].insert(merged[k].end(), chunk.Bytes(),
                                 chunk.Bytes() + size_t(chunk.Count) * size_t(ElementSize[k]));
            source[k] = merged[k].data();
        } catch (const std::bad_alloc&) {
            failed = true;
        }
    }

    // Indexes and positions are required. On this and the later failures the unit is emptied but
    // its slot stays open under VBOid, so the caller can stage everything again from the start.
    if (counts[0] == 0 || counts[1] == 0) {
        Print("Not has indexes or vertex arrays");
        *unit = TVBOunit();
        return -1;
    }
    if (failed) {
        Print("Error while compiling");
        *unit = TVBOunit();
        return -1;
    }
    unit->IndexCount = static_cast<int32_t>(counts[0]);
    unit->VertexCount = static_cast<int32_t>(counts[1]);

    const uint8_t* indexes = source[0];
    uint32_t largest = 0;
    for (size_t i = 0; i < size_t(unit->IndexCount); ++i) {
        uint32_t value = 0;
        std::memcpy(&value, indexes + i * 4, 4);
        largest = std::max(largest, value);
    }
    unit->MaxIndex = largest;
    // A largest index of 255 still fits a byte, 256 needs 16 bits and 65536 needs 32. For 36
    // indexes into 24 vertices the block takes 36 bytes instead of 144.
    if (unit->MaxIndex <= 0xFF) {
        unit->IndexType = GL_UNSIGNED_BYTE;
        unit->IndexSize = 1;
    } else if (unit->MaxIndex <= 0xFFFF) {
        unit->IndexType = GL_UNSIGNED_SHORT;
        unit->IndexSize = 2;
    } else {
        unit->IndexType = GL_UNSIGNED_INT;
        unit->IndexSize = 4;
    }
    // Without a context yet, the unit is packed as for client arrays and uploaded when first drawn.
    const bool context = WindowUp();
    const bool upload = UploadsAtCompile();
    // A unit kept in memory draws a kind lent for its life (AddBorrowed), handed over whole with one
    // element per position, where it lies; only the other kinds are copied into its vertex block.
    bool inPlace[VBOKinds] = {};
    size_t packed = 0;
    unit->VertexSize = 0;
    for (uint32_t k = 1; k < VBOKinds; ++k) {
        if (!source[k]) continue;
        unit->VertexSize += ElementSize[k];
        // All the conditions matter: an upload needs no lasting pointer, several chunks have no
        // single address, a copied chunk is released below, and a count that differs from the
        // positions needs the clipping or padding of the copy loop.
        inPlace[k] = !upload && unit->Staged[k].size() == 1 && unit->Staged[k].front().Borrowed &&
                     counts[k] == counts[1];
        if (!inPlace[k]) packed += size_t(unit->VertexCount) * size_t(ElementSize[k]);
    }

    try {
        // Every byte is written below, so neither block is cleared first.
        unit->IndexData.resize(size_t(unit->IndexCount) * size_t(unit->IndexSize));
        unit->VertexData.resize(packed);
    } catch (const std::bad_alloc&) {
        *unit = TVBOunit();
        Print("Error while compiling");
        return -1;
    }
    switch (unit->IndexSize) {
    case 1: Narrow<uint8_t>(indexes, size_t(unit->IndexCount), unit->IndexData.data()); break;
    case 2: Narrow<uint16_t>(indexes, size_t(unit->IndexCount), unit->IndexData.data()); break;
    default: std::memcpy(unit->IndexData.data(), indexes, size_t(unit->IndexCount) * 4); break;
    }
    size_t kindStart[VBOKinds] = {};
    size_t start = 0;
    for (uint32_t k = 1; k < VBOKinds; ++k) {
        if (!source[k] || inPlace[k]) continue;
        const size_t run = size_t(unit->VertexCount) * size_t(ElementSize[k]);
        // Surplus elements are cut off and missing ones padded. With 100 positions and 60 normals,
        // run is 1200 bytes, given is 720 and the last 480 are zeros.
        const size_t given = std::min(run, sourceBytes[k]);
        std::memcpy(unit->VertexData.data() + start, source[k], given);
        // A kind handed over with fewer elements than there are positions is padded with zeros,
        // so the draw never reads past what was given.
        std::memset(unit->VertexData.data() + start + given, 0, run - given);
        kindStart[k] = start;
        start += run;
    }
    uintptr_t lent[VBOKinds] = {};
    for (uint32_t k = 0; k < VBOKinds; ++k) {
        if (inPlace[k]) lent[k] = reinterpret_cast<uintptr_t>(source[k]);
        // Comes only after the copying, since source may point into these staged chunks. For a
        // borrowed chunk this drops just the record; the lender's array remains, and its address
        // is kept in lent.
        unit->Staged[k].clear();
        ReleaseBlock(merged[k]);
    }

    const uintptr_t vertexBase = reinterpret_cast<uintptr_t>(unit->VertexData.data());
    for (uint32_t k = 1; k < VBOKinds; ++k)
        unit->KindPtr[k] = !unit->HasKind[k] ? 0 : inPlace[k] ? lent[k] : vertexBase + kindStart[k];
    unit->KindPtr[0] = reinterpret_cast<uintptr_t>(unit->IndexData.data());
    if (upload) Upload(*unit);
    // Pending means no context existed, so the first draw uploads. With a context but no buffer
    // objects it stays false and the unit is drawn from memory for good.
    unit->UploadPending = !context;

    const int32_t result = VBOid;
    VBOid = -1;
    unit->Compiled = true;

    std::string list;
    for (uint32_t k = 0; k < VBOKinds; ++k)
        if (unit->HasKind[k])
            list +=
                " " + IntToStr(static_cast<int32_t>(k)) + ": " + IntToStr(static_cast<int32_t>(counts[k]));
    Print("Compile #" + IntToStr(result) + "\t(" + list + " )");

    // Checked once here rather than on every draw: such a unit would read outside its vertex block.
    if (unit->MaxIndex >= uint32_t(unit->VertexCount)) {
        // With 24 positions the highest usable index is 23. The unit's number is still returned,
        // so that it can be freed, but InRange turns down every draw of it.
        unit->Faulty = true;
        RefuseDraw(*unit, result);
    }
    return result;
}

void TVBO::Upload(TVBOunit& Unit) {
    // Every present kind holds VertexCount elements where it lies (packed into the vertex block, or
    // in the lender's array); the buffer takes them as one block in kind order.
    const size_t count = size_t(Unit.VertexCount);
    TArray<uint8_t> assembled;
    const TArray<uint8_t>* block = &Unit.VertexData;
    // If every kind was packed, the block is complete and goes up as it is. With 100 vertices,
    // packed positions and lent normals, VertexData has 1200 of the 2400 bytes needed, so a joined
    // copy is built.
    if (Unit.VertexData.size() != count * size_t(Unit.VertexSize)) {
        assembled.resize(count * size_t(Unit.VertexSize));
        size_t start = 0;
        for (uint32_t k = 1; k < VBOKinds; ++k) {
            if (!Unit.HasKind[k]) continue;
            const size_t run = count * size_t(ElementSize[k]);
            // KindPtr is still an address at this point; the loop at the end turns it into an
            // offset, so this copy has to come first.
            std::memcpy(assembled.data() + start, AsPointer(Unit.KindPtr[k]), run);
            start += run;
        }
        block = &assembled;
    }
    ext::glGenBuffersARB(1, &Unit.IndexBuffer);
    ext::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, Unit.IndexBuffer);
    ext::glBufferDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, GLsizeiptrARB(Unit.IndexData.size()),
                         Unit.IndexData.data(), GL_STATIC_DRAW_ARB);
    ext::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    ext::glGenBuffersARB(1, &Unit.VertexBuffer);
    ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, Unit.VertexBuffer);
    ext::glBufferDataARB(GL_ARRAY_BUFFER_ARB, GLsizeiptrARB(block->size()), block->data(),
                         GL_STATIC_DRAW_ARB);
    ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    // InRange still needs the indexes after the upload to check partial draws. IndexData is then
    // emptied, because InRange takes an empty IndexData as the sign to read the copy.
    Unit.IndexCopy = std::move(Unit.IndexData);
    Unit.IndexData.clear();
    ReleaseBlock(Unit.VertexData);
    size_t start = 0;
    for (uint32_t k = 1; k < VBOKinds; ++k) {
        if (!Unit.HasKind[k]) continue;
        // From here on a byte offset into the buffer: with 100 vertices, positions start at 0 and
        // normals at 1200. The lender's arrays are no longer read.
        Unit.KindPtr[k] = start;
        start += count * size_t(ElementSize[k]);
    }
    Unit.KindPtr[0] = 0;
}

void TVBO::Free(int32_t Index) {
    if (Ready("IVBO::Free")) FreeUnit(Index);
}

// Frees compiled units only; one still being filled is left to Clear. The slot is emptied rather
// than erased, so the other units keep their indexes. Buffer names of 0 mean nothing was uploaded.
void TVBO::FreeUnit(int32_t Index) {
    TVBOunit* unit = Unit(Index);
    if (!unit || !unit->Compiled) return;
    if (ext::glDeleteBuffersARB) {
        if (unit->IndexBuffer) ext::glDeleteBuffersARB(1, &unit->IndexBuffer);
        if (unit->VertexBuffer) ext::glDeleteBuffersARB(1, &unit->VertexBuffer);
    }
    Units[size_t(Index)].reset();
    Print("Free #" + IntToStr(Index));
}

void TVBO::SetOffset(int32_t Index, uint32_t Kind, int32_t Value) {
    TVBOunit* unit = Unit(Index);
    if (!unit || !unit->Compiled || Kind >= VBOKinds) return;
    // Counted in elements, not bytes, and kept for all later draws. The value is not checked here;
    // InRange refuses a negative or too large offset when drawing.
    unit->Offset[Kind] = Value;
}

bool TVBO::InRange(TVBOunit& Unit, int32_t Count) {
    if (Unit.Faulty) return false;
    const int64_t first = Unit.Offset[0];
    if (first < 0 || first + Count > Unit.IndexCount) return false;
    int64_t vertexOffset = 0;
    for (uint32_t k = 1; k < VBOKinds; ++k) {
        if (!Unit.HasKind[k]) continue;
        if (Unit.Offset[k] < 0) return false;
        vertexOffset = std::max<int64_t>(vertexOffset, Unit.Offset[k]);
    }
    // The quick test, with the largest index of the whole unit. For 100 vertices and a largest
    // index of 49, an offset of 50 reaches vertex 99 and passes; 51 reaches 100 and leaves the
    // decision to the scan below.
    if (int64_t(Unit.MaxIndex) + vertexOffset < Unit.VertexCount) return true;
    // Only part of the indexes is drawn, with the vertices moved on: the largest index of that
    // part decides. Remembered, since a caller draws the same part frame after frame.
    if (Unit.CheckedFirst != first || Unit.CheckedCount != Count) {
        uint32_t largest = 0;
        const TArray<uint8_t>& block = Unit.IndexData.empty() ? Unit.IndexCopy : Unit.IndexData;
        if (block.size() < (size_t(first) + size_t(Count)) * size_t(Unit.IndexSize)) return false;
        const uint8_t* p = block.data() + size_t(first) * size_t(Unit.IndexSize);
        for (int32_t i = 0; i < Count; ++i, p += Unit.IndexSize) {
            uint32_t value = 0;
            std::memcpy(&value, p, size_t(Unit.IndexSize));
            largest = std::max(largest, value);
        }
        // The remembered range does not go stale, since Rewrite refuses kind 0 and the indexes
        // stay as compiled.
        Unit.CheckedFirst = static_cast<int32_t>(first);
        Unit.CheckedCount = Count;
        Unit.CheckedMax = largest;
    }
    return int64_t(Unit.CheckedMax) + vertexOffset < Unit.VertexCount;
}

void TVBO::RefuseDraw(TVBOunit& Unit, int32_t Index) {
    if (Unit.Reported) return;
    Unit.Reported = true;
    Print("Access Violation on Render (" + IntToStr(Index) + ")");
}

void TVBO::Render(int32_t Index, uint32_t Mode, int32_t Count) { RenderUnit(Index, Mode, Count, false); }

void TVBO::DropIndexCopy(int32_t Index) {
    // Gives back the memory of an uploaded unit's copy. Draws that pass InRange's quick test go on
    // as before, but a partial draw that needs a new scan is then refused.
    if (TVBOunit* unit = Unit(Index)) ReleaseBlock(unit->IndexCopy);
}

void TVBO::RenderUnit(int32_t Index, uint32_t Mode, int32_t Count, bool AllTexCoords) {
    if (!Ready("IVBO::Render")) return;
    TVBOunit* unit = Unit(Index);
    if (!unit || !unit->Compiled) return;
    // A count of 0 means the rest: 36 indexes from offset 30 leave 6. An offset past the end gives
    // a negative count and is refused; one exactly at the end draws nothing.
    if (Count == 0) Count = unit->IndexCount - unit->Offset[0];
    if (Count < 0 || !InRange(*unit, Count)) {
        RefuseDraw(*unit, Index);
        return;
    }
    if (Count == 0) return;
    if (unit->UploadPending) {
        unit->UploadPending = false;
        if (BufferObjects()) Upload(*unit);
    }

    const bool buffers = unit->VertexBuffer != 0 && ext::glBindBufferARB;
    if (buffers) {
        // Bound before the pointer calls, because GL decides at each of them whether its argument
        // is an address or an offset in the bound buffer.
        ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, unit->VertexBuffer);
        ext::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, unit->IndexBuffer);
    }
    auto start = [&](uint32_t kind) {
        return AsPointer(unit->KindPtr[kind] + uintptr_t(unit->Offset[kind]) * uintptr_t(ElementSize[kind]));
    };
    // Texture coordinates only matter with a real texture bound: 0 is none and 1 is, as the
    // driver hands out names in order, the default texture made first.
    auto textured = [&](uint32_t stage) {
        return Reg.Tex && static_cast<uint32_t>(Reg.Tex->Bound[stage]) > 1 && ext::glClientActiveTextureARB;
    };
    const bool normals = unit->HasKind[2];
    const bool colours = unit->HasKind[3];
    // AllTexCoords hands over the first set whatever stage 0 has bound; the second set still
    // depends on a texture on stage 1.
    const bool tex0 =
        unit->HasKind[4] && (AllTexCoords ? ext::glClientActiveTextureARB != nullptr : textured(0));
    const bool tex1 = unit->HasKind[5] && textured(1);

    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, start(1));
    if (normals) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, 0, start(2));
    }
    if (colours) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, start(3));
    }
    if (tex0) {
        ext::glClientActiveTextureARB(GL_TEXTURE0_ARB);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 0, start(4));
    }
    if (tex1) {
        ext::glClientActiveTextureARB(GL_TEXTURE1_ARB);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 0, start(5));
    }

    // The index offset is scaled by the stored size: offset 30 in a 16-bit unit skips 60 bytes.
    glDrawElements(Mode, Count, unit->IndexType,
                   AsPointer(unit->KindPtr[0] + uintptr_t(unit->Offset[0]) * uintptr_t(unit->IndexSize)));

    // Stage 1 is undone before stage 0, so the selection ends on stage 0. An array left enabled
    // would be read by the next draw.
    if (tex1) {
        ext::glClientActiveTextureARB(GL_TEXTURE1_ARB);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    if (tex0) {
        ext::glClientActiveTextureARB(GL_TEXTURE0_ARB);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    } else if (tex1) {
        // Client state selection goes back to stage 0, where the rest of the engine expects it.
        ext::glClientActiveTextureARB(GL_TEXTURE0_ARB);
    }
    if (colours) glDisableClientState(GL_COLOR_ARRAY);
    if (normals) glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    if (buffers) {
        ext::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
        ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    }
}

// Reads the file into a new mesh of Reg.ASE, which keeps it, and builds the unit from that. A mesh
// without vertices or faces builds no unit.
int32_t TVBO::LoadMesh(const char* FileName) {
    if (!Running("IVBO::LoadMesh")) return 0;
    const std::string name = FileName ? FileName : "";
    TFileHandle file = FileOpen(name.c_str(), false);
    if (!FileValid(file)) {
        Print("Error Loading\"" + name + "\" file not found");
        return 0;
    }
    if (!Reg.ASE) {
        FileClose(file);
        return 0;
    }
    const int32_t index = Reg.ASE->NewMesh();
    TMesh& mesh = *Reg.ASE->Meshes[size_t(index)];
    mesh.Used = true;
    Reg.ASE->ReadMesh(name, file, index);
    if (mesh.VertexCount == 0 || mesh.FaceCount == 0) {
        FileClose(file);
        return 0;
    }
    const int32_t unit = Reg.ASE->BuildUnit(mesh);
    mesh.VBOUnit = unit;
    FileClose(file);
    Print("Load  SID: " + IntToStr(unit) + "\t" + name);
    return unit;
}

bool TVBO::Rewrite(int32_t Index, uint32_t Kind, const void* Data) {
    TVBOunit* unit = Unit(Index);
    // Indexes cannot be rewritten, as MaxIndex, the index type and the remembered range were
    // worked out from them. Data must hold VertexCount elements; there is no count to check it by.
    if (!unit || !unit->Compiled || Kind == 0 || Kind >= VBOKinds || !unit->HasKind[Kind] || !Data)
        return false;
    const size_t bytes = size_t(unit->VertexCount) * size_t(ElementSize[Kind]);
    if (unit->VertexBuffer && !unit->UploadPending) {
        if (!ext::glBufferSubDataARB || !ext::glBindBufferARB) return false;
        ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, unit->VertexBuffer);
        ext::glBufferSubDataARB(GL_ARRAY_BUFFER_ARB, GLintptrARB(unit->KindPtr[Kind]), GLsizeiptrARB(bytes),
                                Data);
        ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        return true;
    }
    // In memory the kind lies in the unit's own block unless it was lent, and a lender's array is
    // not the unit's to write.
    const uintptr_t start = reinterpret_cast<uintptr_t>(unit->VertexData.data());
    // An address outside VertexData means the kind was lent. A unit awaiting its upload takes the
    // new values here and uploads them at its first draw.
    if (unit->KindPtr[Kind] < start || unit->KindPtr[Kind] + bytes > start + unit->VertexData.size())
        return false;
    std::memcpy(reinterpret_cast<void*>(unit->KindPtr[Kind]), Data, bytes);
    return true;
}

bool TVBO::ReadsBuffers() { return BufferObjects() && ext::glGetBufferSubDataARB; }

bool TVBO::ReadBack(int32_t Index, uint32_t Kind, void* Out, size_t Bytes) {
    TVBOunit* unit = Unit(Index);
    if (!unit || !unit->Compiled || Kind >= VBOKinds || !unit->HasKind[Kind] || !Out) return false;
    const bool indexes = Kind == 0;
    const size_t count = size_t(indexes ? unit->IndexCount : unit->VertexCount);
    const size_t size = size_t(indexes ? unit->IndexSize : ElementSize[Kind]);
    // Indexes are given out as 32-bit whatever their stored size: 36 of them need Bytes to be 144
    // even when the unit keeps them in 36 bytes.
    if (Bytes != count * (indexes ? 4 : size)) return false;
    auto* out = static_cast<uint8_t*>(Out);
    if (unit->VertexBuffer && !unit->UploadPending) {
        if (!ReadsBuffers()) return false;
        const GLenum target = indexes ? GL_ELEMENT_ARRAY_BUFFER_ARB : GL_ARRAY_BUFFER_ARB;
        ext::glBindBufferARB(target, indexes ? unit->IndexBuffer : unit->VertexBuffer);
        ext::glGetBufferSubDataARB(target, GLintptrARB(indexes ? 0 : unit->KindPtr[Kind]),
                                   GLsizeiptrARB(count * size), out);
        ext::glBindBufferARB(target, 0);
    } else {
        const uint8_t* from =
            indexes ? unit->IndexData.data() : static_cast<const uint8_t*>(AsPointer(unit->KindPtr[Kind]));
        if (indexes && unit->IndexData.size() != count * size) return false;
        std::memcpy(out, from, count * size);
    }
    // Narrow indexes were read into the front of Out: widened from the last, each lands at or
    // after where it was read, past what is still to widen.
    if (indexes && size < 4)
        for (size_t i = count; i-- > 0;) {
            // Three one-byte indexes lie at bytes 0, 1 and 2. The last is written to 8..11, the
            // next to 4..7 and the first to 0..3; starting from the front, the first write would
            // destroy the other two.
            uint16_t narrow = 0;
            if (size == 2) std::memcpy(&narrow, out + i * 2, 2);
            const uint32_t value = size == 1 ? out[i] : narrow;
            std::memcpy(out + i * 4, &value, 4);
        }
    return true;
}
