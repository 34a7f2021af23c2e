/*
 * quarvex_brain.h - the brain block, the whole binary interface between
 * Quarvex and a mind plug-in.
 *
 * A mind plug-in is a shared library (.so) that exports exactly one symbol:
 *
 *     QUARVEX_MIND_EXPORT void mind(void *brain);
 *
 * `brain` points at a QuarvexBrain of 432 bytes (108 little-endian words of
 * 4 bytes, 4-byte aligned).
 *
 * Where a mind runs. By default every library runs in a sandboxed worker
 * process of its own (quarvex-mindhost), never in the process that holds
 * the world: in the desktop program, in single runs and in every run of a
 * tournament or league alike. With `quarvex-run --unguarded` its minds are
 * called in the runner's own process, on its simulation thread, with the
 * same results.
 *
 * When a library is loaded, and afresh:
 *   - its constructors run in the worker, already inside the sandbox, when
 *     a population first binds it;
 *   - later populations in the same program keep the loaded copy (its
 *     variables live on), but a library that faulted gets a new worker,
 *     which loads it afresh, and so does one whose file changed since it
 *     was loaded (a rebuild: edit, build and press OK again);
 *   - every run of a tournament is a process of its own: the library is
 *     loaded afresh, with fresh variables, for each run.
 *
 * What the sandbox allows (the whole list, and why: docs/guard.md):
 *   - while loading: reading and mapping the library's own file and the
 *     system library folders; writing no file anywhere;
 *   - while thinking: memory, futexes, sleeping, clocks, getrandom, signals
 *     to itself, writing to its standard output and error (captured);
 *   - never: other processes (fork, exec, signals), new threads (EAGAIN),
 *     sockets, opening files (EACCES); calls not listed fail with EPERM,
 *     the dangerous ones end the worker (a fault: its robots stand still);
 *   - a mind call of every library together must end within the time limit
 *     (1 s a tick by default, `--mind-timeout`), or the worker is ended.
 *
 * The call, tagged as to where and when:
 *   [the worker's one thread (--unguarded: the simulation thread); once
 *    a tick for each thinking robot]
 *     made for every robot that is not an energy source, in table order,
 *     never for two robots at once;
 *   [valid during the call only]
 *     the pointer is valid for the duration of the call only: the block
 *     moves when a robot before it in the table dies, so never keep it;
 *   [reads senses, keeps memory, writes commands]
 *     the mind reads the senses (words 0-12), may keep anything in `memory`
 *     (words 13-99; the host never writes them after the slot was reset)
 *     and writes commands (words 100-107), which the host carries out after
 *     every mind of the tick has answered;
 *   [own block only]
 *     the mind must not write outside the block. One loaded copy of the
 *     library serves every robot of its kind.
 *
 * The game's rules and numbers (vision, costs, the order of a tick, the
 * ranking): docs/rules.md, installed as share/doc/quarvex/rules.md.
 *
 * This header is C11 and C++11..C++20 compatible and depends on nothing but
 * <stdint.h> and <stddef.h>.
 */
#ifndef QUARVEX_BRAIN_H
#define QUARVEX_BRAIN_H

#include <stddef.h>
#include <stdint.h>

#define QUARVEX_BRAIN_WORDS 108
#define QUARVEX_BRAIN_SIZE 432
#define QUARVEX_MEMORY_WORDS 87

/* The sendist value that means "nothing sighted this tick". */
#define QUARVEX_NOTHING_SIGHTED 50000.0f
/* The act value that attacks (or feeds on) the sighted robot; any other
 * non-zero act is a signal of that value. */
#define QUARVEX_ACT_ATTACK (-1)

/* One word of the mind's free memory: use whichever view suits. */
typedef union QuarvexWord {
    float f;
    int32_t i;
    uint32_t u;
} QuarvexWord;

