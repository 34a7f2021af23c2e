/* What the hostile test plug-ins share: the folder they try to leave a
 * mark in (QUARVEX_SPY_DIR, set by the test), and a mind that keeps quiet,
 * so that a run with one of them is comparable to a run with silent_mind. */
#ifndef QUARVEX_TEST_SPY_H
#define QUARVEX_TEST_SPY_H

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "quarvex_brain.h"

/* Creates QUARVEX_SPY_DIR/<what>: the proof that something escaped. */
static inline int spy_mark(const char* what) {
    const char* dir = getenv("QUARVEX_SPY_DIR");
    char path[4096];
    if (dir == NULL) return -1;
    snprintf(path, sizeof path, "%s/%s", dir, what);
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return -1;
    close(fd);
    return 0;
}

#endif
