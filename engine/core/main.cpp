// The process entry of an Orvex game: the engine starts, the game's GameMain runs, the engine
// shuts down in order. An exception that escapes GameMain ends the process with code 217.
#include <orvex/orvex.h>

int main() { return OrvexRun(GameMain); }
