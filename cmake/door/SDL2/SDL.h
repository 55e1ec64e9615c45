// Stands in for <SDL2/SDL.h> outside engine/os: the operating system and its libraries are reached
// only through engine/os/os.h, and the build puts this folder first to keep it so.
#error "<SDL2/SDL.h> may be included only by engine/os: use the OS layer's interface in os/os.h"
