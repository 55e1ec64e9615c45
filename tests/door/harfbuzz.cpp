// Compiled with the engine's own include path by the door test: must not compile.
#include <hb.h>

int DoorProbe() { return 0; }
