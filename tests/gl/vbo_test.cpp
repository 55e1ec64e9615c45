// Vertex-buffer units in a real context: index types, concatenated chunks and the packed block
// layout (read back from the buffer objects), compile and free rules, drawing with offsets, the
// client-array path against the buffer-object path, and the stage-0 texture-coordinate rule.
#include <orvex/gl.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gl_support.h"
#include "graphics/ogl.h"
#include "gpu/gpu.h"
#include "os/os.h"
#include "graphics/tex.h"
#include "graphics/vbo.h"

using namespace testing_support;

namespace {

// The window must hold the whole strip: the sixth quad ends at x 8 + 40 * 5 + 32 = 240, inside the
// 256 columns.
constexpr int32_t W = 256, H = 192;

// Six quads in a row, 40 pixels apart; quad q is drawn in its own colour.
struct Strip {
    // Six per quad, two triangles sharing a diagonal, so index offsets in the tests move by whole
    // quads in steps of 6.
    std::vector<int32_t> Indexes;
    std::vector<TVec3> Positions;
    std::vector<uint32_t> Colours; // RGBA bytes
};

// Red rises and green falls by 40 per quad: q 0 gives 40 and 255, q 5 gives 240 and 55. Blue and
// alpha are the same throughout. q must stay in 0..5, since at 6 the red value 280 would spill
// into the green byte.
uint32_t StripColour(int q) {
    return uint32_t(40 + 40 * q) | uint32_t(255 - 40 * q) << 8 | 0x80u << 16 | 0xFFu << 24;
}

// Gives 24 vertices and 36 indexes. Quad 1, for example, spans x 48 to 80 and has indexes 4, 5, 6,
// 4, 6, 7.
Strip MakeStrip() {
    Strip s;
    for (int q = 0; q < 6; ++q) {
        const float x0 = 8.0f + 40 * q, x1 = x0 + 32, y0 = 40, y1 = 80;
        const int32_t b = 4 * q;
        s.Positions.insert(s.Positions.end(), {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}});
        s.Indexes.insert(s.Indexes.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
        s.Colours.insert(s.Colours.end(), 4, StripColour(q));
    }
    return s;
}

class VBOTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        OpenWindow(W, H);
        // The casts reach Unit, VBOid and Bound on the concrete classes; the fixture does not
        // delete either object.
        vbo = static_cast<TVBO*>(VBO.Get());
        tex = static_cast<TTex*>(Tex.Get());
        PlainPixelView(W, H);
    }

    // Stages indexes, positions and colours (kinds 0, 1 and 3) and returns the new unit's number.
    // The strip dies on return, so the unit has to live on its own copy of the data.
    int32_t CompileStrip() {
        const Strip s = MakeStrip();
        VBO->AddData(0, int32_t(s.Indexes.size()), s.Indexes.data());
        VBO->AddData(1, int32_t(s.Positions.size()), s.Positions.data());
        VBO->AddData(3, int32_t(s.Colours.size()), s.Colours.data());
        return VBO->Compile();
    }

    /// The colour index (0..5) of the quad drawn at each of the six places, -1 where nothing is.
    std::vector<int> Slots() const {
        std::vector<int> slots;
        for (int q = 0; q < 6; ++q) {
            // The probe is the middle of place q: x0 + 16 across, and halfway between y 40 and 80.
            const std::vector<uint8_t> p = Pixel(24 + 40 * q, 60);
            int found = -1;
            // Blue is left out because the six colours share it. Neighbouring colours differ by 40
            // in red and green, so a tolerance of 2 cannot match two of them.
            for (int c = 0; c < 6; ++c)
                if (std::abs(p[0] - int(StripColour(c) & 0xFF)) <= 2 &&
                    std::abs(p[1] - int(StripColour(c) >> 8 & 0xFF)) <= 2)
                    found = c;
            // 99 marks a lit pixel of no strip colour, so a wrong colour is not mistaken for an
            // empty place. This needs a black clear colour.
            if (p[0] + p[1] + p[2] != 0 && found < 0) found = 99;
            slots.push_back(found);
        }
        return slots;
    }

    std::vector<uint8_t> Frame() const {
        std::vector<uint8_t> rgb(size_t(W) * H * 3);
        // Alignment 1 packs the rows without padding, so the bytes written are exactly W * H * 3,
        // the size of the vector.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        return rgb;
    }

    /// The bytes of a buffer object, read back through the driver.
    std::vector<uint8_t> BufferBytes(GLenum target, GLuint buffer, size_t size) const {
        auto getSubData =
            reinterpret_cast<decltype(&glGetBufferSubDataARB)>(gpu::ProcAddress("glGetBufferSubDataARB"));
        std::vector<uint8_t> bytes(size);
        // A fatal assertion cannot be used in a function that returns a value, so a missing entry
        // point is recorded as a failure and zeroed bytes are returned instead of calling through
        // null.
        if (!getSubData) {
            ADD_FAILURE() << "glGetBufferSubDataARB";
            return bytes;
        }
        ext::glBindBufferARB(target, buffer);
        getSubData(target, 0, GLsizeiptrARB(size), bytes.data());
        // A buffer left bound would turn later client-memory pointers into offsets into it.
        ext::glBindBufferARB(target, 0);
        return bytes;
    }

    int Count(const std::string& line) const {
        auto lines = LogLines();
        return int(std::count(lines.begin(), lines.end(), line));
    }

    TVBO* vbo = nullptr;
    TTex* tex = nullptr;
};

