// The mesh manager: decodes .mxs meshes into TMesh records and .mxss scenes into lists of
// meshes with textures, and draws them in immediate mode or through vertex-buffer units.
// Depends on the file functions, the log, the vector object, the texture and vertex-buffer managers.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/com.h"
#include "core/eng.h"
#include "core/noinit.h"
#include "orvex/interfaces.h"
#include "orvex/sys_main.h"
#include "scene/collide.h"

/// Three corner indexes of a triangle.
using TFace = std::array<int32_t, 3>;

/// One decoded mesh file. A refused or empty file leaves every count 0 and every array empty.
struct TMesh {
    bool Used = false;
    int32_t VBOUnit = 0;
    bool HasColor = false;
    bool HasMaterial = false;
    bool HasTexture = false;
    float Color[3] = {};
    float Ambient[3] = {};
    float Diffuse[3] = {};
    float Specular[3] = {};
    float Shininess = 0;
    int32_t FaceCount = 0;
    int32_t VertexCount = 0;
    int32_t TexFaceCount = 0;
    int32_t TexVertexCount = 0;
    TArray<TFace> Faces;
    TArray<TVec3> Vertices;
    TArray<TVec3> Normals; ///< three per face, in corner order, or empty
    TArray<TVec2> TexVerts;
    TArray<TFace> TexFaces;
    /// Bounds and the hierarchy the queries use (scene/collide.h), made at the first query.
    std::shared_ptr<TMeshShape> Shape;
};

struct TScnItem {
    bool HasTexture = false;
    int32_t Mesh = 0;
    int32_t Texture = 0;
    std::string TextureFile; ///< the texture still to load (the scene was read before the window)
};

struct TScn {
    bool Loaded = false;
    int32_t Count = 0;
    std::vector<TScnItem> Items;
};

class TASE : public TInterface<IASE> {
public:
    TASE() = default;
    ~TASE() override;

    int32_t LoadScene(const char* FileName) override;
    void RenderScene(int32_t Scene) override;
    int32_t LoadMesh(const char* FileName, bool CalcNormals) override;
    void RenderMesh(int32_t Mesh, bool UseVBO) override;
    void Reserved() override {}

    /// Takes the first unused slot (in practice always a new one) with a fresh, empty mesh.
    int32_t NewMesh();
    /// Decodes the open File, at its start, into mesh Index. False when the version is wrong or the
    /// file is damaged; the mesh is then empty (counts 0) and a line says why. FileName is for messages.
    /// Without KeepNormals the normal block is checked but not read (Normals stays empty), for a
    /// caller that computes them.
    bool ReadMesh(const std::string& FileName, TFileHandle File, int32_t Index, bool KeepNormals = true);
    /// Replaces the normals of mesh Index with one flat normal per triangle (zero for a degenerate one).
    void ComputeNormals(int32_t Index);
    /// Hands the mesh's arrays to the vertex-buffer manager and compiles them; returns the unit, -1 on
    /// failure. The unit pairs each corner's normal and texture coordinate with its position as the
    /// immediate path does: where the file's lists read by vertex would not, from lists made for it.
    int32_t BuildUnit(TMesh& Mesh);

    std::vector<std::unique_ptr<TMesh>> Meshes;
    std::vector<TScn> Scenes;
    /// Whether RenderScene culls, and what it drew and skipped (scene/collide.h).
    TCullState Cull;

private:
    void Print(const std::string& Text);
    /// The window guard with this subsystem's log tag.
    bool Ready(const char* Call) { return WindowReady("Scene   : ", Call); }
    /// The shut-down guard, for what needs no window (reading mesh and scene files).
    bool Running(const char* Call) { return EngineRunning("Scene   : ", Call); }
    /// Loads the texture a scene item names (group 1, as the scene loader does) and forgets the name.
    void LoadItemTexture(TScnItem& Item);
    /// Per-vertex lists in which every corner of the mesh finds its own normal and texture coordinate.
    struct TCornerLists {
        std::vector<TFace> Faces;    ///< renumbered faces; empty when the mesh's own serve
        std::vector<TVec3> Vertices; ///< the mesh's vertices and their copies; empty when none was copied
        std::vector<TVec3> Normals;  ///< one per vertex; empty when the mesh has none
        std::vector<TVec2> TexVerts; ///< one per vertex; empty unless the mesh is textured
    };
    /// Whether the mesh's own lists, read by vertex index, give every corner the normal and texture
    /// coordinate the immediate path sends for it (one vertex per corner, or shared vertices whose
    /// corners agree).
    static bool CornersMatchVertices(const TMesh& Mesh);
    /// The mesh's vertices, each repeated once for every other normal and texture coordinate its
    /// corners carry, with the faces renumbered to match.
    static TCornerLists CornerLists(const TMesh& Mesh);
};
