// Compiled by the door test with the include path of an engine unit, of the OS layer and of a
// game: must not compile, the system's GL headers being the GPU layer's alone.
#include <GLES2/gl2.h>

int DoorProbe() { return 0; }
