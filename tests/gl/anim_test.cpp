// Characters on an animated model in a real context: the pose at a time is the same whatever the
// steps of the clock that reached it, a cross-fade blends the two clips' poses, looping and playing
// once, a bone's placed matrix, the pictures of two poses, bounds that follow the pose, and frames
// whose work up to the draw call allocates nothing once the character exists; the skinning shader's
// pictures against the CPU's, with buffer objects and without.
#include <orvex/gl.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "anim_files.h"
#include "gl_support.h"
#include "gpu/gpu.h"
#include "graphics/ogl.h"
#include "orvex/anim.h"
#include "scene/actors.h"
#include "scene/anim.h"

using namespace testing_support;

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define __SANITIZE_ADDRESS__ 1
#endif
#endif
#if !defined(__SANITIZE_ADDRESS__)
#define ANIM_COUNTS_ALLOCATIONS
// Every allocation of this test program is counted, so a frame that makes one shows.
std::atomic<long> Allocations{0};
void* operator new(std::size_t Size) {
    ++Allocations;
    if (void* p = std::malloc(Size ? Size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* P) noexcept { std::free(P); }
void operator delete(void* P, std::size_t) noexcept { std::free(P); }
#endif

namespace {

constexpr int32_t W = 160, H = 160;

struct TLighting {
    const char* Name;
    bool Lighting, ColorMaterial, SecondLight, Normalize;
};

class AnimTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        OpenWindow(W, H);
        WriteFile("strip.mxa", anim_files::Bytes(anim_files::Strip()));
        Model = AnimLoad("strip.mxa");
        ASSERT_GT(Model, 0);
    }
    /// The strip's vertices as the character's skinning left them.
    std::vector<TAnimVec3> Skinned(int32_t Actor) {
        const TAnimVec3* p = AnimSkinnedPositions(Actor, 0);
        return p ? std::vector<TAnimVec3>(p, p + 6) : std::vector<TAnimVec3>();
    }
    /// The strip posed straight from the model at Clip's Time (or blended with another clip).
    std::vector<TAnimVec3> Expected(int Clip, float Time, int Other = -1, float OtherTime = 0,
                                    float Weight = 0) {
        const TAnimModel& m = *AnimModelData(Model);
        std::vector<TTrs> a(3), b(3);
        std::vector<TMat34> g(3), j(2);
        SampleClip(m, m.Clips[size_t(Clip)], Time, a.data());
        if (Other >= 0) {
            SampleClip(m, m.Clips[size_t(Other)], OtherTime, b.data());
            BlendPoses(b.data(), a.data(), 3, Weight);
            a = b;
        }
        PlaceNodes(m, a.data(), g.data());
        std::vector<TAnimVec3> p(6), n(6);
        SkinMesh(m.Meshes[0], g.data(), j.data(), p.data(), n.data());
        return p;
    }
    static void ExpectSame(const std::vector<TAnimVec3>& A, const std::vector<TAnimVec3>& B) {
        ASSERT_EQ(A.size(), B.size());
        for (size_t v = 0; v < A.size(); ++v) {
            EXPECT_NEAR(A[v].x, B[v].x, 2e-5f) << v;
            EXPECT_NEAR(A[v].y, B[v].y, 2e-5f) << v;
            EXPECT_NEAR(A[v].z, B[v].z, 2e-5f) << v;
        }
    }
    /// Pixels of the strip's colour in the window's upper half, the strip drawn from the front.
    int UpperPixels(int32_t Actor) {
        OGL->Clear(true, true, true);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-2, 2, -0.5, 3.5, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_LIGHTING);
        glDisable(GL_CULL_FACE);
        AnimRender(Actor);
        std::vector<uint8_t> rgb(size_t(W) * H * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        int count = 0;
        for (int y = H / 2; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const uint8_t* p = &rgb[(size_t(y) * W + x) * 3];
                count += p[0] > 200 && p[1] > 100 && p[1] < 160 && p[2] < 80;
            }
        return count;
    }
    /// The picture of the character drawn lit in perspective, RGB from the bottom row up.
    static std::vector<uint8_t> LitPicture(int32_t Actor) {
        OGL->Clear(true, true, true);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(60, 1, 0.5, 20);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(0, -1, -3.2f);
        glRotatef(25, 0, 1, 0);
        AnimRender(Actor);
        std::vector<uint8_t> rgb(size_t(W) * H * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        return rgb;
    }
    /// Draws a character through the shader and on the CPU at several poses and lightings.
    void ExpectTheShaderToDrawTheCpuPathsPixels();
    int32_t Model = 0;
};

// The same pixels but for rounding: no channel more than one step apart, but for a few pixels on
// the edges of triangles (a pixel whose centre lies on the edge may go either way).
::testing::AssertionResult SameButRounding(const std::vector<uint8_t>& A, const std::vector<uint8_t>& B) {
    size_t steps = 0, edges = 0, lit = 0;
    int worst = 0;
    for (size_t p = 0; p < A.size(); p += 3) {
        int step = 0;
        for (size_t k = 0; k < 3; ++k)
            step = std::max(step, std::abs(int(A[p + k]) - int(B[p + k])));
        worst = std::max(worst, step);
        steps += step == 1;
        edges += step > 1;
        lit += A[p] + A[p + 1] + A[p + 2] > 0;
    }
    if (lit < A.size() / 3 / 20) return ::testing::AssertionFailure() << "only " << lit << " pixels drawn";
    if (edges > lit / 200)
        return ::testing::AssertionFailure()
               << edges << " of " << lit << " pixels differ by more than a step (" << worst << " at worst), "
               << steps << " by one";
    return ::testing::AssertionSuccess() << steps << " by one step, " << edges << " more";
}

TEST_F(AnimTest, ThePoseAtATimeDoesNotDependOnTheStepsThatReachedIt) {
    const int32_t steps[] = {1, 7, 60, 144};
    std::vector<std::vector<TAnimVec3>> poses;
    for (int32_t perSecond : steps) {
        const int32_t actor = AnimCreate(Model);
        ASSERT_GT(actor, 0);
        ASSERT_TRUE(AnimPlay(actor, 0, true, 1));
        // 3.3 s: once round the two-second clip and 1.3 s into it.
        const int32_t count = int32_t(std::lround(3.3 * perSecond));
        for (int32_t i = 0; i < count; ++i)
            ASSERT_TRUE(AnimAdvance(actor, float(3.3 / count)));
        EXPECT_NEAR(AnimTime(actor), 1.3f, 1e-4f) << perSecond << " steps a second";
        poses.push_back(Skinned(actor));
    }
    for (const auto& p : poses)
        ExpectSame(p, Expected(0, 1.3f));
}

TEST_F(AnimTest, CrossFadeBlendsTheTwoClipsThenPlaysTheNewOne) {
    const int32_t actor = AnimCreate(Model);
    ASSERT_TRUE(AnimPlay(actor, 0, true, 1));
    ASSERT_TRUE(AnimAdvance(actor, 0.5f));
    ASSERT_TRUE(AnimCrossFade(actor, 2, 1, true, 1));
    EXPECT_EQ(AnimClip(actor), 2);
    ASSERT_TRUE(AnimAdvance(actor, 0.25f));
    // A quarter of the way: bend at 0.75 s weighs three quarters, swell at 0.25 s one.
    ExpectSame(Skinned(actor), Expected(2, 0.25f, 0, 0.75f, 0.25f));
    // Past the fade's end, swell alone, looping: 1.1 s into the one-second clip is 0.1 s.
    ASSERT_TRUE(AnimAdvance(actor, 0.85f));
    ExpectSame(Skinned(actor), Expected(2, 0.1f));
    EXPECT_FALSE(AnimCrossFade(actor, 2, -1, true, 1));
    EXPECT_FALSE(AnimCrossFade(actor, 7, 1, true, 1));
}

TEST_F(AnimTest, LoopingOncePausingAndSpeed) {
    const int32_t actor = AnimCreate(Model);
    ASSERT_TRUE(AnimPlay(actor, 0, false, 1));
    AnimAdvance(actor, 3);
    EXPECT_FLOAT_EQ(AnimTime(actor), 2) << "played once, the clip holds its end";
    ASSERT_TRUE(AnimPlay(actor, 0, true, 2));
    AnimAdvance(actor, 1.5f);
    EXPECT_NEAR(AnimTime(actor), 1, 1e-6f) << "twice as fast, round the clip and one second in";
    ASSERT_TRUE(AnimPause(actor, true));
    AnimAdvance(actor, 0.5f);
    EXPECT_NEAR(AnimTime(actor), 1, 1e-6f);
    EXPECT_TRUE(AnimPaused(actor));
    AnimPause(actor, false);
    ASSERT_TRUE(AnimPlay(actor, 0, true, -1));
    AnimAdvance(actor, 0.5f);
    EXPECT_NEAR(AnimTime(actor), 1.5f, 1e-6f) << "backwards from the start wraps to the end";
    EXPECT_FALSE(AnimAdvance(actor, -1));
    EXPECT_FALSE(AnimAdvance(actor, NAN));
    EXPECT_FALSE(AnimPlay(actor, 3, true, 1));
    EXPECT_FALSE(AnimPlay(actor + 1, 0, true, 1));
}

TEST_F(AnimTest, BoneMatrixAndBoundsFollowThePose) {
    const int32_t actor = AnimCreate(Model);
    const int32_t knee = AnimFindBone(Model, "knee");
    AnimPlay(actor, 0, true, 1);
    AnimSetTime(actor, 1);
    float m[16] = {};
    ASSERT_TRUE(AnimBoneMatrix(actor, knee, m));
    // Drawn as the renderer draws the file, (x, y, z) at (x, z, -y): the knee one unit up, and its
    // own z axis, turned onto the file's -y by the quarter turn, toward the viewer (+z).
    EXPECT_NEAR(m[12], 0, 1e-6f);
    EXPECT_NEAR(m[13], 1, 1e-6f);
    EXPECT_NEAR(m[14], 0, 1e-6f);
    EXPECT_NEAR(m[8], 0, 1e-6f);
    EXPECT_NEAR(m[9], 0, 1e-6f);
    EXPECT_NEAR(m[10], 1, 1e-6f);
    EXPECT_FLOAT_EQ(m[15], 1);
    float lo[3], hi[3];
    ASSERT_TRUE(AnimBounds(actor, lo, hi));
    EXPECT_NEAR(hi[1], 1, 1e-5f) << "bent, the strip reaches one unit up";
    EXPECT_NEAR(hi[2], 1, 1e-5f) << "and one toward the viewer";
    AnimSetTime(actor, 0);
    ASSERT_TRUE(AnimBounds(actor, lo, hi));
    EXPECT_NEAR(hi[1], 2, 1e-5f);
    EXPECT_NEAR(hi[2], 0, 1e-5f);
    EXPECT_FALSE(AnimBoneMatrix(actor, 3, m));
}

TEST_F(AnimTest, TwoPosesGiveTwoPictures) {
    const int32_t actor = AnimCreate(Model);
    AnimPlay(actor, 0, true, 1);
    const int standing = UpperPixels(actor);
    AnimSetTime(actor, 1);
    const int bent = UpperPixels(actor);
    // Standing, the strip's upper half reaches from y 1.5 to 2 of the view's 4; bent toward the
    // viewer it ends at y 1.
    EXPECT_GT(standing, W * H / 40);
    EXPECT_LT(bent, standing / 10);
}

TEST_F(AnimTest, AFrameAllocatesNothing) {
#ifndef ANIM_COUNTS_ALLOCATIONS
    GTEST_SKIP() << "the sanitizer's allocator stands in for operator new";
#else
    const int32_t actor = AnimCreate(Model);
    AnimPlay(actor, 0, true, 1);
    AnimRender(actor);
    AnimCrossFade(actor, 2, 0.5f, true, 1);
    AnimRender(actor);
    // The frame's work up to the draw call: the clock, the pose, the skinning and the vertices
    // written into the buffer. (llvmpipe allocates on its own while it draws: it compiles its
    // shaders with LLVM.)
    const long before = Allocations;
    float lo[3], hi[3];
    for (int frame = 0; frame < 50; ++frame) {
        AnimAdvance(actor, 1 / 60.0f);
        AnimBounds(actor, lo, hi);
    }
    EXPECT_EQ(Allocations - before, 0);
#endif
}

void AnimTest::ExpectTheShaderToDrawTheCpuPathsPixels() {
    if (!ShadingLanguageSupported) GTEST_SKIP() << "the driver runs no GLSL";
    ASSERT_TRUE(AnimGpuSkinningAvailable()) << "the shader runs on either backend where the driver has GLSL";
    WriteFile("wide.mxa", anim_files::Bytes(anim_files::Strip(2)));
    const int32_t wide = AnimLoad("wide.mxa");
    const int32_t actor = AnimCreate(wide);
    ASSERT_GT(actor, 0);
    EXPECT_EQ(AnimSkinning(actor), ANIM_SKIN_AUTO) << "a character starts on the shader where it runs";
    ASSERT_TRUE(AnimSetSkinning(actor, ANIM_SKIN_GPU));
    EXPECT_EQ(AnimSkinning(actor), ANIM_SKIN_GPU);
    EXPECT_FALSE(AnimSetSkinning(actor, 3));
    // The engine's own lighting (light 0 and colour material), then a material of its own under a
    // second, positional spot light with attenuation and specular highlights, then none.
    const TLighting lightings[] = {{"engine", true, true, false, false},
                                   {"spot and material", true, false, true, true},
                                   {"unlit", false, true, false, false}};
    // The bend's start, a key frame and between them, the hop's step, the swell's cubic spline, and
    // a cross-fade from the bend to the swell.
    struct TPose {
        int Clip;
        float Time;
        int FadeTo = -1;
    };
    const TPose poses[] = {{0, 0}, {0, 0.4f}, {0, 1}, {0, 1.7f}, {1, 0.6f}, {2, 0.55f}, {0, 0.3f, 2}};
    const GLfloat spotPosition[4] = {0.5f, 1.5f, 1, 1}, spotDirection[3] = {-0.3f, -0.5f, -1};
    const GLfloat red[4] = {1, 0.3f, 0.3f, 1}, white[4] = {1, 1, 1, 1}, shine[4] = {0.8f, 0.8f, 0.6f, 1};
    for (const TLighting& l : lightings) {
        l.Lighting ? glEnable(GL_LIGHTING) : glDisable(GL_LIGHTING);
        l.ColorMaterial ? glEnable(GL_COLOR_MATERIAL) : glDisable(GL_COLOR_MATERIAL);
        l.Normalize ? glEnable(GL_NORMALIZE) : glDisable(GL_NORMALIZE);
        if (l.SecondLight) {
            glEnable(GL_LIGHT1);
            glLightfv(GL_LIGHT1, GL_DIFFUSE, red);
            glLightfv(GL_LIGHT1, GL_SPECULAR, white);
            glLightf(GL_LIGHT1, GL_SPOT_CUTOFF, 40);
            glLightf(GL_LIGHT1, GL_SPOT_EXPONENT, 4);
            glLightf(GL_LIGHT1, GL_LINEAR_ATTENUATION, 0.3f);
        }
        glDisable(GL_CULL_FACE);
        for (const TPose& pose : poses) {
            AnimPlay(actor, pose.Clip, true, 1);
            if (pose.FadeTo >= 0) {
                AnimAdvance(actor, 0.5f);
                AnimCrossFade(actor, pose.FadeTo, 1, true, 1);
            }
            AnimAdvance(actor, pose.Time);
            std::vector<uint8_t> pictures[2];
            for (int path = 0; path < 2; ++path) {
                AnimSetSkinning(actor, path == 0 ? ANIM_SKIN_CPU : ANIM_SKIN_GPU);
                glMatrixMode(GL_MODELVIEW);
                glLoadIdentity();
                if (l.SecondLight) {
                    // Lights are placed in the eye's frame at the matrix of the moment.
                    glLightfv(GL_LIGHT1, GL_POSITION, spotPosition);
                    glLightfv(GL_LIGHT1, GL_SPOT_DIRECTION, spotDirection);
                }
                pictures[path] = LitPicture(actor);
                if (!l.ColorMaterial) {
                    // The material AnimRender sets is the mesh's; shininess comes with it.
                    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, shine);
                }
            }
            EXPECT_TRUE(SameButRounding(pictures[0], pictures[1]))
                << l.Name << " lighting, clip " << pose.Clip << " at " << pose.Time << " s";
        }
        glDisable(GL_LIGHT1);
    }
    glEnable(GL_LIGHTING);
    glEnable(GL_COLOR_MATERIAL);
    glDisable(GL_NORMALIZE);
    glEnable(GL_CULL_FACE);
    AnimUnload(wide);
}

TEST_F(AnimTest, TheSkinningShaderDrawsTheCpuPathsPixels) { ExpectTheShaderToDrawTheCpuPathsPixels(); }

// Without buffer objects the shader's joints and weights, and the mesh, are arrays in client memory,
// which the backend reads where the driver cannot.
class AnimWithoutBufferObjectsTest : public AnimTest {
    ScopedEnv Hidden{"ORVEX_GL_DISABLE", "GL_ARB_vertex_buffer_object"};
};

TEST_F(AnimWithoutBufferObjectsTest, TheSkinningShaderDrawsTheCpuPathsPixels) {
    ASSERT_FALSE(gpu::ExtensionNamed("GL_ARB_vertex_buffer_object"));
    ExpectTheShaderToDrawTheCpuPathsPixels();
}

TEST_F(AnimTest, BuildingASkinningShaderLeavesTheGamesProgramUnderConstructionAlone) {
    if (!AnimGpuSkinningAvailable()) GTEST_SKIP() << "the skinning shader does not run on this backend";
    const std::string vertex =
        "uniform float Lift;\r\nvoid main() { gl_Position = ftransform() + vec4(0.0, Lift, "
        "0.0, 0.0); gl_FrontColor = gl_Color; }\r\n[FP]\r\nvoid main() { gl_FragColor = "
        "gl_Color; }";
    ASSERT_TRUE(VFP->AddFromMemory(vertex.data(), int32_t(vertex.size()), nullptr));
    // A light not on before: the character's first draw under it builds a program of its own.
    glEnable(GL_LIGHT0 + 5);
    const int32_t actor = AnimCreate(Model);
    AnimRender(actor);
    glDisable(GL_LIGHT0 + 5);
    const int32_t program = VFP->Compile();
    ASSERT_NE(program, 0);
    EXPECT_GE(VFP->GetUniform(program, "Lift"), 0) << "the game's shader is in the program it compiled";
    VFP->Free(program);
}

TEST_F(AnimTest, AMeshOfMoreJointsThanTheShaderTakesIsSkinnedOnTheCpu) {
    if (!AnimGpuSkinningAvailable()) GTEST_SKIP() << "the skinning shader does not run on this backend";
    // The strip with the knee as its last joint, past the shader's uniforms, hip copies between.
    TAnimModel m = anim_files::Strip(2);
    TAnimMesh& mesh = m.Meshes[0];
    const TAnimJoint knee = mesh.Joints[1];
    mesh.Joints.assign(size_t(AnimGpuMaxJoints) + 1, mesh.Joints[0]);
    mesh.Joints.back() = knee;
    for (auto& bones : mesh.Bones)
        bones[1] = uint8_t(AnimGpuMaxJoints);
    WriteFile("many.mxa", anim_files::Bytes(m));
    const int32_t many = AnimLoad("many.mxa");
    const int32_t actor = AnimCreate(many);
    ASSERT_GT(actor, 0);
    AnimPlay(actor, 0, true, 1);
    AnimSetTime(actor, 0.7f);
    ASSERT_TRUE(AnimSetSkinning(actor, ANIM_SKIN_CPU));
    const std::vector<uint8_t> cpu = LitPicture(actor);
    ASSERT_TRUE(AnimSetSkinning(actor, ANIM_SKIN_GPU));
    EXPECT_TRUE(SameButRounding(cpu, LitPicture(actor)));
    AnimUnload(many);
}

} // namespace
