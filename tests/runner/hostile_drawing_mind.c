/* Draws as badly as it can: a flood of shapes, numbers that are no
 * numbers or far away, texts unprintable, too long and unterminated, and
 * calls for a block that is not its own. Stands still. */
#include <math.h>
#include <quarvex_brain.h>

static char unterminated[300];

QUARVEX_MIND_EXPORT void mind(void* block) {
    QuarvexBrain* b = (QuarvexBrain*)block;
    char huge[1001];
    int i;
    for (i = 0; i < 1000; ++i) huge[i] = 'x';
    huge[1000] = '\0';
    for (i = 0; i < 300; ++i) unterminated[i] = 'u';

    quarvex_debug_circle(b, 1.0f, 2.0f, 3.0f, 0x00FFFFFF);
    quarvex_debug_line(b, NAN, 0.0f, 1.0f, 1.0f, 0xFF);
    quarvex_debug_line(b, 0.0f, 0.0f, 1e30f, 1.0f, 0xFF);
    quarvex_debug_circle(b, INFINITY, 0.0f, 1.0f, 0xFF);
    quarvex_debug_circle(b, 0.0f, 0.0f, -1.0f, 0xFF);
    quarvex_debug_line((char*)block + 4, 0.0f, 0.0f, 1.0f, 1.0f, 0xFF);
    quarvex_debug_text((char*)block + 4, "not mine");
    for (i = 0; i < 1000; ++i) quarvex_debug_line(b, 0.0f, 0.0f, (float)i, 1.0f, (int32_t)0xFF0000FF);
    quarvex_debug_text(b, "\001ok\377");
    quarvex_debug_text(b, huge);
    quarvex_debug_text(b, unterminated);
}
