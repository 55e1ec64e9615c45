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

/// The vertex lists a mesh's vertex-buffer unit draws where they lie: one vertex for each distinct
/// corner (position, normal and texture coordinate alike, bit for bit), in the order the corners
/// first name them. The unit keeps its own copy of the indexes.
struct TUnitLists {
    TArray<TVec3> Positions;
    TArray<TVec3> Normals;   ///< one per vertex, or empty when the mesh has none
    TArray<TVec2> TexCoords; ///< one per vertex, or empty unless the mesh is textured
};

/// One decoded mesh file. A refused or empty file leaves every count 0 and every array empty.
/// Once the driver holds the mesh's unit in buffer objects, Normals, TexVerts and TexFaces are
/// released (DrawListsReleased): only the unit draws them. Vertices and Faces go too where the
/// driver can read its buffers back (ShapeListsReleased), the bounds made first: the first ray or
/// sweep reads them back from the unit (TASE::ShapeLists).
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
    std::string FileName; ///< the file it was read from, for a reader that needs its lists again
    /// The unit's lists while it reads them where they lie (compiled before the context, or kept in
    /// client arrays); empty once it is in buffer objects.
    TUnitLists UnitLists;
    bool DrawListsReleased = false;
    /// Vertices and Faces are given up until TASE::ShapeLists reads them back from the unit.
    bool ShapeListsReleased = false;
    /// What drawing the mesh face by face leaves current: its last corner's normal and texture
    /// coordinate, set again after the unit's arrays, which leave them alone.
    bool EndsWithNormal = false;
    bool EndsWithTexCoord = false;
    TVec3 EndNormal = {0, 0, 0};
    TVec2 EndTexCoord = {0, 0};
};

struct TScnItem {
    bool HasTexture = false;
    int32_t Mesh = 0;
    int32_t Texture = 0;
    std::string TextureFile; ///< the texture still to load (the scene was read before the window)
};

struct TScn {
    bool Loaded = false;
    bool Whole = false; ///< read without a fault, and every mesh it names loaded
    int32_t Count = 0;
    std::vector<TScnItem> Items;
};

class TASE : public TInterface<IASE> {
public:
    TASE();
    ~TASE() override;

    int32_t LoadScene(const char* FileName) override;
    void RenderScene(int32_t Scene) override;
    int32_t LoadMesh(const char* FileName, bool CalcNormals) override;
    void RenderMesh(int32_t Mesh, bool UseVBO) override;
    void Reserved() override {}

    /// How LoadMeshWith gives a mesh its normals: computed flat (the file's are not read), the
    /// file's kept (none when it has none), or the file's kept and flat ones where it has none.
    enum class TNormals { Compute, Keep, KeepOrCompute };
    /// LoadMesh with the normals chosen.
    int32_t LoadMeshWith(const char* FileName, TNormals Normals);
    /// LoadScene, its meshes keeping the normals their files carry when KeepNormals is set.
    int32_t LoadSceneWith(const char* FileName, bool KeepNormals);

    /// Takes the first unused slot (in practice always a new one) with a fresh, empty mesh.
    int32_t NewMesh();
    /// Decodes the open File, at its start, into mesh Index. False when the version is wrong or the
    /// file is damaged; the mesh is then empty (counts 0) and a line says why. FileName is for messages.
    /// Without KeepNormals the normal block is checked but not read (Normals stays empty), for a
    /// caller that computes them.
    bool ReadMesh(const std::string& FileName, TFileHandle File, int32_t Index, bool KeepNormals = true);
    /// Replaces the normals of mesh Index with one flat normal per triangle (zero for a degenerate one).
    void ComputeNormals(int32_t Index);
    /// Builds the mesh's vertex-buffer unit from its distinct corners (MergeCorners) and compiles it;
    /// returns the unit, -1 on failure. Drawn, it gives every corner the normal and texture
    /// coordinate the face-by-face path sends for it.
    int32_t BuildUnit(TMesh& Mesh);
    /// Merges the mesh's corners into the working lists: identical ones share a vertex. False, with
    /// nothing merged, for more corners than 32-bit indexes can name.
    bool MergeCorners(const TMesh& Mesh);
    /// Mesh's Vertices and Faces for the queries of its shape: where they were given up, read back
    /// from its unit, the unit's vertex positions with each face's corners in the file's face order
    /// (so every face keeps its number and its corners' positions). False, both lists empty, when
    /// they cannot be read (no window, the unit freed, or a driver that reads back nothing whole).
    static bool ShapeLists(TMesh& Mesh);
    /// Draws the mesh's arrays with one glBegin/glEnd pair a face: for a mesh without a unit.
    static void DrawFaces(const TMesh& Mesh);
    /// Item Item of Scene as RenderScene draws it; false, drawing nothing, for an index of neither.
    bool RenderItem(int32_t Scene, int32_t Item);
    /// The item's texture, loaded first when the scene was read before the window.
    uint32_t ItemTexture(TScnItem& Item);

    std::vector<std::unique_ptr<TMesh>> Meshes;
    std::vector<TScn> Scenes;
    /// Whether RenderScene culls, and what it drew and skipped (scene/collide.h).
    TCullState Cull;

private:
    /// What merging corners works in (ase.cpp), kept from one mesh to the next while it is small, so
    /// that a scene's meshes reuse its pages rather than fault in new ones each.
    struct TCornerMerge;
    std::unique_ptr<TCornerMerge> Merge;

    void Print(const std::string& Text);
    /// The window guard with this subsystem's log tag.
    bool Ready(const char* Call) { return WindowReady("Scene   : ", Call); }
    /// The shut-down guard, for what needs no window (reading mesh and scene files).
    bool Running(const char* Call) { return EngineRunning("Scene   : ", Call); }
    /// Loads the texture a scene item names (group 1, as the scene loader does) and forgets the name.
    void LoadItemTexture(TScnItem& Item);
    /// Gives up the lists only the unit draws once the driver holds them (the unit is in buffer
    /// objects), and the unit's copy of its indexes, which a whole mesh's draw never reads; and the
    /// positions and faces, its bounds made first, when the driver can read them back.
    void ReleaseDrawLists(TMesh& Mesh);
};
