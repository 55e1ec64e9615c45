// Scene files (.mxss) in a folder beside a small mesh: loaded and drawn. A loaded scene has one
// item per entry, and every mesh it names is a slot of the mesh table (or 0).
#include <cstdlib>
#include <filesystem>

#include "core/eng.h"
#include "fuzz_support.h"
#include "orvex/orvex.h"
#include "scene/ase.h"

namespace {

// A one-triangle mesh file (version 47, colour kind) that scene entries may name as "m.mxs".
const uint8_t Triangle[] = {47,   0,    0x7E, 0x7E, 1, 0, 0, 0, 3, 0,    0,    0, 1, 0, 0,    0,    0,
                            0,    0,    0,    0,    0, 0, 0, 0, 0, 0x80, 0x3E, 0, 0, 0, 0x3F, 0,    0,
                            0x40, 0x3F, 0,    0,    0, 0, 0, 0, 0, 0,    0,    0, 0, 0, 0,    0,    0x80,
                            0x3F, 0,    0,    0,    0, 0, 0, 0, 0, 0,    0,    0, 0, 0, 0,    0x80, 0x3F,
                            0,    0,    0,    0,    0, 0, 0, 0, 1, 0,    0,    0, 2, 0, 0,    0};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    fuzz_support::StartEngine();
    static bool folder = false;
    if (!folder) {
        std::filesystem::create_directories("Scenes");
        folder = true;
    }
    fuzz_support::WriteInput("Scenes/m.mxs", Triangle, sizeof Triangle);
    fuzz_support::WriteInput("Scenes/case.mxss", Data, Size);
    auto* ase = static_cast<TASE*>(ASE.Get());
    const int32_t index = ASE->LoadScene("Scenes/case.mxss");
    if (index < 0 || size_t(index) >= ase->Scenes.size()) std::abort();
    const TScn& scene = ase->Scenes.back();
    if (scene.Loaded) {
        if (scene.Items.size() != size_t(scene.Count)) std::abort();
        for (const TScnItem& item : scene.Items)
            // 0 for a mesh that did not load (which may have taken no slot at all).
            if (item.Mesh < 0 || (item.Mesh > 0 && size_t(item.Mesh) >= ase->Meshes.size())) std::abort();
        ASE->RenderScene(index);
    } else if (!scene.Items.empty() || scene.Count != 0) {
        std::abort();
    }
    return 0;
}
