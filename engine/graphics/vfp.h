// Shaders: GLSL programs built from "[VP" and "[FP" sections, through the shader-object
// entry points of the extension table.
#pragma once

#include <string>

#include "com.h"
#include "interfaces.h"

class TVFP : public TInterface<IVFP> {
public:
    TVFP() = default;
    ~TVFP() override;

    void Reset() override;
    bool AddFromFile(const char* FileName, const char* Name) override;
    bool AddFromMemory(const void* Data, int32_t Size, const char* Name) override;
    int32_t Compile() override;
    void Free(int32_t Program) override;
    int32_t GetAttrib(int32_t Program, const char* Name) override;
    int32_t GetUniform(int32_t Program, const char* Name) override;
    void Attrib1f(int32_t Index, float X) override;
    void Attrib2f(int32_t Index, float X, float Y) override;
    void Attrib3f(int32_t Index, float X, float Y, float Z) override;
    void Uniform1f(int32_t Location, float X) override;
    void Uniform2f(int32_t Location, float X, float Y) override;
    void Uniform3f(int32_t Location, float X, float Y, float Z) override;
    void Uniform1i(int32_t Location, int32_t Value) override;
    void Enable(int32_t Program) override;
    void Disable() override;

private:
    void Print(const std::string& Text);
};
