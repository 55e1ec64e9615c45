// Compiled with the engine's own include path by the door test: the OS layer's interface and the
// public headers are reachable from every engine unit, so this one must compile.
#include "orvex/interfaces.h"
#include "os/os.h"

int DoorProbe() { return os::PictureMaxSide > 0 ? 0 : 1; }
