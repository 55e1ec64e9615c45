// The Irrlicht 1.8 reference of scene_bench: the small game's frame drawn by its scene manager and
// GUI environment, in an 800 by 600 window. FOLDER holds the obstacles as OBJ files (with their
// textures) and the build's Data; its OBJ loader mirrors them along x, so every place and turn here
// is the engine's mirrored. Textures are filtered as the engine filters them: the ground's, the
// platform's and the sky's mipmapped and trilinear, the obstacles' without mipmaps.
//   irr_scene FOLDER SECONDS   prints "scene MS whole MS" (milliseconds a frame)
#include <irrlicht.h>

#include <cstdio>
#include <string>

#include "frame_turns.h"
#include "irr_device.h"

using namespace irr;

namespace {

struct TObstacle {
    const char* File;
    float X, Y, Z, Yaw, Scale;
};
const TObstacle Obstacles[] = {
    {"crate", -2.5f, 1, -6, 0, 2},  {"crate", -4.5f, 1, -6, 0, 2},
    {"crate", 4, 1, -4, 25, 2},     {"duck", 0.8f, 0.3f, -11, -30, 1.2f},
    {"wuson", -7, 0, -1, 60, 1.5f}, {"rock", 1, 0, 12, 0, 1},
    {"crate", 8, 1, 9, 10, 2},
};

void Trilinear(scene::ISceneNode* Node) {
    Node->setMaterialFlag(video::EMF_TRILINEAR_FILTER, true);
    Node->setMaterialFlag(video::EMF_BILINEAR_FILTER, false);
}

int Draw(const std::string& Folder, double Seconds) {
    IrrlichtDevice* device = irr_device::Open(800, 600);
    if (!device) return 3;
    video::IVideoDriver* driver = device->getVideoDriver();
    scene::ISceneManager* smgr = device->getSceneManager();
    gui::IGUIEnvironment* gui = device->getGUIEnvironment();
    const std::string textures = Folder + "/Data/Textures/";
    auto texture = [&](const char* Name) { return driver->getTexture((textures + Name).c_str()); };

    // The sky: Irrlicht's left and right swap with the mirror.
    Trilinear(smgr->addSkyBoxSceneNode(texture("1_up.jpg"), texture("1_down.jpg"), texture("1_rigth.jpg"),
                                       texture("1_left.jpg"), texture("1_front.jpg"), texture("1_back.jpg")));
    // The ground: 80 by 80 in 16 by 16 squares, the texture repeating every 4 units.
    scene::IAnimatedMesh* plane =
        smgr->addHillPlaneMesh("ground", core::dimension2df(5, 5), core::dimension2du(16, 16), nullptr, 0,
                               core::dimension2df(0, 0), core::dimension2df(20, 20));
    scene::ISceneNode* ground = smgr->addMeshSceneNode(plane->getMesh(0));
    ground->setMaterialTexture(0, texture("ground1.jpg"));
    Trilinear(ground);
    scene::IMesh* box = smgr->getGeometryCreator()->createCubeMesh(core::vector3df(4, 0.3f, 4));
    scene::ISceneNode* platform = smgr->addMeshSceneNode(box, nullptr, -1, core::vector3df(0, 0.15f, -10));
    box->drop();
    platform->setMaterialTexture(0, texture("Clay.jpg"));
    Trilinear(platform);

    driver->setTextureCreationFlag(video::ETCF_CREATE_MIP_MAPS, false);
    for (const TObstacle& o : Obstacles) {
        scene::IAnimatedMesh* mesh = smgr->getMesh((Folder + "/" + o.File + ".obj").c_str());
        if (!mesh) return 4;
        mesh->setHardwareMappingHint(scene::EHM_STATIC);
        scene::ISceneNode* node =
            smgr->addMeshSceneNode(mesh->getMesh(0), nullptr, -1, core::vector3df(-o.X, o.Y, o.Z),
                                   core::vector3df(0, -o.Yaw, 0), core::vector3df(o.Scale, o.Scale, o.Scale));
        node->setMaterialFlag(video::EMF_NORMALIZE_NORMALS, true);
        // The rock's file stands with z up, as the engine's conversion is told.
        if (std::string(o.File) == "rock") node->setRotation(core::vector3df(-90, 0, 0));
    }
    driver->setTextureCreationFlag(video::ETCF_CREATE_MIP_MAPS, true);

    smgr->setAmbientLight(video::SColorf(0.35f, 0.35f, 0.4f));
    scene::ILightSceneNode* light =
        smgr->addLightSceneNode(nullptr, core::vector3df(-20, 40, 30), video::SColorf(1, 0.95f, 0.85f), 100);
    // The engine's light does not fade with distance.
    light->getLightData().Attenuation = core::vector3df(1, 0, 0);
    scene::ICameraSceneNode* camera =
        smgr->addCameraSceneNode(nullptr, core::vector3df(0, 2.5f, 6), core::vector3df(0, 1, 0));
    camera->setFOV(45 * core::DEGTORAD);
    camera->setAspectRatio(800.0f / 600.0f);
    camera->setNearValue(0.1f);
    camera->setFarValue(1000);

    // The heads-up text in Irrlicht's own font, and the window with the engine's elements.
    gui::IGUIFont* font = gui->getBuiltInFont();
    gui::IGUIWindow* window = gui->addWindow(core::recti(380, 140, 740, 400), false, L"Window");
    gui->addStaticText(L"", core::recti(8, 28, 344, 170), true, false, window);
    gui->addStaticText(L"Box behind this window", core::recti(24, 62, 300, 78), false, false, window);
    gui->addCheckBox(true, core::recti(24, 92, 200, 108), window, -1, L"Turning");
    gui->addCheckBox(true, core::recti(24, 128, 200, 144), window, -1, L"Orange");
    gui->addCheckBox(false, core::recti(24, 156, 200, 172), window, -1, L"Blue");
    gui->addStaticText(L"Close box hides, G shows", core::recti(16, 218, 300, 234), false, false, window);
    gui->addButton(core::recti(236, 234, 340, 262), window, -1, L"Reverse");

    frame_turns::TimeKinds({"scene", "whole"}, Seconds, [&](int Kind) {
        device->run();
        driver->beginScene(true, true, video::SColor(255, 0, 0, 0));
        smgr->drawAll();
        if (Kind == 1) {
            const video::SColor white(255, 255, 255, 255);
            font->draw(L"12 meshes drawn, 3 culled  (60 frames a second)", core::recti(10, 10, 790, 30),
                       white);
            font->draw(L"Picked: nothing", core::recti(10, 30, 790, 50), white);
            font->draw(L"Arrows, W/A/S/D or a pad's stick walk; click picks; Escape quits",
                       core::recti(10, 50, 790, 70), white);
            gui->drawAll();
        }
        driver->endScene();
    });
    device->drop();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3) return Draw(argv[1], std::stod(argv[2]));
    std::fprintf(stderr, "usage: irr_scene FOLDER SECONDS\n");
    return 2;
}
