// Stands in for <hb.h> outside engine/os: the operating system and its libraries are reached
// only through engine/os/os.h, and the build puts this folder first to keep it so.
#error "<hb.h> may be included only by engine/os: use the OS layer's interface in os/os.h"
