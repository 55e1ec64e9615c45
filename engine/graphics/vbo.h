// Vertex buffers: units of positions, normals, texture coordinates and indexes,
// in buffer objects when the driver has them, client arrays otherwise.
#pragma once

#include <string>

#include "com.h"
#include "interfaces.h"

class TVBO : public TInterface<IVBO> {
public:
    TVBO() = default;
    ~TVBO() override;

    void Clear() override;
    void AddData(uint32_t Kind, int32_t Count, const void* Data) override;
    int32_t Compile() override;
    void Free(int32_t Index) override;
    void SetOffset(int32_t Index, uint32_t Kind, int32_t Value) override;
    void Render(int32_t Index, uint32_t Mode, int32_t Count) override;
    int32_t LoadMesh(const char* FileName) override;

private:
    void Print(const std::string& Text);
};
