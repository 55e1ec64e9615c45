// The level grid and loader, and the level's 3D drawing in immediate mode: textured unit cubes,
// meshes for ladders, ropes and chests, the backdrop and frame, the hero and the two lights.
#include "vx_3d.h"

#include <orvex/gl.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include <orvex/orvex.h>

#include "vx_var.h"

// Zero-initialised, so before the first successful load each cell reads as CellEmpty.
uint8_t LevelCells[LevelWidth * LevelHeight] = {};

namespace {

// Accepts 0 to 5 and 9 only: 6, 7, 8 and anything from 10 up make LoadLevel refuse the whole file.
bool CellCode(uint8_t Code) {
    return Code == CellEmpty || Code == CellBrick || Code == CellClay || Code == CellLadder ||
           Code == CellRope || Code == CellStart || Code == CellChest;
}

// With no log object yet the reason is dropped, and the caller still gets its false.
void RefuseLevel(const std::string& FileName, const std::string& Why) {
    if (Log) Log->Print(("Game    : Level file " + FileName + " " + Why + ": not loaded").c_str());
}

} // namespace

bool LoadLevel(const char* Name) {
    // A null Name becomes an empty one, since building a std::string from a null pointer is
    // undefined.
    const std::string fileName = std::string(Name ? Name : "") + ".txtx";
    // The file is read whole and checked before any cell changes: a damaged one leaves the grid
    // and the hero as they were.
    uint8_t cells[sizeof(LevelCells)];
    TFileHandle file = FileOpen(fileName.c_str(), false);
    if (!FileValid(file)) {
        // The file layer opens only regular files; something else of the name is not one.
        std::string path = fileName;
        // Only this copy gets forward slashes, for the name check; the log line keeps the name as
        // the caller wrote it.
        std::replace(path.begin(), path.end(), '\\', '/');
        RefuseLevel(fileName, FileNameTaken(path) ? "is not a regular file" : "is missing");
        return false;
    }
    const int32_t size = FileSize(file);
    // The size is compared before reading, so a longer file cannot overrun the buffer. On a
    // mismatch read stays 0 and the size test below reports it first.
    const int32_t read = size == int32_t(sizeof(cells)) ? FileRead(file, cells, sizeof(cells)) : 0;
    // Closed before either check, so the refusals below need no cleanup of their own.
    FileClose(file);
    if (size != int32_t(sizeof(cells))) {
        RefuseLevel(fileName, "has " + std::to_string(size) + " bytes, not " + std::to_string(sizeof(cells)));
        return false;
    }
    if (read != int32_t(sizeof(cells))) {
        RefuseLevel(fileName, "cannot be read");
        return false;
    }
    for (size_t i = 0; i < sizeof(cells); ++i)
        if (!CellCode(cells[i])) {
            // Column and row count from 1, as LevelCell does: i = 40 gives 40 % 32 + 1 = column 9
            // and 40 / 32 + 1 = row 2.
            RefuseLevel(fileName, "holds the byte " + std::to_string(cells[i]) + " in column " +
                                      std::to_string(i % LevelWidth + 1) + ", row " +
                                      std::to_string(i / LevelWidth + 1) + ", which is no cell code");
            return false;
        }
    // Has to come before the scan, which reads the new grid through LevelCell. A valid level with
    // no start cell still loads, and the hero then keeps its old position.
    std::memcpy(LevelCells, cells, sizeof(cells));
    // The scan does not stop at the first start cell: the last one wins.
    for (int32_t y = 1; y <= LevelHeight; ++y)
        for (int32_t x = 1; x <= LevelWidth; ++x)
            if (LevelCell(x, y) == CellStart) {
                HeroX = static_cast<float>(x);
                HeroY = static_cast<float>(y);
            }
    return true;
}

uint8_t LevelCell(int32_t X, int32_t Y) {
    if (X < 1 || X > LevelWidth || Y < 1 || Y > LevelHeight) return CellEmpty;
    // Cell (3, 2) is byte 1 * 32 + 2 = 34, and the last cell (32, 22) is byte 21 * 32 + 31 = 703.
    return LevelCells[(Y - 1) * LevelWidth + (X - 1)];
}

