/* Reports the brain block layout as the including compiler sees it, so a
 * test can compare what C and each C++ standard make of the same header. */
#ifndef QUARVEX_TEST_BRAIN_LAYOUT_H
#define QUARVEX_TEST_BRAIN_LAYOUT_H

#include <stddef.h>

#include "quarvex_brain.h"

#define QUARVEX_LAYOUT_FIELDS 25

#ifdef __cplusplus
#define LAYOUT_ALIGNOF(t) alignof(t)
#else
#define LAYOUT_ALIGNOF(t) _Alignof(t)
#endif

#ifdef __cplusplus
#define LAYOUT_LINKAGE extern "C"
#else
#define LAYOUT_LINKAGE
#endif

/* out[0] is the size, out[1..22] the offsets of the named words in order,
 * out[23] the size of a memory word, out[24] the alignment. */
#define LAYOUT_FUNCTION(fn)                         \
    LAYOUT_LINKAGE void fn(size_t* out);            \
    LAYOUT_LINKAGE void fn(size_t* out) {           \
        size_t i = 0;                               \
        out[i++] = sizeof(QuarvexBrain);            \
        out[i++] = offsetof(QuarvexBrain, nrg);     \
        out[i++] = offsetof(QuarvexBrain, vel);     \
        out[i++] = offsetof(QuarvexBrain, senang);  \
        out[i++] = offsetof(QuarvexBrain, sencol);  \
        out[i++] = offsetof(QuarvexBrain, hitby);   \
        out[i++] = offsetof(QuarvexBrain, sendist); \
        out[i++] = offsetof(QuarvexBrain, col);     \
        out[i++] = offsetof(QuarvexBrain, senid);   \
        out[i++] = offsetof(QuarvexBrain, hit);     \
        out[i++] = offsetof(QuarvexBrain, sennrg);  \
        out[i++] = offsetof(QuarvexBrain, sensrc);  \
        out[i++] = offsetof(QuarvexBrain, ear);     \
        out[i++] = offsetof(QuarvexBrain, dir);     \
        out[i++] = offsetof(QuarvexBrain, memory);  \
        out[i++] = offsetof(QuarvexBrain, fwd);     \
        out[i++] = offsetof(QuarvexBrain, back);    \
        out[i++] = offsetof(QuarvexBrain, strafep); \
        out[i++] = offsetof(QuarvexBrain, strafem); \
        out[i++] = offsetof(QuarvexBrain, turnp);   \
        out[i++] = offsetof(QuarvexBrain, turnm);   \
        out[i++] = offsetof(QuarvexBrain, newcol);  \
        out[i++] = offsetof(QuarvexBrain, act);     \
        out[i++] = sizeof(QuarvexWord);             \
        out[i++] = LAYOUT_ALIGNOF(QuarvexBrain);    \
    }


#endif
