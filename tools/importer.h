// Model import for orvex-import: a model file of the formats it reads becomes an .mxss scene with one .mxs mesh a
// part and its textures as TGA files beside it. Everything is built and checked in memory first,
// so a refused model leaves nothing behind; Assimp reads it in a confined child process.
// Depends on import_sandbox, import_reader, libpng, TurboJPEG and tools/mesh, tga.
#pragma once

#include <assimp/postprocess.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "import_limits.h"
#include "import_sandbox.h"

/// Scene entries hold names of at most this many bytes.
constexpr size_t SceneNameMax = 64;

struct TImportOptions {
    std::string Input;   ///< any model file Assimp reads
    std::string Output;  ///< the .mxss file; meshes and textures go beside it
    double Scale = 1;    ///< applied to every position after the axis turn
    bool UpZ = false;    ///< the file is already z-up; by default it is taken as y-up and turned
    bool Single = false; ///< merge every part into one .mxs
    bool Strict = false; ///< a texture that would be dropped refuses the model instead
    /// Drop: the static scene even for a model with a skeleton or clips (--static). Otherwise a
    /// model with either, or any model when Output ends in .mxa, gives an animated model (.mxa).
    bool Static = false;
    TReaderLimits Limits; ///< on the reader's process
};

struct TImportSummary {
    uint32_t Meshes = 0;    ///< .mxs files written
    uint64_t Triangles = 0; ///< triangles in them
    uint32_t Textures = 0;  ///< texture files written
    uint64_t DroppedLines = 0, DroppedPoints = 0;
    uint32_t DroppedTextures = 0; ///< textures missing, outside the folder or not decodable
    std::string Notes;            ///< why textures were dropped, one "; "-separated phrase each
    /// An animated model: the file written (the .mxa in place of Output), and what it holds.
    std::string Written;
    uint32_t Nodes = 0, Bones = 0;
    std::vector<std::pair<std::string, float>> Clips; ///< name and seconds
    /// A scene's bounds where the engine draws it (y up), found as its SceneBounds finds them:
    /// the box around every mesh, and a sphere about the box's centre around each mesh's own
    /// sphere. Not made for an animated model.
    bool Bounded = false;
    float BoxMin[3] = {0, 0, 0}, BoxMax[3] = {0, 0, 0}, Centre[3] = {0, 0, 0};
    float Radius = 0;
    int64_t ReaderPeakKiB = 0; ///< the most memory the reader's process held resident
};

/// The Assimp post-processing this import asks for: triangles, split by primitive kind, flat
/// normals where the file has none, texture coordinates with v = 0 on the picture's first row.
constexpr unsigned ImportPostProcess =
    aiProcess_Triangulate | aiProcess_SortByPType | aiProcess_FindDegenerates | aiProcess_FindInvalidData |
    aiProcess_GenNormals | aiProcess_GenUVCoords | aiProcess_TransformUVCoords | aiProcess_FlipUVs |
    aiProcess_ValidateDataStructure;

/// Converts Options.Input into Options.Output (or, for an animated model, the .mxa of that name). False with Error set to one line when the model
/// cannot be read, is damaged or hostile, or breaks a limit; nothing is written then.
bool ImportModel(const TImportOptions& Options, TImportSummary& Summary, std::string& Error);

/// Name made fit for a scene entry: characters other than letters, digits, '-', '_' and '.'
/// become '_'; a result longer than Max bytes keeps its head and ends in '~', eight hex digits of
/// a hash of the whole name, and Extension, so different long names stay different.
std::string EntryName(const std::string& Base, const std::string& Extension, size_t Max = SceneNameMax);

/// The summary line the tool prints.
std::string SummaryLine(const TImportOptions& Options, const TImportSummary& Summary);