typedef struct QuarvexBrain {
    /* ---- senses: written by the host, read by the mind ---------------- */
    float nrg;     /*   0 own energy after this tick's upkeep */
    float vel;     /*   4 length of the last successful move of the previous tick, 0 none */
    float senang;  /*   8 bearing of the sighted robot relative to own heading, rad, in (-0.8, 0.8) */
    float sencol;  /*  12 sighted robot's colour (0x00BBGGRR) as a float */
    float hitby;   /*  16 slot of the robot whose attack took 6 energy last tick, -1 none */
    float sendist; /*  20 distance to the sighted robot; 50000 = nothing sighted this tick */
    float col;     /*  24 own colour as a float */
    float senid;   /*  28 slot of the sighted robot (a whole number) */
    float hit;     /*  32 1 if attacked for 6 energy last tick, else 0 */
    float sennrg;  /*  36 sighted robot's energy when it was sighted */
    float sensrc;  /*  40 1 if the sighted robot is an energy source, else 0 */
    float ear;     /*  44 value signalled to this robot last tick, 0 none */
    float dir;     /*  48 own heading, radians from +x towards +y (clockwise on screen) */
    /* Words 2, 3, 7, 9 and 10 keep the last sighting when nothing is
     * sighted; only sendist == 50000 tells that nothing was seen. */

    /* ---- the mind's own memory ------------------------------------------ */
    QuarvexWord memory[QUARVEX_MEMORY_WORDS]; /* 52..399 kept from tick to tick */

    /* ---- commands: written by the mind, carried out after the call ------ */
    int32_t fwd;     /* 400 move n pixels along the heading (n > 0), cleared when tried */
    int32_t back;    /* 404 move n pixels backwards; tried only when fwd <= 0 */
    int32_t strafep; /* 408 sidestep n pixels to heading + 90 degrees (screen right) */
    int32_t strafem; /* 412 sidestep n pixels to heading - 90 degrees; tried only when strafep <= 0 */
    float turnp;     /* 416 turn by +a radians (a > 0), costs a energy */
    float turnm;     /* 420 turn by -a radians; tried only when turnp <= 0 */
    int32_t newcol;  /* 424 new own colour 0x00BBGGRR, 0 = no change; costs 2 */
    int32_t act;     /* 428 -1 attack the sighted robot, other non-zero: signal it; 0 nothing */
} QuarvexBrain;

/* The type of the exported entry point. */
typedef void (*QuarvexMindFn)(void* brain);

#ifdef __cplusplus
#define QUARVEX_BRAIN_ASSERT(cond, msg) static_assert(cond, msg)
#define QUARVEX_EXTERN_C extern "C"
#else
#define QUARVEX_BRAIN_ASSERT(cond, msg) _Static_assert(cond, msg)
#define QUARVEX_EXTERN_C
#endif

/* Put this in front of the definition of `mind` in a plug-in. */
#define QUARVEX_MIND_EXPORT QUARVEX_EXTERN_C __attribute__((visibility("default")))

QUARVEX_BRAIN_ASSERT(sizeof(float) == 4, "float must be IEEE single");
QUARVEX_BRAIN_ASSERT(sizeof(QuarvexWord) == 4, "memory words are 4 bytes");
QUARVEX_BRAIN_ASSERT(sizeof(QuarvexBrain) == QUARVEX_BRAIN_SIZE, "brain block is 432 bytes");
QUARVEX_BRAIN_ASSERT(QUARVEX_BRAIN_SIZE == 4 * QUARVEX_BRAIN_WORDS, "108 words");
QUARVEX_BRAIN_ASSERT(offsetof(QuarvexBrain, nrg) == 0, "nrg at 0");
QUARVEX_BRAIN_ASSERT(offsetof(QuarvexBrain, vel) == 4, "vel at 4");
QUARVEX_BRAIN_ASSERT(offsetof(QuarvexBrain, senang) == 8, "senang at 8");
QUARVEX_BRAIN_ASSERT(offsetof(QuarvexBrain, sencol) == 12, "sencol at 12");
QUARVEX_BRAIN_ASSERT(offsetof(QuarvexBrain, hitby) == 16, "hitby at 16");
QUARVEX_BRAIN_ASSERT(offsetof(QuarvexBrain, sendist) == 20, "sendist at 20");
QUARVEX_BRAIN_ASSERT(offsetof(QuarvexBrain, col) == 24, "col at 24");
QUARVEX_BRAIN_ASSERT(offsetof(QuarvexBrain, senid) == 28, "senid at 28");
QUARVEX_BRAIN_ASSERT(offsetof(QuarvexBrain, hit) == 32, "hit at 32");
QUARVEX_BRAIN_ASSERT(offsetof(QuarvexBrain, sennrg) == 36, "sennrg at 36");
QUARVEX_BRAIN_ASSERT(offsetof(QuarvexBrain, sensrc) == 40, "sensrc at 40");
QUARVEX_BRAIN_ASSERT(offsetof(QuarvexBrain, ear) == 44, "ear at 44");
QUARVEX_BRAIN_ASSERT(offsetof(QuarvexBrain, dir) == 48, "dir at 48");
QUARVEX_BRAIN_ASSERT(offsetof(QuarvexBrain, memory) == 52, "memory at 52");
QUARVEX_BRAIN_ASSERT(offsetof(QuarvexBrain, fwd) == 400, "fwd at 400");
QUARVEX_BRAIN_ASSERT(offsetof(QuarvexBrain, back) == 404, "back at 404");
QUARVEX_BRAIN_ASSERT(offsetof(QuarvexBrain, strafep) == 408, "strafep at 408");
QUARVEX_BRAIN_ASSERT(offsetof(QuarvexBrain, strafem) == 412, "strafem at 412");
QUARVEX_BRAIN_ASSERT(offsetof(QuarvexBrain, turnp) == 416, "turnp at 416");
QUARVEX_BRAIN_ASSERT(offsetof(QuarvexBrain, turnm) == 420, "turnm at 420");
QUARVEX_BRAIN_ASSERT(offsetof(QuarvexBrain, newcol) == 424, "newcol at 424");
QUARVEX_BRAIN_ASSERT(offsetof(QuarvexBrain, act) == 428, "act at 428");


