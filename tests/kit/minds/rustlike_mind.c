/* Stands for a mind built by rustc: its .comment says so, and it imports
 * what Rust's standard library links in for itself (open64, readlink,
 * stat64), on a path never taken, beside a call of its own (open). */
#define _GNU_SOURCE
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "quarvex_brain.h"

__asm__(".section .comment,\"MS\",@progbits,1\n.asciz \"rustc version 1.63.0\"\n.previous");

QUARVEX_MIND_EXPORT void mind(void* block) {
    QuarvexBrain* b = (QuarvexBrain*)block;
    if (b->memory[50].i == 12345) {
        struct stat64 st;
        char link[8];
        b->memory[51].i = open64("/proc/self/exe", O_RDONLY) + (int)readlink("/x", link, sizeof link) +
                          stat64("/x", &st) + open("/y", O_RDONLY);
    }
    b->fwd = 1;
}
