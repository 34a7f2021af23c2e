// Descriptors 0, 1 and 2 are the standard streams only if something is open
// on them. A program started with one closed would hand out that number to
// the next file it opens, and a later write to "standard output" would land
// in that file (for the guard: the area it shares with a worker).
#pragma once

#include <fcntl.h>
#include <unistd.h>

namespace quarvex {

// Opens /dev/null on each of 0, 1 and 2 that is closed. Call it first thing
// in main, before anything opens a file.
inline void ensureStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1) continue;
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        // open takes the lowest free number: fd itself, as the lower ones are open.
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

}  // namespace quarvex
