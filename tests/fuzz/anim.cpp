// Animated models (.mxa): read through the engine's loader by name and from memory; what reads must
// write back to the same bytes, and its pose is worked out for every clip at its start, middle and
// end and past both, with every mesh skinned by it.
#include <cstdlib>
#include <vector>

#include "fuzz_support.h"
#include "orvex/anim.h"
#include "scene/anim.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    fuzz_support::StartEngine();
    fuzz_support::WriteInput("case.mxa", Data, Size);
    const int32_t loaded = AnimLoad("case.mxa");
    TAnimModel model;
    std::string why;
    const bool decoded = DecodeAnimModel(Data, Size, model, why);
    if ((loaded != 0) != decoded) std::abort();
    if (loaded) AnimUnload(loaded);
    if (!decoded) {
        if (why.empty() || !model.Nodes.empty() || !model.Meshes.empty()) std::abort();
        return 0;
    }
    const std::vector<uint8_t> bytes = EncodeAnimModel(model);
    if (bytes.size() > Size || !std::equal(bytes.begin(), bytes.end(), Data)) std::abort();

    std::vector<TTrs> locals(model.Nodes.size()), other(model.Nodes.size());
    std::vector<TMat34> globals(model.Nodes.size()), joints(anim_limits::MaxJoints);
    std::vector<TAnimVec3> positions, normals;
    for (const TAnimClip& clip : model.Clips)
        for (float t : {-1.0f, 0.0f, clip.Duration / 3, clip.Duration, clip.Duration + 1}) {
            SampleClip(model, clip, t, locals.data());
            SampleClip(model, model.Clips.front(), t / 2, other.data());
            BlendPoses(locals.data(), other.data(), locals.size(), 0.5f);
            PlaceNodes(model, locals.data(), globals.data());
            for (const TAnimMesh& mesh : model.Meshes) {
                positions.resize(mesh.Positions.size());
                normals.resize(mesh.Positions.size());
                SkinMesh(mesh, globals.data(), joints.data(), positions.data(), normals.data());
            }
        }
    return 0;
}
