// Compiled with the engine's own include path by the door test: must not compile.
#include <SDL2/SDL.h>

int DoorProbe() { return 0; }
