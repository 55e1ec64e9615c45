// orvex-import's animated models: in the reader's process, an Assimp scene with a skeleton or clips
// becomes the engine's .mxa bytes (node tree, skinned meshes, clips), refused with a line when it
// breaks a rule or a limit of the format; on the tool's side, the checked bytes get their texture
// names and a summary. Kept apart from tools/mesh, whose vector type shares the engine's name.
// Depends on Assimp and the engine's scene/anim.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "import_reader.h"
#include "import_wire.h"

struct aiScene;
struct aiMaterial;

/// Whether the scene has anything to play: a mesh with bones, or a clip that moves a node.
bool SceneIsAnimated(const aiScene& Scene);

/// Reads the scene's materials into a part: its colours and the index of its texture in the model.
using TMaterialReader = std::function<void(const aiMaterial* Material, TReadPart& Part)>;

/// The scene as an animated model into Model.Animated and Model.AnimatedTextures (one texture
/// index a mesh, -1 for none), the textures through Material. False with Why (one phrase) for a
/// bone weight that is not a number or weights that sum to zero, a bone naming no node, key frame
/// times out of order, or anything over the format's limits.
bool ReadAnimatedScene(const aiScene& Scene, const TReaderJob& Job, const TMaterialReader& Material,
                       TReadModel& Model, std::string& Why);

/// What an animated model holds, for the summary line.
struct TAnimSummary {
    uint32_t Meshes = 0, Nodes = 0, Bones = 0;
    uint64_t Triangles = 0;
    std::vector<std::pair<std::string, float>> Clips; ///< name and seconds
};

/// The .mxa file from the checked bytes of the reader (DecodeReadModel passed them) with each
/// mesh's texture file name (empty for none); false with Why when the names do not fit.
bool FinishAnimated(const TWireBytes& Model, const std::vector<std::string>& Textures, TWireBytes& File,
                    TAnimSummary& Summary, std::string& Why);
