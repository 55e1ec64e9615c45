// Example: vertex buffers. A unit built in code from indexes, positions, normals and colours (a
// rippled grid of 64 by 64 cells), drawn whole and then in part with one call each, lit by the
// fixed-function pipeline. Escape quits.
#include <orvex/gl.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include <orvex/orvex.h>

namespace {

constexpr int32_t Width = 800, Height = 600;
constexpr int32_t Cells = 64;

int32_t Unit = -1;
int32_t IndexCount = 0;
int32_t Font = 0;
float Turn = 0;

float HeightAt(float X, float Z) { return 0.15f * std::sin(X * 6) * std::cos(Z * 6); }

void Init() {
    // Positions over [-1, 1] in x and z; each vertex gets a normal and a colour of its own.
    std::vector<TVec3> positions, normals;
    std::vector<uint32_t> colours; // RGBA bytes, red in the low byte
    for (int32_t j = 0; j <= Cells; ++j)
        for (int32_t i = 0; i <= Cells; ++i) {
            const float x = -1 + 2.0f * float(i) / Cells, z = -1 + 2.0f * float(j) / Cells;
            const float y = HeightAt(x, z), e = 0.01f;
            positions.push_back({x, y, z});
            const float dx = (HeightAt(x + e, z) - HeightAt(x - e, z)) / (2 * e);
            const float dz = (HeightAt(x, z + e) - HeightAt(x, z - e)) / (2 * e);
            const float length = std::sqrt(dx * dx + 1 + dz * dz);
            normals.push_back({-dx / length, 1 / length, -dz / length});
            const uint32_t r = uint32_t(128 + 120 * x), g = uint32_t(128 + 500 * y),
                           b = uint32_t(128 - 120 * z);
            colours.push_back(r | g << 8 | b << 16 | 0xFFu << 24);
        }
    // Two triangles a cell, row by row, so any run of 6 * Cells indexes is one row.
    std::vector<int32_t> indexes;
    for (int32_t j = 0; j < Cells; ++j)
        for (int32_t i = 0; i < Cells; ++i) {
            const int32_t a = j * (Cells + 1) + i, b = a + 1, c = a + Cells + 1, d = c + 1;
            indexes.insert(indexes.end(), {a, c, b, b, c, d});
        }
    IndexCount = int32_t(indexes.size());

    // The unit copies what it is given; Compile packs it into buffer objects (client arrays
    // without them) and hands out its index, -1 on failure.
    VBO->AddData(0, IndexCount, indexes.data());
    VBO->AddData(1, int32_t(positions.size()), positions.data());
    VBO->AddData(2, int32_t(normals.size()), normals.data());
    VBO->AddData(3, int32_t(colours.size()), colours.data());
    Unit = VBO->Compile();

    Font = OGL->FontCreate("Sans", 12);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    OGL->LightDefault(GL_LIGHT0);
    glEnable(GL_COLOR_MATERIAL);
    glClearColor(0.08f, 0.08f, 0.1f, 0);
}

void Update() {
    Turn += 0.5f;
    if (Turn >= 360) Turn -= 360;
    if (Inp->KeyDown(KEY_ESCAPE, false)) Eng->Quit();
}

void Render() {
    OGL->Clear(true, true, true);
    OGL->Set3D(45, 0.1f, 100);
    glLoadIdentity();
    glTranslatef(0, 0, -5.5f);
    glRotatef(35, 1, 0, 0);
    // Triangles have to face the camera to be drawn: the grid is seen from above and below.
    glDisable(GL_CULL_FACE);
    glDisable(GL_TEXTURE_2D);

    // The whole unit on the left; on the right only a band of rows, by moving the first index.
    glPushMatrix();
    glTranslatef(-1.2f, 0, 0);
    glRotatef(Turn, 0, 1, 0);
    VBO->SetOffset(Unit, 0, 0);
    VBO->Render(Unit, GL_TRIANGLES, 0);
    glPopMatrix();

    glPushMatrix();
    glTranslatef(1.2f, 0, 0);
    glRotatef(-Turn, 0, 1, 0);
    const int32_t row = 6 * Cells, first = int32_t(Turn / 360 * (Cells - 8)) * row;
    VBO->SetOffset(Unit, 0, first);
    VBO->Render(Unit, GL_TRIANGLES, 8 * row);
    glPopMatrix();
    VBO->SetOffset(Unit, 0, 0);
    glEnable(GL_CULL_FACE);

    OGL->Set2D();
    char line[96];
    std::snprintf(line, sizeof(line), "%d triangles in one unit, %d frames a second", int(IndexCount / 3),
                  int(OGL->FPS()));
    OGL->TextOut(Font, line, 10, 10);
    OGL->TextOut(Font, "Escape quits", 10, 28);
}

void Shutdown() {
    OGL->FontFree(Font);
    VBO->Free(Unit);
}

} // namespace

void GameMain() {
    if (!Wnd->Create("Orvex example: vertex buffers", false)) return;
    Wnd->SetMode(false, Width, Height, 32, 60);
    Init();
    Eng->SetProc(0, Update);
    Eng->SetProc(1, Render);
    Eng->MainLoop(50);
    Shutdown();
}