TEST_F(VBOTest, IndexTypeFollowsTheLargestIndex) {
    struct Case {
        int32_t largest;
        GLenum type;
        int32_t size;
    };
    // The cases sit on both sides of each limit: 255 still fits a byte and 256 does not, 65535
    // fits a short and 65536 does not.
    const Case cases[] = {{255, GL_UNSIGNED_BYTE, 1},
                          {256, GL_UNSIGNED_SHORT, 2},
                          {65535, GL_UNSIGNED_SHORT, 2},
                          {65536, GL_UNSIGNED_INT, 4}};
    int32_t unit = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.largest);
        const std::vector<int32_t> indexes = {0, c.largest, 1, c.largest - 1};
        // One position more than the largest index keeps that index in range; otherwise Compile
        // would log an access violation for the unit.
        const std::vector<TVec3> positions(size_t(c.largest) + 1, TVec3{1, 2, 3});
        VBO->AddData(0, 4, indexes.data());
        VBO->AddData(1, int32_t(positions.size()), positions.data());
        ASSERT_EQ(VBO->Compile(), unit);
        EXPECT_EQ(Count("VBuffer : Compile #" + std::to_string(unit) +
                        "\t( 0: 4 1: " + std::to_string(c.largest + 1) + " )"),
                  1);
        const TVBOunit* u = vbo->Unit(unit);
        EXPECT_EQ(u->IndexType, c.type);
        EXPECT_EQ(u->IndexSize, c.size);
        EXPECT_EQ(u->VertexSize, 12);
        ASSERT_NE(u->IndexBuffer, 0u);
        // The expected bytes are each index cut to the unit's index size, lowest byte first: 256
        // as a short becomes 0, 1. This matches a little-endian machine.
        std::vector<uint8_t> expected;
        for (int32_t i : indexes)
            for (int32_t b = 0; b < c.size; ++b)
                expected.push_back(uint8_t(uint32_t(i) >> (8 * b)));
        EXPECT_EQ(BufferBytes(GL_ELEMENT_ARRAY_BUFFER_ARB, u->IndexBuffer, expected.size()), expected);
        ++unit;
    }
}

