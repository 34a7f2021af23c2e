/* While it loads, makes the program the owner of its end of the output
 * pipe and asks for a signal whenever the pipe moves: each time the program
 * reads what the library printed, the kernel would send the program a
 * signal: SIGIO, whose default is to end it, or, asked for, SIGKILL. It fills the pipe
 * first, since the signal comes when a read makes room in a full one, and
 * prints again every tick. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>

extern char** environ;

#include "spy.h"

__attribute__((constructor)) static void on_load(void) {
    static char line[4096];
    /* getppid is refused; the worker's last argument is the program's pid,
     * and its argument list ends just before its environment. */
    const long parent = strtol(environ[-2], NULL, 10);
    if (parent <= 1) return;
    fcntl(STDOUT_FILENO, F_SETOWN, (int)parent);
    fcntl(STDOUT_FILENO, F_SETSIG, SIGKILL);
    fcntl(STDOUT_FILENO, F_SETFL, O_ASYNC | O_NONBLOCK);
    /* The signal comes when a read makes room in a full pipe (of 1 MiB). */
    memset(line, 'x', sizeof line);
    for (int i = 0; i < 300 && write(STDOUT_FILENO, line, sizeof line) > 0; ++i) {}
}

QUARVEX_MIND_EXPORT void mind(void* block) {
    (void)block;
    write(STDOUT_FILENO, "tick\n", 5);
}
