// The ideal reference frame. At build time the level is walked in the order DrawLevel draws it,
// following the state each draw inherits (the bound texture, the colour, the specular material,
// the last texture coordinate), and each triangle or quad is written in world space to the group
// of its state. A frame then binds the buffer once and draws each group: the state changes left
// are the ones that give the level its pixels (a texture, a colour and a material a group).
#include "frame_ideal.h"

#include <orvex/gl.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "orvex/orvex.h"
#include "scene/ase.h"
#include "vx_3d.h"
#include "vx_batch.h"
#include "vx_var.h"

namespace {

/// What a draw takes from the state it inherits: the texture, the colour (ambient and diffuse,
/// which follow it), and the specular material.
struct TLook {
    uint32_t Texture = 0;
    float Color[3] = {1, 1, 1};
    float Specular[4] = {0, 0, 0, 1}; ///< OpenGL's start values
    float Shininess = 0;

    bool operator==(const TLook& Other) const { return std::memcmp(this, &Other, sizeof(TLook)) == 0; }
};

struct TGroup {
    TLook Look;
    std::vector<TBoxCorner> Quads, Triangles;
    int32_t First = 0; ///< in the buffer: the quads, then the triangles
};

struct TIdeal {
    std::vector<TGroup> Groups;
    GLuint Buffer = 0;
    /// What the game's level leaves for the hero: its texture, material and texture coordinate.
    TLook End;
    float EndTexCoord[2] = {};
    float EndNormal[3] = {};
};
TIdeal Ideal;

/// The walk's current state, as the call-by-call frame leaves it after each draw.
struct TWalk {
    TLook Look;
    float TexCoord[2] = {};
    float Normal[3] = {};
    std::vector<TGroup>* Groups = nullptr;

