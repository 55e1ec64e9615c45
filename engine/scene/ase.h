// The mesh manager: .mxs meshes and .mxss scenes, drawn in immediate mode or through
// vertex-buffer units.
#pragma once

#include <string>

#include "com.h"
#include "interfaces.h"

class TASE : public TInterface<IASE> {
public:
    TASE() = default;
    ~TASE() override;

    int32_t LoadScene(const char* FileName) override;
    void RenderScene(int32_t Scene) override;
    int32_t LoadMesh(const char* FileName, bool CalcNormals) override;
    void RenderMesh(int32_t Mesh, bool UseVBO) override;
    void Reserved() override;

private:
    void Print(const std::string& Text);
};