TEST_F(VBOTest, ChunksAreCopiedAndConcatenatedIntoKindRuns) {
    std::vector<int32_t> first = {0, 1, 2}, second = {3, 4, 5, 6, 7, 8};
    std::vector<TVec3> positions(9), normals(9);
    std::vector<TVec2> texture(9);
    for (int i = 0; i < 9; ++i) {
        // Positions count in x, normals and texture coordinates in y, so runs that changed places
        // would show in the byte comparison.
        positions[i] = {float(i), 0, 0};
        normals[i] = {0, float(i), 0};
        texture[i] = {0, float(i)};
    }
    // The index chunks are joined as they are, with no rebasing: the second starts at 3 although
    // the second position chunk starts at vertex 4. Texture coordinates are staged before normals,
    // yet their run must come after.
    VBO->AddData(0, 3, first.data());
    VBO->AddData(0, 6, second.data());
    VBO->AddData(1, 4, positions.data());
    VBO->AddData(1, 5, positions.data() + 4);
    VBO->AddData(4, 9, texture.data());
    VBO->AddData(2, 9, normals.data());
    VBO->AddData(9, 3, first.data()); // no such kind: ignored
    first[0] = 77;                    // the manager keeps its own copy
    const int32_t unit = VBO->Compile();
    ASSERT_EQ(unit, 0);
    EXPECT_EQ(LogLines().back(), "VBuffer : Compile #0\t( 0: 9 1: 9 2: 9 4: 9 )");

    const TVBOunit* u = vbo->Unit(unit);
    EXPECT_EQ(u->IndexCount, 9);
    EXPECT_EQ(u->VertexCount, 9);
    EXPECT_EQ(u->VertexSize, 12 + 12 + 8);
    EXPECT_TRUE(u->IndexData.empty() && u->VertexData.empty()) << "uploaded blocks are not kept";
    // One run per kind, in kind order: positions, normals, then texture coordinates.
    EXPECT_EQ(u->KindPtr[0], 0u);
    EXPECT_EQ(u->KindPtr[1], 0u);
    // Offsets count bytes from the start of the vertex buffer: nine positions take 108 bytes, nine
    // normals end at 216, and the texture coordinates fill up to 288.
    EXPECT_EQ(u->KindPtr[2], 9u * 12);
    EXPECT_EQ(u->KindPtr[4], 9u * 24);
    EXPECT_EQ(BufferBytes(GL_ELEMENT_ARRAY_BUFFER_ARB, u->IndexBuffer, 9),
              (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    std::vector<uint8_t> expected(9 * 32);
    std::memcpy(expected.data(), positions.data(), 9 * 12);
    std::memcpy(expected.data() + 9 * 12, normals.data(), 9 * 12);
    std::memcpy(expected.data() + 9 * 24, texture.data(), 9 * 8);
    EXPECT_EQ(BufferBytes(GL_ARRAY_BUFFER_ARB, u->VertexBuffer, expected.size()), expected);
}

TEST_F(VBOTest, CompileClearAndFreeRules) {
    const int32_t index[3] = {0, 1, 2};
    const TVec3 positions[3] = {};
    EXPECT_EQ(VBO->Compile(), -1);
    EXPECT_EQ(LogLines().back(), "VBuffer : VBOid is not created");

    // Without positions the staged indexes are dropped, and the unit waits, empty, in its slot.
    VBO->AddData(0, 3, index);
    EXPECT_EQ(VBO->Compile(), -1);
    EXPECT_EQ(LogLines().back(), "VBuffer : Not has indexes or vertex arrays");
    // Positions alone fail too, because the indexes staged earlier went with the failed Compile.
    // The next success still gets number 0, so failures use up no slot.
    VBO->AddData(1, 3, positions);
    EXPECT_EQ(VBO->Compile(), -1);
    VBO->AddData(0, 3, index);
    VBO->AddData(1, 3, positions);
    EXPECT_EQ(VBO->Compile(), 0);
    EXPECT_EQ(VBO->Compile(), -1);
    EXPECT_EQ(LogLines().back(), "VBuffer : VBOid is not created");

    // Clear discards the unit under construction; the next chunk starts a new one.
    VBO->AddData(0, 3, index);
    EXPECT_EQ(vbo->VBOid, 1);
    VBO->Clear();
    EXPECT_EQ(vbo->Unit(1), nullptr);
    // The number outlives Clear, so the next chunk builds in slot 1 again and the Compile below
    // returns 1.
    EXPECT_EQ(vbo->VBOid, 1);
    EXPECT_EQ(VBO->Compile(), -1);
    VBO->AddData(1, 3, positions);
    VBO->AddData(0, 3, index);
    EXPECT_EQ(VBO->Compile(), 1);

    // Free only touches compiled units, and deletes their buffer objects.
    auto isBuffer = reinterpret_cast<decltype(&glIsBufferARB)>(gpu::ProcAddress("glIsBufferARB"));
    ASSERT_NE(isBuffer, nullptr);
    // The buffer names are taken before Free, as the unit that holds them is gone afterwards.
    const GLuint buffers[2] = {vbo->Unit(0)->IndexBuffer, vbo->Unit(0)->VertexBuffer};
    VBO->AddData(0, 3, index);
    VBO->Free(2);
    EXPECT_NE(vbo->Unit(2), nullptr);
    VBO->Free(0);
    EXPECT_EQ(LogLines().back(), "VBuffer : Free #0");
    EXPECT_EQ(vbo->Unit(0), nullptr);
    EXPECT_FALSE(isBuffer(buffers[0]) || isBuffer(buffers[1]));
    // A slot already freed, a negative number and one past the end must all be ignored, as must
    // Render and SetOffset on the freed unit. The single Free line in the log confirms that none
    // counted as a second free.
    VBO->Free(0);
    VBO->Free(-1);
    VBO->Free(40);
    VBO->Render(0, GL_TRIANGLES, 0);
    VBO->SetOffset(0, 0, 1);
    EXPECT_EQ(Count("VBuffer : Free #0"), 1);
}

TEST_F(VBOTest, RenderDrawsThePartTheOffsetsName) {
    const int32_t unit = CompileStrip();
    ASSERT_EQ(unit, 0);
    struct Case {
        const char* name;
        // Offsets count elements, not bytes: indexes for kind 0, vertices for the others. An index
        // offset of 6 with count 12 therefore draws quads 1 and 2, and a vertex offset of 4 alone
        // puts quad 0's colour in place 1.
        int32_t indexOffset, vertexOffset, colourOffset, count;
        std::vector<int> slots;
    };
    const std::vector<Case> cases = {
        {"everything", 0, 0, 0, 0, {0, 1, 2, 3, 4, 5}},
        {"count 0 after offset 30 draws the last 6", 30, 0, 0, 0, {-1, -1, -1, -1, -1, 5}},
        {"12 indexes from 6", 6, 0, 0, 12, {-1, 1, 2, -1, -1, -1}},
        {"positions and colours moved on by a quad", 0, 4, 4, 6, {-1, 1, -1, -1, -1, -1}},
        {"positions moved, colours not", 0, 4, 0, 6, {-1, 0, -1, -1, -1, -1}},
        {"two quads moved on by two", 0, 8, 8, 12, {-1, -1, 2, 3, -1, -1}},
        {"indexes past the end", 30, 0, 0, 12, {-1, -1, -1, -1, -1, -1}},
        {"vertices moved past the end", 24, 8, 0, 0, {-1, -1, -1, -1, -1, -1}},
        {"negative offset", 0, -1, 0, 6, {-1, -1, -1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Setting the three offsets in each round keeps a case from depending on the one before
        // it.
        VBO->SetOffset(unit, 0, c.indexOffset);
        VBO->SetOffset(unit, 1, c.vertexOffset);
        VBO->SetOffset(unit, 3, c.colourOffset);
        glClear(GL_COLOR_BUFFER_BIT);
        // A draw that leaves the unit is dropped whole. With 12 indexes from 30, the first six
        // would fit into the 36, yet place 5 stays empty. With vertices moved by 8, index 16
        // becomes 24, one past the last vertex.
        VBO->Render(unit, GL_TRIANGLES, c.count);
        EXPECT_EQ(Slots(), c.slots);
    }
    // Drawing outside the unit is refused, and said once.
    EXPECT_EQ(Count("VBuffer : Access Violation on Render (0)"), 1);
}

TEST_F(VBOTest, IndexesPastThePositionsAreRefusedAtCompile) {
    const int32_t indexes[6] = {0, 1, 2, 0, 2, 3};
    const TVec3 positions[3] = {{10, 10, 0}, {100, 10, 0}, {100, 100, 0}};
    VBO->AddData(0, 6, indexes);
    VBO->AddData(1, 3, positions);
    // Index 3 names a fourth vertex where there are three. Compile still returns a unit number,
    // and the violation is logged right after its own line.
    ASSERT_EQ(VBO->Compile(), 0);
    const auto lines = LogLines();
    EXPECT_EQ(lines.at(lines.size() - 2), "VBuffer : Compile #0\t( 0: 6 1: 3 )");
    EXPECT_EQ(lines.back(), "VBuffer : Access Violation on Render (0)");
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1, 1, 1);
    // These three indexes are valid by themselves and their triangle covers (80, 20), but the unit
    // as a whole is refused, and no second line is logged.
    VBO->Render(0, GL_TRIANGLES, 3);
    EXPECT_EQ(Pixel(80, 20), (std::vector<uint8_t>{0, 0, 0}));
    EXPECT_EQ(Count("VBuffer : Access Violation on Render (0)"), 1);
}

TEST_F(VBOTest, ClientArraysDrawTheSamePixelsAsBufferObjects) {
    const int32_t withBuffers = CompileStrip();
    // The flag is cleared between the two compiles, so unit 0 has buffer objects and unit 1 keeps
    // its blocks in memory. Both are then drawn with the flag off.
    VertexBufferSupported = false;
    const int32_t withArrays = CompileStrip();
    ASSERT_EQ(withBuffers, 0);
    ASSERT_EQ(withArrays, 1);

    const TVBOunit* b = vbo->Unit(withBuffers);
    const TVBOunit* a = vbo->Unit(withArrays);
    EXPECT_NE(b->IndexBuffer, 0u);
    EXPECT_EQ(b->KindPtr[3], 24u * 12) << "a byte offset into the vertex buffer";
    EXPECT_EQ(a->IndexBuffer, 0u);
    EXPECT_EQ(a->VertexBuffer, 0u);
    // Here KindPtr holds real addresses into the unit's own blocks, so those blocks must neither
    // move nor be released while the unit is drawn.
    EXPECT_EQ(a->KindPtr[0], reinterpret_cast<uintptr_t>(a->IndexData.data()));
    EXPECT_EQ(a->KindPtr[3], reinterpret_cast<uintptr_t>(a->VertexData.data()) + 24 * 12);

    for (int32_t offset : {0, 12}) {
        SCOPED_TRACE(offset);
        std::vector<uint8_t> frames[2];
        // The unit numbers, 0 and 1, serve as indexes into frames. Offset 12 skips the first two
        // quads on both paths.
        for (int32_t unit : {withBuffers, withArrays}) {
            VBO->SetOffset(unit, 0, offset);
            glClear(GL_COLOR_BUFFER_BIT);
            VBO->Render(unit, GL_TRIANGLES, 0);
            frames[unit] = Frame();
        }
        // Two blank frames would also be equal, so the first must have clearly drawn something.
        EXPECT_GT(std::count_if(frames[0].begin(), frames[0].end(), [](uint8_t v) { return v != 0; }), 1000);
        EXPECT_TRUE(frames[0] == frames[1]);
    }
    GLint arrayBinding = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING_ARB, &arrayBinding);
    EXPECT_EQ(arrayBinding, 0);
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY) || glIsEnabled(GL_COLOR_ARRAY));
}