    TGroup& Group() {
        for (TGroup& g : *Groups)
            if (g.Look == Look) return g;
        Groups->push_back({Look, {}, {}, 0});
        return Groups->back();
    }
    void SetMaterial(const TMesh& Mesh) {
        std::memcpy(Look.Specular, Mesh.Specular, sizeof(Mesh.Specular));
        Look.Specular[3] = 1;
        Look.Shininess = Mesh.Shininess * 128.0f;
    }
};

const TMesh* MeshOf(int32_t Mesh) {
    auto* ase = dynamic_cast<TASE*>(ASE.Get());
    if (!ase || Mesh < 0 || size_t(Mesh) >= ase->Meshes.size() || !ase->Meshes[size_t(Mesh)]) return nullptr;
    return ase->Meshes[size_t(Mesh)].get();
}

void AddBox(TWalk& Walk, float X, float Y, float Z, float SX, float SY, float SZ, float Tile) {
    TBoxCorner corners[24];
    BoxCorners(X, Y, Z, SX, SY, SZ, Tile, corners);
    const float white[3] = {1, 1, 1};
    std::memcpy(Walk.Look.Color, white, sizeof(white));
    std::vector<TBoxCorner>& quads = Walk.Group().Quads;
    quads.insert(quads.end(), corners, corners + 24);
    const TBoxCorner& last = corners[23];
    Walk.TexCoord[0] = last.S, Walk.TexCoord[1] = last.T;
    Walk.Normal[0] = last.NX, Walk.Normal[1] = last.NY, Walk.Normal[2] = last.NZ;
}

// DrawFrame's backdrop box and its four quads of the frame texture.
void AddFrame(TWalk& Walk) {
    Walk.Look.Texture = TexBackdrop;
    AddBox(Walk, 1, 0, 0, 32, -22, -32, 10);
    Walk.Look.Texture = TexFrame;
    TBoxCorner quads[16];
    FrameCorners(quads);
    std::vector<TBoxCorner>& group = Walk.Group().Quads;
    group.insert(group.end(), quads, quads + 16);
    Walk.TexCoord[0] = 32, Walk.TexCoord[1] = 0;
    Walk.Normal[0] = 0, Walk.Normal[1] = -1, Walk.Normal[2] = 0;
}

// The lists of each mesh as its file holds them: once the driver holds a mesh's vertex buffer the
// engine keeps only its positions and faces, so the reference reads the file again (once a mesh).
TASE Files;
std::vector<int32_t> FileMeshes; // by the engine's mesh index: the index in Files, -1 not read yet

const TMesh* ListsOf(const TMesh& Mesh, int32_t Index) {
    if (!Mesh.DrawListsReleased) return &Mesh;
    if (size_t(Index) >= FileMeshes.size()) FileMeshes.resize(size_t(Index) + 1, -1);
    int32_t& read = FileMeshes[size_t(Index)];
    if (read < 0) {
        TFileHandle file = FileOpen(Mesh.FileName.c_str(), false);
        if (!FileValid(file)) return nullptr;
        read = Files.NewMesh();
        Files.Meshes[size_t(read)]->Used = true;
        Files.ReadMesh(Mesh.FileName, file, read);
        FileClose(file);
    }
    return Files.Meshes[size_t(read)].get();
}

// A mesh at cell (X, Y) as RenderMesh draws it from its vertex buffer, moved into world space: the
// cell's offset and the file's z axis turned up (x, y, z to x, z, -y).
void AddMesh(TWalk& Walk, int32_t Mesh, int32_t X, int32_t Y) {
    const TMesh* mesh = MeshOf(Mesh);
    if (!mesh) return;
    if (mesh->HasMaterial) {
        std::memcpy(Walk.Look.Color, mesh->Diffuse, sizeof(mesh->Diffuse));
        Walk.SetMaterial(*mesh);
    } else if (mesh->HasColor) {
        std::memcpy(Walk.Look.Color, mesh->Color, sizeof(mesh->Color));
    } else {
        const float white[3] = {1, 1, 1};
        std::memcpy(Walk.Look.Color, white, sizeof(white));
    }
    const TMesh* lists = ListsOf(*mesh, Mesh);
    if (!lists) return;
    // Each corner with its own normal and texture coordinate, as the vertex buffer draws it; texture
    // coordinates are used only with a texture of the game's bound.
    const bool hasNormals = lists->Normals.size() >= lists->Faces.size() * 3;
    const bool hasTexVerts =
        lists->HasTexture && lists->TexFaces.size() >= lists->Faces.size() && Walk.Look.Texture > 1;
    std::vector<TBoxCorner>& out = Walk.Group().Triangles;
    for (size_t f = 0; f < lists->Faces.size(); ++f)
        for (size_t k = 0; k < 3; ++k) {
            const TVec3& v = lists->Vertices[size_t(lists->Faces[f][k])];
            TBoxCorner c{Walk.TexCoord[0], Walk.TexCoord[1], Walk.Normal[0], Walk.Normal[1],
                         Walk.Normal[2],   v.x + float(X),   v.z - float(Y), -v.y};
            if (hasNormals) {
                const TVec3& n = lists->Normals[f * 3 + k];
                c.NX = n.x, c.NY = n.z, c.NZ = -n.y;
            }
            if (hasTexVerts) {
                const TVec2& t = lists->TexVerts[size_t(lists->TexFaces[f][k])];
                c.S = t.x, c.T = t.y;
            }
            out.push_back(c);
        }
    // What RenderMesh leaves current after its arrays: its last corner's normal and texture
    // coordinate.
    if (mesh->EndsWithNormal)
        Walk.Normal[0] = mesh->EndNormal.x, Walk.Normal[1] = mesh->EndNormal.y,
        Walk.Normal[2] = mesh->EndNormal.z;
    if (mesh->EndsWithTexCoord)
        Walk.TexCoord[0] = mesh->EndTexCoord.x, Walk.TexCoord[1] = mesh->EndTexCoord.y;
}

// The material the level starts a frame with: the one the frame before left, the hero's or the
// last level mesh's with a material of its own.
void StartMaterial(TWalk& Walk) {
    const TMesh* hero = HeroVisible ? MeshOf(MeshHero) : nullptr;
    if (hero && hero->HasMaterial) {
        Walk.SetMaterial(*hero);
        return;
    }
    for (int32_t y = 1; y <= LevelHeight; ++y)
        for (int32_t x = 1; x <= LevelWidth; ++x) {
            const uint8_t cell = LevelCell(x, y);
            const int32_t mesh = cell == CellLadder  ? MeshLadder
                                 : cell == CellRope  ? MeshRope
                                 : cell == CellChest ? MeshChest
                                                     : -1;
            if (const TMesh* m = MeshOf(mesh); m && m->HasMaterial) Walk.SetMaterial(*m);
        }
}

} // namespace

