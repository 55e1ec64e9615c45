// The window both Irrlicht references draw in: OpenGL, 32 bits, no vertical sync, only warnings
// logged.
#pragma once

#include <irrlicht.h>

namespace irr_device {

inline irr::IrrlichtDevice* Open(irr::u32 Width, irr::u32 Height) {
    irr::SIrrlichtCreationParameters p;
    p.DriverType = irr::video::EDT_OPENGL;
    p.WindowSize = irr::core::dimension2d<irr::u32>(Width, Height);
    p.Bits = 32;
    p.Vsync = false;
    p.LoggingLevel = irr::ELL_WARNING;
    return irr::createDeviceEx(p);
}

} // namespace irr_device