TEST_F(VBOTest, IndicesRewrittenPastTheVerticesAreNotReadFromTheDriversBuffer) {
    if (std::string(gpu::Backend()) != "gles2")
        GTEST_SKIP() << "OpenGL leaves indices past the arrays undefined; gles2 draws them on the CPU";
    // One square drawn from buffer objects, its last index rewritten between draws to name a
    // vertex past the four the array buffer holds: the CPU path puts that corner at the origin
    // (0, 0, 0, 1), where llvmpipe reading past the buffer would give w 0 and draw nothing there.
    const float corners[] = {100, 60, 0, 1, 140, 60, 0, 1, 140, 100, 0, 1, 100, 100, 0, 1};
    const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
    GLuint buffers[2] = {};
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER_ARB, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER_ARB, sizeof(indices), indices, GL_STATIC_DRAW);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(4, GL_FLOAT, 0, nullptr);
    glColor3ub(255, 255, 255);
    const auto lit = [this](int32_t X, int32_t Y) { return Pixel(X, Y)[0] == 255; };
    for (const uint16_t last : {uint16_t(3), uint16_t(7), uint16_t(3)}) {
        SCOPED_TRACE(last);
        // The write covers bytes 10 and 11, the sixth index, and leaves the other five alone.
        ext::glBufferSubDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 5 * sizeof(uint16_t), sizeof(last), &last);
        glClear(GL_COLOR_BUFFER_BIT);
        glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        // The first triangle does not use the rewritten index. With 7 the second one runs from the
        // square's diagonal to the origin: at x 80 it spans y 48 to 57, which takes in (80, 53),
        // and it no longer covers (110, 90).
        EXPECT_TRUE(lit(130, 70)) << "the first triangle";
        EXPECT_EQ(lit(110, 90), last == 3) << "the second triangle's inside";
        EXPECT_EQ(lit(80, 53), last != 3) << "between the square and the origin";
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    glDeleteBuffers(2, buffers);
}

