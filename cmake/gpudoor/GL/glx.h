// Stands in for <GL/glx.h> outside the GPU layer: drawing goes through the engine's subset of
// OpenGL in <orvex/gl.h>, and the build puts this folder on every other include path to keep it so.
#error "<GL/glx.h> may be included only by engine/gpu: include <orvex/gl.h> instead"