/* ---- debugging: shapes and a text for the mind's author ---------------------
 *
 * Optional. During `mind`, for the robot whose block it was given, a mind
 * may draw over the arena and say in a few words what it is doing:
 *
 *     quarvex_debug_line(brain, f1, r1, f2, r2, colour);
 *     quarvex_debug_circle(brain, f, r, radius, colour);
 *     quarvex_debug_text(brain, "hunting");
 *
 * Coordinates are pixels relative to where the robot stood when its mind
 * was called, in its own frame: f forward along its heading, r to its right
 * (screen right of the heading). A line to what it sees this tick runs from
 * (0, 0) to (sendist * cos(senang), sendist * sin(senang)). Colours are
 * 0x00BBGGRR, as the block's. The texts of one tick are joined in call order.
 *
 * Per robot and tick at most QUARVEX_DEBUG_SHAPES shapes and
 * QUARVEX_DEBUG_TEXT bytes of text are kept; the rest is dropped, and every
 * call dropped or cut short is counted. A shape with a number that is not
 * finite, a coordinate beyond QUARVEX_DEBUG_REACH pixels of the robot or a
 * negative radius is dropped too; a text's bytes that are not printable
 * ASCII show as '?'. A text is read no further than the bytes still free
 * and one more, so an unterminated one costs no more than that. Nothing of
 * this reaches the battle: results, traces' robot words and recordings'
 * tick data are the same to the bit with and without these calls.
 *
 * How a call reaches the host: the program that calls minds (the worker
 * process when guarded, the runner or the program itself when not) exports
 * the function quarvex_debug_v1. These inline functions call it through a
 * weak reference, which the dynamic loader resolves when the library is
 * loaded and leaves null where no host exports it (an older host, a
 * program that only loads the library): then the calls do nothing. A weak
 * reference is no export and nothing the library must link against, so a
 * mind that calls them still exports only `mind`, and one that never calls
 * them is built exactly as before. From a language without weak references
 * (Rust), look the function up once with dlsym(RTLD_DEFAULT,
 * "quarvex_debug_v1") and call it when found, with the arguments below.
 *
 *     kind QUARVEX_DEBUG_LINE:   a, b, c, d = f1, r1, f2, r2; text ignored
 *     kind QUARVEX_DEBUG_CIRCLE: a, b, c = f, r, radius; d ignored
 *     kind QUARVEX_DEBUG_TEXT_KIND: text, a NUL-terminated string, read up
 *                                to the bytes still free; numbers ignored
 *
 * The host keeps a call only when `brain` is the block whose mind it is
 * calling right now; any other call is dropped.
 */
#define QUARVEX_DEBUG_SHAPES 32
#define QUARVEX_DEBUG_TEXT 128
#define QUARVEX_DEBUG_REACH 100000.0f
#define QUARVEX_DEBUG_LINE 1
#define QUARVEX_DEBUG_CIRCLE 2
#define QUARVEX_DEBUG_TEXT_KIND 3

typedef void (*QuarvexDebugFn)(void* brain, int32_t kind, float a, float b, float c, float d, int32_t colour,
                               const char* text);

QUARVEX_EXTERN_C __attribute__((weak, visibility("default"))) void quarvex_debug_v1(void* brain, int32_t kind, float a,
                                                                                    float b, float c, float d,
                                                                                    int32_t colour, const char* text);

static inline void quarvex_debug_line(void* brain, float f1, float r1, float f2, float r2, int32_t colour) {
    if (quarvex_debug_v1) quarvex_debug_v1(brain, QUARVEX_DEBUG_LINE, f1, r1, f2, r2, colour, NULL);
}

static inline void quarvex_debug_circle(void* brain, float f, float r, float radius, int32_t colour) {
    if (quarvex_debug_v1) quarvex_debug_v1(brain, QUARVEX_DEBUG_CIRCLE, f, r, radius, 0.0f, colour, NULL);
}

static inline void quarvex_debug_text(void* brain, const char* text) {
    if (quarvex_debug_v1 && text) quarvex_debug_v1(brain, QUARVEX_DEBUG_TEXT_KIND, 0.0f, 0.0f, 0.0f, 0.0f, 0, text);
}

#endif /* QUARVEX_BRAIN_H */
