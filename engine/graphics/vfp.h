// Shaders: GLSL programs built from texts of "[VP" and "[FP" sections, through the shader-object
// entry points of the extension table (ogl). Sources come through the file and memory streams.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/com.h"
#include "core/eng.h"
#include "orvex/interfaces.h"

class TStream;

/// Sources larger than this are refused: no shader comes near it, and the whole text is held in memory.
constexpr int32_t MaxShaderSource = 16 * 1024 * 1024;

/// Called for each section with something to compile, in text order; returning false stops the walk.
using TShaderSectionVisit =
    std::function<bool(bool IsVertex, const std::string& SectionName, const std::string& Source)>;

/// The name of a header line: from its fifth character up to the character before the first "]",
/// empty when there is no "]" or nothing lies between.
std::string ShaderSectionName(std::string_view Line);

/// Walks a sectioned shader text: lines end with CR LF; a line starting with "[VP" or "[FP" opens a
/// vertex or fragment section, and lines before the first header form an unnamed vertex section.
/// With Name given, only lines of sections so named are kept, except that the text's last line always
/// closes the current section (without a line break of its own). Returns false when Visit stopped it.
bool ForEachShaderSection(std::string_view Text, const char* Name, const TShaderSectionVisit& Visit);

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

    /// The program object under construction, 0 when there is none.
    int32_t Program = 0;

private:
    void Print(const std::string& Text);
    /// Reset behind the guard; the destructor calls it directly.
    void ResetProgram();
    /// The window guard with this subsystem's log tag.
    bool Ready(const char* Call) { return WindowReady("Shader  : ", Call); }
    /// Adds the sections of a stream to the program under construction.
    bool AddFromStream(TStream& Stream, const char* Name);
    /// Compiles one section and attaches it; logs the failure with the driver's messages.
    bool AddSection(bool IsVertex, const std::string& SectionName, const std::string& Source);
    /// Writes the driver's info log of an object, a line at a time.
    void PrintInfoLog(uint32_t Object);
};
