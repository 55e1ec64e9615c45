// The Irrlicht 1.8 reference of model_bench: the same model drawn the same way by its scene
// manager, in a 640 by 480 window, lit by one light, its mesh in static hardware buffers.
//   irr_model draw MODEL SECONDS   prints "empty MS inview MS outview MS" (milliseconds a frame)
//   irr_model memory static|never  builds the large grid (big_grid.h) in one 32-bit-index buffer,
//                                  draws it twice and prints "rss KIB peak KIB" (growth over
//                                  the window alone)
#include <irrlicht.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "big_grid.h"
#include "frame_turns.h"
#include "irr_device.h"
#include "proc_memory.h"

using namespace irr;

namespace {

IrrlichtDevice* Open() { return irr_device::Open(640, 480); }

void Frame(IrrlichtDevice* Device) {
    Device->run();
    Device->getVideoDriver()->beginScene(true, true, video::SColor(255, 0, 0, 0));
    Device->getSceneManager()->drawAll();
    Device->getVideoDriver()->endScene();
}

int Draw(const char* Model, double Seconds) {
    IrrlichtDevice* device = Open();
    if (!device) return 3;
    scene::ISceneManager* smgr = device->getSceneManager();
    scene::IAnimatedMesh* mesh = smgr->getMesh(Model);
    if (!mesh) return 4;
    mesh->setHardwareMappingHint(scene::EHM_STATIC);
    scene::IMeshSceneNode* node = smgr->addMeshSceneNode(mesh->getMesh(0));
    const core::aabbox3df box = node->getTransformedBoundingBox();
    const core::vector3df centre = box.getCenter();
    const float radius = box.getExtent().getLength() / 2;
    scene::ICameraSceneNode* camera = smgr->addCameraSceneNode();
    camera->setFOV(45 * core::DEGTORAD);
    camera->setAspectRatio(640.0f / 480.0f);
    camera->setNearValue(radius * 0.05f);
    camera->setFarValue(radius * 10);
    const core::vector3df eye = centre + core::vector3df(0, radius * 0.6f, radius * 2.4f);
    camera->setPosition(eye);
    smgr->addLightSceneNode(nullptr, eye, video::SColorf(1, 1, 1), radius * 10);
    // Three ways a frame goes, in turns: without the model, the model in view, looking away.
    frame_turns::TimeKinds({"empty", "inview", "outview"}, Seconds, [&](int Kind) {
        node->setVisible(Kind != 0);
        camera->setTarget(Kind == 2 ? eye + (eye - centre) : centre);
        Frame(device);
    });
    device->drop();
    return 0;
}

int Memory(bool Static) {
    IrrlichtDevice* device = Open();
    if (!device) return 3;
    Frame(device);
    const proc_memory::TUsage before = proc_memory::Usage();
    auto* buffer = new scene::CDynamicMeshBuffer(video::EVT_STANDARD, video::EIT_32BIT);
    buffer->getVertexBuffer().reallocate(u32(big_grid::VertexCount));
    for (int32_t row = 0; row < big_grid::Side; ++row)
        for (int32_t column = 0; column < big_grid::Side; ++column) {
            float p[3], n[3];
            big_grid::Vertex(column, row, p, n);
            buffer->getVertexBuffer().push_back(video::S3DVertex(p[0], p[1], p[2], n[0], n[1], n[2],
                                                                 video::SColor(255, 255, 255, 255), 0, 0));
        }
    buffer->getIndexBuffer().reallocate(u32(big_grid::TriangleCount * 3));
    for (int64_t t = 0; t < big_grid::TriangleCount; ++t) {
        int32_t c[3];
        big_grid::Triangle(t, c);
        for (int32_t i : c)
            buffer->getIndexBuffer().push_back(u32(i));
    }
    buffer->recalculateBoundingBox();
    auto* mesh = new scene::SMesh();
    mesh->addMeshBuffer(buffer);
    buffer->drop();
    mesh->recalculateBoundingBox();
    mesh->setHardwareMappingHint(Static ? scene::EHM_STATIC : scene::EHM_NEVER);
    scene::ISceneManager* smgr = device->getSceneManager();
    smgr->addMeshSceneNode(mesh);
    mesh->drop();
    smgr->addCameraSceneNode(nullptr, core::vector3df(0, -3, 2), core::vector3df(0, 0, 0));
    Frame(device);
    Frame(device);
    const proc_memory::TUsage after = proc_memory::Usage();
    std::printf("rss %lld peak %lld\n", after.RssKiB - before.RssKiB, after.PeakKiB - before.RssKiB);
    device->drop();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "draw") == 0) return Draw(argv[2], std::stod(argv[3]));
    if (argc == 3 && std::strcmp(argv[1], "memory") == 0) return Memory(std::strcmp(argv[2], "static") == 0);
    std::fprintf(stderr, "usage: irr_model draw MODEL SECONDS | memory static|never\n");
    return 2;
}
