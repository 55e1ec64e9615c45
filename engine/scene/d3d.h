// The fly camera and the sky box.
#pragma once

#include <string>

#include "com.h"
#include "interfaces.h"

class TD3D : public TInterface<ID3D> {
public:
    TD3D();
    ~TD3D() override;

    void FlyCamera() override;
    void SkyLoad(const char* Prefix) override;
    void SkyRender() override;
    void Box(float X1, float Y1, float Z1, float X2, float Y2, float Z2) override;

private:
    void Print(const std::string& Text);
};
