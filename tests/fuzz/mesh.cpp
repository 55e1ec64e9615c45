// Mesh files (.mxs): loaded with and without computed normals, the slot whole (arrays matching
// their counts, every index inside its array) and drawn both ways.
#include <cstdlib>

#include "core/eng.h"
#include "fuzz_support.h"
#include "orvex/orvex.h"
#include "scene/ase.h"

namespace {

// Aborts at the first broken rule, which the fuzzer reports as a crash. The sizes are matched
// first, so the index checks against the counts also bound the arrays.
void CheckWhole(const TMesh& m) {
    if (m.Vertices.size() != size_t(m.VertexCount) || m.Faces.size() != size_t(m.FaceCount)) std::abort();
    // Normals may be absent; otherwise there are three entries per face, not one per vertex: 2
    // faces need 6.
    if (!m.Normals.empty() && m.Normals.size() != m.Faces.size() * 3) std::abort();
    for (const auto& face : m.Faces)
        for (int32_t i : face)
            if (i < 0 || i >= m.VertexCount) std::abort();
    if (m.HasTexture) {
        if (m.TexVerts.size() != size_t(m.TexVertexCount) || m.TexFaces.size() != size_t(m.TexFaceCount))
            std::abort();
        // Texture faces index TexVerts, so their limit is TexVertexCount, whatever VertexCount is.
        for (const auto& face : m.TexFaces)
            for (int32_t i : face)
                if (i < 0 || i >= m.TexVertexCount) std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    fuzz_support::StartEngine();
    fuzz_support::WriteInput("case.mxs", Data, Size);
    auto* ase = static_cast<TASE*>(ASE.Get());
    for (bool calcNormals : {false, true}) {
        const int32_t index = ASE->LoadMesh("case.mxs", calcNormals);
        // Takes the last slot, not index, so the check runs even when index is not positive and
        // nothing is drawn.
        const TMesh& m = *ase->Meshes.back();
        CheckWhole(m);
        if (index > 0) {
            ASE->RenderMesh(index, false);
            ASE->RenderMesh(index, true);
        }
    }
    return 0;
}