// Sizes may be negative. Making two of them negative, as DrawFrame does, amounts to a half turn
// and keeps the winding facing outward; making just one negative would mirror the box and turn its
// faces inward.
void BoxCorners(float X, float Y, float Z, float SX, float SY, float SZ, float Tile, TBoxCorner (&Out)[24]) {
    const float x1 = X, x2 = X + SX, y1 = Y, y2 = Y + SY, z1 = Z, z2 = Z + SZ, t = Tile;
    struct TFace {
        float N[3];
        float V[4][5]; ///< s, t, x, y, z
    };
    // With positive sizes each face runs counter-clockwise seen from outside, which is OpenGL's
    // default front face. Reordering the corners of a face would make it vanish when back faces
    // are culled.
    const TFace faces[6] = {
        {{0, 0, 1}, {{t, t, x1, y1, z2}, {0, t, x2, y1, z2}, {0, 0, x2, y2, z2}, {t, 0, x1, y2, z2}}},
        // The back face carries an upward normal: it is the face the inside-out backdrop shows,
        // and that normal is what lights it brighter toward its bottom edge.
        {{0, 1, 0}, {{t, t, x1, y1, z1}, {t, 0, x1, y2, z1}, {0, 0, x2, y2, z1}, {0, t, x2, y1, z1}}},
        {{0, 1, 0}, {{t, t, x1, y2, z1}, {t, 0, x1, y2, z2}, {0, 0, x2, y2, z2}, {0, t, x2, y2, z1}}},
        {{1, 0, 0}, {{t, t, x2, y1, z2}, {0, t, x2, y1, z1}, {0, 0, x2, y2, z1}, {t, 0, x2, y2, z2}}},
        {{-1, 0, 0}, {{t, t, x1, y1, z1}, {0, t, x1, y1, z2}, {0, 0, x1, y2, z2}, {t, 0, x1, y2, z1}}},
        {{0, -1, 0}, {{t, t, x1, y1, z1}, {0, t, x2, y1, z1}, {0, 0, x2, y1, z2}, {t, 0, x1, y1, z2}}},
    };
    // Six faces of four corners fill the 24 places exactly, so corner i belongs to face i / 4, and
    // DrawQuads can take a face's normal from its first corner.
    TBoxCorner* out = Out;
    for (const TFace& f : faces)
        for (const auto& v : f.V)
            *out++ = {v[0], v[1], f.N[0], f.N[1], f.N[2], v[2], v[3], v[4]};
}

namespace {

// Quads of four corners each, their normal given once a quad.
template <size_t N> void DrawQuads(const TBoxCorner (&Corners)[N]) {
    glBegin(GL_QUADS);
    for (size_t i = 0; i < N; ++i) {
        const TBoxCorner& c = Corners[i];
        // The current normal holds until it is changed, so the first corner's serves the whole
        // quad. It must be set before glVertex3f, which emits the corner with the state current at
        // that moment.
        if (i % 4 == 0) glNormal3f(c.NX, c.NY, c.NZ);
        glTexCoord2f(c.S, c.T), glVertex3f(c.X, c.Y, c.Z);
    }
    glEnd();
}

} // namespace

void DrawBox(float X, float Y, float Z, float SX, float SY, float SZ, float Tile) {
    TBoxCorner corners[24];
    BoxCorners(X, Y, Z, SX, SY, SZ, Tile, corners);
    // The colour stays white afterwards, and DrawFrame's own quads, which set none, are drawn with
    // it.
    glColor3f(1, 1, 1);
    DrawQuads(corners);
}

// The quads enclose the grid exactly: x from 1 to 33 and y from -22 to 0, one unit deep. They wind
// to face inward, and the texture coordinates run to 32 or 22, one repeat a cell.
void FrameCorners(TBoxCorner (&Out)[16]) {
    // The wall normals are half length on purpose: the walls take about half the light.
    const TBoxCorner corners[16] = {// Floor under row 22.
                                    {32, 1, 0, 1, 0, 1, -22, 0},
                                    {32, 0, 0, 1, 0, 1, -22, 1},
                                    {0, 0, 0, 1, 0, 33, -22, 1},
                                    {0, 1, 0, 1, 0, 33, -22, 0},
                                    // Right wall.
                                    {1, 22, -0.5f, 0, 0, 33, 0, 1},
                                    {0, 22, -0.5f, 0, 0, 33, 0, 0},
                                    {0, 0, -0.5f, 0, 0, 33, -22, 0},
                                    {1, 0, -0.5f, 0, 0, 33, -22, 1},
                                    // Left wall.
                                    {1, 22, 0.5f, 0, 0, 1, 0, 0},
                                    {0, 22, 0.5f, 0, 0, 1, 0, 1},
                                    {0, 0, 0.5f, 0, 0, 1, -22, 1},
                                    {1, 0, 0.5f, 0, 0, 1, -22, 0},
                                    // Ceiling above row 1.
                                    {32, 1, 0, -1, 0, 1, 0, 0},
                                    {0, 1, 0, -1, 0, 33, 0, 0},
                                    {0, 0, 0, -1, 0, 33, 0, 1},
                                    {32, 0, 0, -1, 0, 1, 0, 1}};
    std::copy(std::begin(corners), std::end(corners), Out);
}

void DrawFrame() {
    Tex->Enable(TexBackdrop, 0);
    // Spans x 1 to 33, y 0 to -22 and z 0 to -32, so the face at z1 lies in the plane z = 0, right
    // behind the cells, which reach from z = 0 to 1.
    DrawBox(1, 0, 0, 32, -22, -32, 10);
    Tex->Enable(TexFrame, 0);
    TBoxCorner corners[16];
    FrameCorners(corners);
    DrawQuads(corners);
}