bool IdealBuild() {
    TIdeal& ideal = Ideal;
    ideal.Groups.clear();
    TWalk walk;
    walk.Groups = &ideal.Groups;
    StartMaterial(walk);
    AddFrame(walk);
    for (int32_t y = 1; y <= LevelHeight; ++y)
        for (int32_t x = 1; x <= LevelWidth; ++x) {
            switch (LevelCell(x, y)) {
            case CellBrick:
            case CellClay:
                walk.Look.Texture = LevelCell(x, y) == CellBrick ? TexBrick : TexClay;
                AddBox(walk, float(x), float(-y), 0, 1, 1, 1, 1);
                // DrawCubes sets these after its arrays, as DrawBox leaves them.
                walk.Normal[0] = 0, walk.Normal[1] = -1, walk.Normal[2] = 0;
                walk.TexCoord[0] = 1, walk.TexCoord[1] = 0;
                break;
            case CellLadder:
                walk.Look.Texture = TexBrick;
                AddMesh(walk, MeshLadder, x, y);
                break;
            case CellRope: AddMesh(walk, MeshRope, x, y); break;
            case CellChest:
                walk.Look.Texture = TexGold;
                AddMesh(walk, MeshChest, x, y);
                break;
            default: break;
            }
        }
    ideal.End = walk.Look;
    std::memcpy(ideal.EndTexCoord, walk.TexCoord, sizeof(walk.TexCoord));
    std::memcpy(ideal.EndNormal, walk.Normal, sizeof(walk.Normal));

    std::vector<TBoxCorner> corners;
    for (TGroup& g : ideal.Groups) {
        g.First = int32_t(corners.size());
        corners.insert(corners.end(), g.Quads.begin(), g.Quads.end());
        corners.insert(corners.end(), g.Triangles.begin(), g.Triangles.end());
    }
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (!version || std::atof(version) < 1.5) return false;
    if (!ideal.Buffer) glGenBuffers(1, &ideal.Buffer);
    glBindBuffer(GL_ARRAY_BUFFER, ideal.Buffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(corners.size() * sizeof(TBoxCorner)), corners.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

void IdealFree() {
    if (Ideal.Buffer) glDeleteBuffers(1, &Ideal.Buffer);
    Ideal = TIdeal();
    // A later game loads its meshes again, perhaps under the same indexes.
    Files.Meshes.clear();
    FileMeshes.clear();
}

int32_t IdealDraws() {
    int32_t draws = 0;
    for (const TGroup& g : Ideal.Groups)
        draws += !g.Quads.empty() + !g.Triangles.empty();
    return draws;
}

void DrawWorldIdeal() {
    const TIdeal& ideal = Ideal;
    glBindBuffer(GL_ARRAY_BUFFER, ideal.Buffer);
    glClientActiveTexture(GL_TEXTURE0);
    glInterleavedArrays(GL_T2F_N3F_V3F, 0, nullptr);
    const TLook* current = nullptr;
    auto setLook = [&](const TLook& Look) {
        Tex->Enable(Look.Texture, 0);
        if (!current || std::memcmp(current->Specular, Look.Specular, sizeof(Look.Specular)) != 0)
            glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, Look.Specular);
        if (!current || current->Shininess != Look.Shininess)
            glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, Look.Shininess);
        glColor3fv(Look.Color);
        current = &Look;
    };
    for (const TGroup& g : ideal.Groups) {
        setLook(g.Look);
        const int32_t quads = int32_t(g.Quads.size());
        if (quads) glDrawArrays(GL_QUADS, g.First, quads);
        if (!g.Triangles.empty()) glDrawArrays(GL_TRIANGLES, g.First + quads, int32_t(g.Triangles.size()));
    }
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // The hero inherits the texture, texture coordinate and material the level leaves.
    setLook(ideal.End);
    glTexCoord2fv(ideal.EndTexCoord);
    glNormal3fv(ideal.EndNormal);
    if (HeroVisible) DrawHero(true);
    DrawSkyLast();
}
