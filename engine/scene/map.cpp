// Heightmap terrain: a bounded read of 513 x 513 samples after the header, and an immediate-mode
// wireframe of one 16-unit quad per sample, heights divided by 10.
#include "scene/map.h"

#include <GL/gl.h>

#include <algorithm>

#include "core/eng.h"
#include "core/reader.h"
#include "orvex/sys_main.h"

TMAP::TMAP() { Print("Initial"); }

TMAP::~TMAP() {
    if (Reg.MAP == this) Reg.MAP = nullptr;
}

void TMAP::Print(const std::string& Text) { LogLine("MAP     : ", Text); }

bool TMAP::Load(const char* FileName) {
    const std::string name = FileName ? FileName : "";
    // A fresh block each time; the heights in use change only when the whole block was read.
    std::vector<uint8_t> block(SampleCount);
    TFileStream file(name.c_str());
    TReader in(file);
    if (!in.Skip(HeaderSize) || !in.Read(block.data(), SampleCount)) {
        Print("Error Loading \"" + name + "\"");
        return false;
    }
    Heights = std::move(block);
    return true;
}

uint8_t TMAP::Height(int32_t A, int32_t B) const {
    if (Heights.empty()) return 0;
    A = std::clamp(A, 0, Side - 1);
    B = std::clamp(B, 0, Side - 1);
    return Heights[static_cast<size_t>(B) * Side + static_cast<size_t>(A)];
}

void TMAP::Draw() {
    if (!Ready("IMAP::Draw")) return;
    // Nothing loaded, nothing to draw.
    if (Heights.empty()) return;
    glColor3f(0, 1, 0);
    // The two halves of a crossed quad face opposite ways: with back faces culled (the engine's
    // default) half of every quad's lines would go. Culling is put back as it was.
    const bool culling = glIsEnabled(GL_CULL_FACE);
    if (culling) glDisable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glBegin(GL_QUADS);
    const auto y = [this](int32_t a, int32_t b) { return static_cast<float>(Height(a, b) / 10.0); };
    for (int32_t a = 0; a < Side; ++a) {
        const float x1 = static_cast<float>(a), x2 = static_cast<float>(a + 16);
        for (int32_t b = 0; b < Side; ++b) {
            const float z1 = static_cast<float>(b), z2 = static_cast<float>(b + 16);
            // In this order each quad is a crossed shape in line mode: two sides and both diagonals.
            glVertex3f(x1, y(a, b), z1);
            glVertex3f(x1, y(a, b + 1), z2);
            glVertex3f(x2, y(a + 1, b), z1);
            glVertex3f(x2, y(a + 1, b + 1), z2);
        }
    }
    glEnd();
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    if (culling) glEnable(GL_CULL_FACE);
}
