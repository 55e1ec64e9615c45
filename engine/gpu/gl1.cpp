// The gl1 backend of the GPU layer: each call of <orvex/gl.h> goes to the driver's OpenGL 1.1,
// GLU or the extension entry point of the same name, unchanged. This file and its siblings are
// the only ones that include the system's GL headers; the engine target links libGL for them.
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#define ORVEX_GPU_BACKEND
#include "orvex/gl.h"

#include <cstring>

#include "gpu/gpu.h"
#include "os/os.h"

static_assert(sizeof(GLsizeiptr) == sizeof(long) && sizeof(GLhandleARB) == sizeof(unsigned int),
              "<orvex/gl.h> declares the GL types as this system's headers do");

namespace {

// The driver's extension entry points, resolved by Start.
struct TExtensions {
#define ORVEX_GL_SLOT(Result, Name, Parameters, Arguments) Result(*Name) Parameters = nullptr;
    ORVEX_GL_EXTENSION_CALLS(ORVEX_GL_SLOT)
#undef ORVEX_GL_SLOT
};
TExtensions Driver;

template <typename F> void Fetch(F& Entry, const char* Name) {
    Entry = reinterpret_cast<F>(os::Sys().GLProcAddress(Name));
}

} // namespace

extern "C" {
#define ORVEX_GL_FORWARD(Result, Name, Parameters, Arguments)                                                \
    Result OrvexGl##Name Parameters { return ::gl##Name Arguments; }
#define ORVEX_GLU_FORWARD(Result, Name, Parameters, Arguments)                                               \
    Result OrvexGlu##Name Parameters { return ::glu##Name Arguments; }
#define ORVEX_GL_FORWARD_EXTENSION(Result, Name, Parameters, Arguments)                                      \
    Result OrvexGl##Name Parameters { return Driver.Name Arguments; }
ORVEX_GL_CALLS(ORVEX_GL_FORWARD)
ORVEX_GLU_CALLS(ORVEX_GLU_FORWARD)
ORVEX_GL_EXTENSION_CALLS(ORVEX_GL_FORWARD_EXTENSION)
}

namespace gpu {

const char* Backend() { return "gl1"; }

bool Start() {
#define ORVEX_GL_FETCH(Result, Name, Parameters, Arguments) Fetch(Driver.Name, "gl" #Name);
    ORVEX_GL_EXTENSION_CALLS(ORVEX_GL_FETCH)
#undef ORVEX_GL_FETCH
    return true;
}

void Stop() {}

bool ExtensionNamed(const char* Name) { return os::Sys().GLExtensionNamed(Name); }

void* ProcAddress(const char* Name) {
    if (!Name) return nullptr;
#define ORVEX_GL_LOOK_UP(Result, Name_, Parameters, Arguments)                                               \
    if (std::strcmp(Name, "gl" #Name_) == 0)                                                                 \
        return Driver.Name_ ? reinterpret_cast<void*>(&OrvexGl##Name_) : nullptr;
    ORVEX_GL_EXTENSION_CALLS(ORVEX_GL_LOOK_UP)
#undef ORVEX_GL_LOOK_UP
    return nullptr;
}

bool GameVertexArrays() {
    return Driver.VertexAttribPointerARB && Driver.EnableVertexAttribArrayARB &&
           Driver.DisableVertexAttribArrayARB;
}

} // namespace gpu