void DrawMeshAt(int32_t Mesh, int32_t X, int32_t Y, bool UseVBO) {
    glPushMatrix();
    // Rows grow downward while y grows upward, hence the minus: cell (5, 3) puts the mesh's origin
    // at (5, -3, 0).
    glTranslatef(static_cast<float>(X), static_cast<float>(-Y), 0);
    ASE->RenderMesh(Mesh, UseVBO);
    glPopMatrix();
}

void DrawLevel() {
    Tex->Enable(TexFrame, 0);
    // Leaves the frame texture on stage 0, so a rope met before any textured cell shows that one.
    // After that a rope takes the texture of the last brick, clay, ladder or chest before it in
    // row order.
    DrawFrame();
    for (int32_t y = 1; y <= LevelHeight; ++y) {
        for (int32_t x = 1; x <= LevelWidth; ++x) {
            // The box grows upward from -y, so row 1 fills y -1 to 0 and row 22 fills -22 to -21,
            // resting on the frame's floor.
            const float fx = static_cast<float>(x), fy = static_cast<float>(-y);
            switch (LevelCell(x, y)) {
            case CellBrick:
                Tex->Enable(TexBrick, 0);
                DrawBox(fx, fy, 0, 1, 1, 1, 1);
                break;
            case CellClay:
                Tex->Enable(TexClay, 0);
                DrawBox(fx, fy, 0, 1, 1, 1, 1);
                break;
            case CellLadder:
                Tex->Enable(TexBrick, 0);
                DrawMeshAt(MeshLadder, x, y, false);
                break;
            case CellRope:
                // No texture of its own: the rope shows whatever stage 0 holds now.
                DrawMeshAt(MeshRope, x, y, false);
                break;
            case CellChest:
                Tex->Enable(TexGold, 0);
                DrawMeshAt(MeshChest, x, y, false);
                break;
            // Empty and start cells draw nothing; the hero comes from DrawHero, at its own
            // position.
            default: break;
            }
        }
    }
}

void DrawHero(bool UseVBO) {
    glPushMatrix();
    // HeroX and HeroY are floats, so unlike DrawMeshAt this can place the mesh between cells. No
    // texture is chosen here: the caller's stays in force.
    glTranslatef(HeroX, -HeroY, 0);
    ASE->RenderMesh(MeshHero, UseVBO);
    glPopMatrix();
}

void DrawButton(uint32_t Texture, int32_t X, int32_t Y, int32_t W, int32_t H, uint8_t Alpha) {
    Tex->Enable(Texture, 0);
    // White leaves the colours untinted, so Alpha alone sets how strongly the button shows.
    D2D->Quad(X, Y, W, H, 0xFFFFFF, Alpha, false, true);
}

namespace {
const GLfloat LightAmbient[4] = {0, 0, 0, 1};
const GLfloat LightDiffuse[4] = {1, 1, 1, 1};
const GLfloat LightSpecular[4] = {1, 1, 1, 1};
const GLfloat LightPosition[4] = {1, 1, 1, 1};
const GLfloat LightSpotDirection[3] = {0, 0, -10};
} // namespace

// OpenGL numbers its lights consecutively, so N is an offset from GL_LIGHT0; eight lights, 0 to 7,
// are guaranteed. This overwrites position and colours, so SetLightColor and SetLightPosition must
// come after it.
void SetupLight(int32_t N) {
    const GLenum light = GL_LIGHT0 + static_cast<GLenum>(N);
    glEnable(light);
    glLightfv(light, GL_POSITION, LightPosition);
    glLightfv(light, GL_AMBIENT, LightAmbient);
    glLightfv(light, GL_DIFFUSE, LightDiffuse);
    glLightfv(light, GL_SPECULAR, LightSpecular);
}

void SetLightColor(int32_t N, float R, float G, float B) {
    const GLenum light = GL_LIGHT0 + static_cast<GLenum>(N);
    const GLfloat color[4] = {R, G, B, 1};
    glLightfv(light, GL_SPOT_DIRECTION, LightSpotDirection);
    glLightf(light, GL_SPOT_EXPONENT, 90);
    glLightfv(light, GL_DIFFUSE, color);
    glLightfv(light, GL_SPECULAR, color);
}

void SetLightPosition(int32_t N, float X, float Y, float Z) {
    // A last component of 1 makes the light a point in space; 0 would make it a direction.
    const GLfloat position[4] = {X, Y, Z, 1};
    // OpenGL transforms the position by the modelview matrix current at this call and stores the
    // result. Later matrix changes do not move the light, so the matrix in force here decides what
    // X, Y and Z are relative to.
    glLightfv(GL_LIGHT0 + static_cast<GLenum>(N), GL_POSITION, position);
}

void SetupGameLights() {
    glEnable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    SetupLight(1);
    SetLightColor(1, 1, 1, 1);
    SetLightPosition(1, 8, -5, 15);
    SetupLight(2);
    SetLightColor(2, 1, 1, 1);
    SetLightPosition(2, 12, -5, 10);
}
