// Compiled by the door test with the include path of an engine unit, of the OS layer and of a
// game: the GPU layer's subset of OpenGL is what they draw with, so this one must compile.
#include <orvex/gl.h>

int DoorProbe() {
    void (*begin)(GLenum) = glBegin;
    return GL_QUADS == 7 && begin ? 0 : 1;
}
