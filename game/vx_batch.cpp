// The level drawn from compiled batches. The grid is compiled when it differs from the one last
// compiled: the cubes' quads, in scan order, into one vertex buffer, and a list of steps that
// repeats DrawLevel's calls with each run of cubes of one texture (not broken by a mesh) as one
// draw. The order of everything drawn, every texture bound and every material set stay those of
// DrawLevel, so depth ties and the state a cube or a rope inherits resolve the same way.
#include "vx_batch.h"

#include <orvex/gl.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include <orvex/orvex.h>

#include "vx_3d.h"
#include "vx_var.h"

bool LevelBatched = true;

namespace {

struct TStep {
    uint8_t Cell = CellEmpty;
    int32_t First = 0, Count = 0; ///< a run of cubes: its corners in the buffer
    int32_t X = 0, Y = 0;         ///< a mesh: its cell
};

struct TBatches {
    bool Compiled = false;
    uint8_t Cells[LevelWidth * LevelHeight] = {};
    std::vector<TBoxCorner> Corners;
    std::vector<TStep> Steps;
    GLuint Buffer = 0; ///< 0: the corners are drawn from client memory
};
TBatches Batches;

bool BufferObjects() {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (!version) return false;
    const double number = std::atof(version);
    return number >= 1.5;
}

void Compile() {
    TBatches& b = Batches;
    std::memcpy(b.Cells, LevelCells, sizeof(b.Cells));
    b.Corners.clear();
    b.Steps.clear();
    for (int32_t y = 1; y <= LevelHeight; ++y)
        for (int32_t x = 1; x <= LevelWidth; ++x) {
            const uint8_t cell = LevelCell(x, y);
            switch (cell) {
            case CellBrick:
            case CellClay: {
                // Cubes join the run before them unless a mesh or the other texture came between.
                if (b.Steps.empty() || b.Steps.back().Cell != cell)
                    b.Steps.push_back({cell, int32_t(b.Corners.size()), 0, 0, 0});
                // The cube DrawLevel draws with DrawBox, corner for corner.
                TBoxCorner cube[24];
                BoxCorners(float(x), float(-y), 0, 1, 1, 1, 1, cube);
                b.Corners.insert(b.Corners.end(), std::begin(cube), std::end(cube));
                b.Steps.back().Count += 24;
                break;
            }
            case CellLadder:
            case CellRope:
            case CellChest: b.Steps.push_back({cell, 0, 0, x, y}); break;
            default: break;
            }
        }
    if (BufferObjects()) {
        if (!b.Buffer) glGenBuffers(1, &b.Buffer);
        glBindBuffer(GL_ARRAY_BUFFER, b.Buffer);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(b.Corners.size() * sizeof(TBoxCorner)), b.Corners.data(),
                     GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    } else {
        b.Buffer = 0;
    }
    b.Compiled = true;
}

void DrawCubes(const TStep& Step) {
    Tex->Enable(Step.Cell == CellBrick ? TexBrick : TexClay, 0);
    glColor3f(1, 1, 1);
    if (Batches.Buffer) glBindBuffer(GL_ARRAY_BUFFER, Batches.Buffer);
    const GLvoid* base = Batches.Buffer ? nullptr : Batches.Corners.data();
    glClientActiveTexture(GL_TEXTURE0);
    glInterleavedArrays(GL_T2F_N3F_V3F, 0, base);
    glDrawArrays(GL_QUADS, Step.First, Step.Count);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    if (Batches.Buffer) glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Arrays leave the current values alone; DrawBox leaves its last corner's, which a rope
    // drawn next takes for its texture coordinate.
    glNormal3f(0, -1, 0);
    glTexCoord2f(1, 0);
}

} // namespace

void DrawLevelBatched() {
    TBatches& b = Batches;
    if (!b.Compiled || std::memcmp(b.Cells, LevelCells, sizeof(b.Cells)) != 0) Compile();
    Tex->Enable(TexFrame, 0);
    DrawFrame();
    for (const TStep& step : b.Steps) {
        switch (step.Cell) {
        case CellBrick:
        case CellClay: DrawCubes(step); break;
        case CellLadder:
            Tex->Enable(TexBrick, 0);
            DrawMeshAt(MeshLadder, step.X, step.Y, true);
            break;
        case CellRope: DrawMeshAt(MeshRope, step.X, step.Y, true); break;
        case CellChest:
            Tex->Enable(TexGold, 0);
            DrawMeshAt(MeshChest, step.X, step.Y, true);
            break;
        default: break;
        }
    }
}

void ForgetLevelBatches() { Batches = TBatches(); }

void DrawWorld() {
    if (!LevelBatched) {
        D3D->SkyRender();
        DrawLevel();
        if (HeroVisible) DrawHero(false);
        return;
    }
    DrawLevelBatched();
    if (HeroVisible) DrawHero(true);
    DrawSkyLast();
}

void DrawSkyLast() {
    // The sky comes last. It lies ten times farther than anything of the level, so the depth test
    // lets it through exactly where nothing else was drawn, the pixels it keeps when it comes
    // first; nothing the level draws depends on state the sky leaves. Its images are opaque, so
    // the alpha test (greater than 0) passes all its pixels: off, the driver tests depth before
    // shading and skips the sky's pixels hidden behind the level.
    const bool alphaTest = glIsEnabled(GL_ALPHA_TEST);
    glDisable(GL_ALPHA_TEST);
    D3D->SkyRender();
    if (alphaTest) glEnable(GL_ALPHA_TEST);
}
