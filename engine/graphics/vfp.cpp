// Shaders: GLSL programs built from texts of "[VP" and "[FP" sections. The walk over the sections
// is a pure function of the text; the rest calls the shader-object entry points of the extension
// table (ogl), and reads sources through the file and memory streams (sys_main).
#include "graphics/vfp.h"

#include "orvex/gl.h"

#include <algorithm>
#include <new>
#include <vector>

#include "core/eng.h"
#include "core/reader.h"
#include "graphics/ogl.h"
#include "gpu/gpu.h"
#include "os/os.h"
#include "orvex/sys_main.h"

namespace {

/// At most this many lines of a driver's info log reach the log, and at most this many bytes.
constexpr size_t InfoLogLines = 16;
constexpr GLint InfoLogBytes = 64 * 1024;

bool IsHeader(std::string_view Line) { return Line.starts_with("[VP") || Line.starts_with("[FP"); }

/// An operation needs the extension, a live context and the entry point it calls (the entry points
/// after the extension's probe function are fetched without being tested).
template <class F> bool Usable(F EntryPoint) {
    return ShadingLanguageSupported && EntryPoint != nullptr && Reg.OGL && Reg.OGL->HasContext;
}

/// The driver's messages about a shader or program, one per line, empty lines left out.
std::vector<std::string> InfoLog(GLhandleARB Object) {
    std::vector<std::string> lines;
    // Not in the extension table: only failures need it, so it is looked up here.
    auto getInfoLog = reinterpret_cast<decltype(&glGetInfoLogARB)>(gpu::ProcAddress("glGetInfoLogARB"));
    if (!getInfoLog || !ext::glGetObjectParameterivARB) return lines;
    GLint length = 0;
    ext::glGetObjectParameterivARB(Object, GL_OBJECT_INFO_LOG_LENGTH_ARB, &length);
    if (length <= 1) return lines;
    length = std::min(length, InfoLogBytes);
    std::string text(size_t(length), '\0');
    GLsizei written = 0;
    getInfoLog(Object, length, &written, text.data());
    text.resize(size_t(std::clamp<GLsizei>(written, 0, length)));
    size_t start = 0;
    while (start < text.size() && lines.size() < InfoLogLines) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (!line.empty()) lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

} // namespace

std::string ShaderSectionName(std::string_view Line) {
    const size_t close = Line.find(']');
    if (close == std::string_view::npos || close <= 4) return {};
    return std::string(Line.substr(4, close - 4));
}

bool ForEachShaderSection(std::string_view Text, const char* Name, const TShaderSectionVisit& Visit) {
    std::string section;
    std::string sectionName;
    bool isVertex = true;
    size_t pos = 0;
    while (pos < Text.size()) {
        std::string_view line;
        const size_t end = Text.find("\r\n", pos);
        if (end == std::string_view::npos) {
            line = Text.substr(pos);
            pos = Text.size();
        } else {
            line = Text.substr(pos, end - pos);
            pos = end + 2;
        }
        const bool last = pos >= Text.size();
        if (IsHeader(line) || last) {
            // The last line closes the section it stands in, whatever that section's name.
            if (last) section += line;
            if (!section.empty() && !Visit(isVertex, sectionName, section)) return false;
            section.clear();
            isVertex = line.starts_with("[VP");
            sectionName = ShaderSectionName(line);
        } else if (!Name || sectionName == Name) {
            section += line;
            section += "\r\n";
        }
    }
    return true;
}

TVFP::~TVFP() {
    ResetProgram();
    if (Reg.VFP == this) Reg.VFP = nullptr;
}

void TVFP::Print(const std::string& Text) { LogLine("Shader  : ", Text); }

void TVFP::PrintInfoLog(uint32_t Object) {
    for (const std::string& line : InfoLog(GLhandleARB(Object)))
        Print(line);
}

void TVFP::Reset() {
    if (Ready("IVFP::Reset")) ResetProgram();
}

void TVFP::ResetProgram() {
    if (Program != 0 && Usable(ext::glDeleteObjectARB)) ext::glDeleteObjectARB(GLhandleARB(Program));
    Program = 0;
}

bool TVFP::AddFromFile(const char* FileName, const char* Name) {
    if (!Ready("IVFP::AddFromFile")) return false;
    if (!ShadingLanguageSupported) return false;
    TFileStream stream(FileName);
    return AddFromStream(stream, Name);
}

bool TVFP::AddFromMemory(const void* Data, int32_t Size, const char* Name) {
    if (!Ready("IVFP::AddFromMemory")) return false;
    if (!ShadingLanguageSupported) return false;
    TMemoryStream stream(Data, Size);
    return AddFromStream(stream, Name);
}

bool TVFP::AddFromStream(TStream& Stream, const char* Name) {
    const bool usable = Usable(ext::glCreateProgramObjectARB) && ext::glCreateShaderObjectARB &&
                        ext::glShaderSourceARB && ext::glCompileShaderARB && ext::glGetObjectParameterivARB &&
                        ext::glAttachObjectARB;
    if (!usable || !Stream.Valid()) return false;
    const int32_t size = Stream.Size();
    if (size <= 0) return false;
    if (size > MaxShaderSource) {
        Print("Shader source too large (" + IntToStr(size) + " bytes)");
        return false;
    }
    if (Program == 0) {
        Program = static_cast<int32_t>(ext::glCreateProgramObjectARB());
        if (Program == 0) {
            Print("Error creating shader object");
            return false;
        }
    }

    std::string text;
    try {
        text.resize(size_t(size));
    } catch (const std::bad_alloc&) {
        Print("Shader source too large (" + IntToStr(size) + " bytes)");
        return false;
    }
    // A file that shrank since its size was read gives fewer bytes: only those are parsed.
    TReader in(Stream);
    text.resize(in.ReadUpTo(text.data(), text.size()));

    bool added = false;
    const bool complete = ForEachShaderSection(
        text, Name, [&](bool IsVertex, const std::string& SectionName, const std::string& Source) {
            if (!AddSection(IsVertex, SectionName, Source)) return false;
            added = true;
            return true;
        });
    return complete && added;
}

bool TVFP::AddSection(bool IsVertex, const std::string& SectionName, const std::string& Source) {
    const GLhandleARB shader =
        ext::glCreateShaderObjectARB(IsVertex ? GL_VERTEX_SHADER_ARB : GL_FRAGMENT_SHADER_ARB);
    const GLcharARB* source = Source.c_str();
    ext::glShaderSourceARB(shader, 1, &source, nullptr);
    ext::glCompileShaderARB(shader);
    GLint status = 0;
    ext::glGetObjectParameterivARB(shader, GL_OBJECT_COMPILE_STATUS_ARB, &status);
    if (status == 1) {
        // Still attached, the shader lives on until the program is deleted.
        ext::glAttachObjectARB(GLhandleARB(Program), shader);
        ext::glDeleteObjectARB(shader);
        return true;
    }
    const std::vector<std::string> messages = InfoLog(shader);
    ext::glDeleteObjectARB(shader);
    Print(std::string("Can't add ") + (IsVertex ? "vertex" : "fragment") + " shader \"" + SectionName + "\"");
    for (const std::string& line : messages)
        Print(line);
    return false;
}

int32_t TVFP::Compile() {
    if (!Ready("IVFP::Compile")) return 0;
    if (!Usable(ext::glLinkProgramARB) || !ext::glGetObjectParameterivARB) return 0;
    // Program 0 (nothing added since the last hand-out) never links; the driver is spared the call.
    GLint status = 0;
    if (Program != 0) {
        ext::glLinkProgramARB(GLhandleARB(Program));
        ext::glGetObjectParameterivARB(GLhandleARB(Program), GL_OBJECT_LINK_STATUS_ARB, &status);
    }
    if (status == 1) {
        const int32_t linked = Program;
        Print("Compile #" + IntToStr(linked));
        Program = 0;
        return linked;
    }
    Print("Error while compiling");
    if (Program != 0) PrintInfoLog(uint32_t(Program));
    return 0;
}

void TVFP::Free(int32_t Program) {
    if (!Ready("IVFP::Free")) return;
    if (!Usable(ext::glDeleteObjectARB)) return;
    ext::glDeleteObjectARB(GLhandleARB(Program));
    // A handle guessed for the program under construction must not leave it dangling.
    if (Program != 0 && Program == this->Program) this->Program = 0;
    Print("Free #" + IntToStr(Program));
}

int32_t TVFP::GetAttrib(int32_t Program, const char* Name) {
    if (!Ready("IVFP::GetAttrib")) return -1;
    if (!Usable(ext::glGetAttribLocationARB)) return 0;
    if (!Name) return -1;
    return ext::glGetAttribLocationARB(GLhandleARB(Program), Name);
}

int32_t TVFP::GetUniform(int32_t Program, const char* Name) {
    if (!Ready("IVFP::GetUniform")) return -1;
    if (!Usable(ext::glGetUniformLocationARB)) return 0;
    if (!Name) return -1;
    return ext::glGetUniformLocationARB(GLhandleARB(Program), Name);
}

void TVFP::Attrib1f(int32_t Index, float X) {
    if (!Ready("IVFP::Attrib1f")) return;
    if (Usable(ext::glVertexAttrib1fARB)) ext::glVertexAttrib1fARB(GLuint(Index), X);
}

void TVFP::Attrib2f(int32_t Index, float X, float Y) {
    if (!Ready("IVFP::Attrib2f")) return;
    if (Usable(ext::glVertexAttrib2fARB)) ext::glVertexAttrib2fARB(GLuint(Index), X, Y);
}

void TVFP::Attrib3f(int32_t Index, float X, float Y, float Z) {
    if (!Ready("IVFP::Attrib3f")) return;
    if (Usable(ext::glVertexAttrib3fARB)) ext::glVertexAttrib3fARB(GLuint(Index), X, Y, Z);
}

void TVFP::Uniform1f(int32_t Location, float X) {
    if (!Ready("IVFP::Uniform1f")) return;
    if (Usable(ext::glUniform1fARB)) ext::glUniform1fARB(Location, X);
}

void TVFP::Uniform2f(int32_t Location, float X, float Y) {
    if (!Ready("IVFP::Uniform2f")) return;
    if (Usable(ext::glUniform2fARB)) ext::glUniform2fARB(Location, X, Y);
}

void TVFP::Uniform3f(int32_t Location, float X, float Y, float Z) {
    if (!Ready("IVFP::Uniform3f")) return;
    if (Usable(ext::glUniform3fARB)) ext::glUniform3fARB(Location, X, Y, Z);
}

void TVFP::Uniform1i(int32_t Location, int32_t Value) {
    if (!Ready("IVFP::Uniform1i")) return;
    if (Usable(ext::glUniform1iARB)) ext::glUniform1iARB(Location, Value);
}

void TVFP::Enable(int32_t Program) {
    if (!Ready("IVFP::Enable")) return;
    if (Usable(ext::glUseProgramObjectARB)) ext::glUseProgramObjectARB(GLhandleARB(Program));
}

void TVFP::Disable() {
    if (!Ready("IVFP::Disable")) return;
    if (Usable(ext::glUseProgramObjectARB)) ext::glUseProgramObjectARB(0);
}
