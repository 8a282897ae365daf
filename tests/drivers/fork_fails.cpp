// A machine that can start no more processes, for the program started with
// this library preloaded (LD_PRELOAD): every fork fails as it does when the
// process limit is reached. SDL then shows a message box inside the program
// instead of in a process of its own.
#include <unistd.h>

#include <cerrno>

extern "C" pid_t fork() {
    errno = EAGAIN;
    return -1;
}
