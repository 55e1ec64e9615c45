// What Emscripten's C library leaves out of the POSIX calls the OS layer makes: there is no
// alternate signal stack (a page has no signals to run a handler on one), so asking for one fails
// as it does on a system without the call.
#include <cerrno>
#include <signal.h>

extern "C" int sigaltstack(const stack_t*, stack_t*) {
    errno = ENOSYS;
    return -1;
}