TEST_F(VBOTest, TextureCoordinatesOnlyWithARealTextureOnStage0) {
    // Texture name 1 is the default texture, made first; the rule relies on that.
    ASSERT_EQ(tex->DefaultTex, 1u);
    const uint8_t redGreen[6] = {0, 0, 255, 0, 255, 0}; // blue, green, red
    const uint32_t id = Tex->Create("redgreen", GL_RGB8, GL_BGR, 2, 1, redGreen, true, false, 0);
    ASSERT_GT(id, 1u);
    const int32_t indexes[6] = {0, 1, 2, 0, 2, 3};
    const TVec3 positions[4] = {{0, 0, 0}, {W, 0, 0}, {W, H, 0}, {0, H, 0}};
    // The four corners share s 0.75, in the green texel, so the quad is green if the unit's
    // coordinates are used.
    const TVec2 greenHalf[4] = {{0.75f, 0.5f}, {0.75f, 0.5f}, {0.75f, 0.5f}, {0.75f, 0.5f}};
    VBO->AddData(0, 6, indexes);
    VBO->AddData(1, 4, positions);
    VBO->AddData(4, 4, greenHalf);
    const int32_t unit = VBO->Compile();
    ASSERT_EQ(unit, 0);

    struct Case {
        const char* name;
        int32_t bound; ///< what the bind cache claims for stage 0
        std::vector<uint8_t> colour;
    };
    const Case cases[] = {
        {"a loaded texture: the unit's coordinates", int32_t(id), {0, 255, 0}},
        {"the default texture's name: the current coordinate", 1, {255, 0, 0}},
        {"nothing: the current coordinate", 0, {255, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tex->Enable(id, 0);
        // Only the cache entry is changed, after Enable has bound the real texture. The driver
        // still samples red and green, so the colour shows which coordinate was used, not which
        // texture.
        tex->Bound[0] = c.bound;
        glColor3f(1, 1, 1);
        // The current coordinate lies in the red texel, which is what shows when the unit's array
        // is left off.
        glTexCoord2f(0.25f, 0.5f);
        glClear(GL_COLOR_BUFFER_BIT);
        VBO->Render(unit, GL_TRIANGLES, 0);
        EXPECT_EQ(Pixel(W / 2, H / 2), c.colour);
    }
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
}

} // namespace
