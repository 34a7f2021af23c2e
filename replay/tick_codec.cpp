/*
 * Turns a recorded tick into a flat run of 32-bit words and back. layOut writes the words for both
 * kinds of frame; tickWords goes through it, then puts the record's own brains in the last part.
 * tickFromWords checks the counts and the exact length first, then reads with one running
 * position, so its reads must mirror the order of layOut's writes. unpackWords restores the words
 * of a format 1 tick and leaves checking their meaning to tickFromWords.
 */
#include "replay/tick_codec.h"
#include "replay/tick_layout.h"
#include "replay/zstd_frame.h"

#include <zstd.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace quarvex::replay {

namespace {

using namespace tick_layout;

// Copies the bits instead of converting the value, so -0.0 and NaN payloads survive: 1.0f gives
// 0x3F800000.
uint32_t bitsOf(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

float floatOf(uint32_t u) {
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

}  // namespace

std::span<const int> keptBrainWords(int wordsPerBrain) {
    static int all[kWordsPerBrain];
    // The initialiser of a local static runs once, on the first call, and threads calling
    // meanwhile wait for it, so none sees a half-filled table.
    static const bool filled = [] {
        for (int w = 0; w < kWordsPerBrain; ++w) all[w] = w;
        return true;
    }();
    (void)filled;
    if (wordsPerBrain == kWordsPerBrain) return all;
    return kInspectorWords;
}

namespace {

const int* keptWords(int wordsPerBrain) { return keptBrainWords(wordsPerBrain).data(); }


}  // namespace

TWords tickWords(const TTickRecord& tick, int wordsPerBrain) {
    TWords w;
    frameWords(tick.frame, tick.ids, wordsPerBrain, w);
    // The brains are the record's, not the frame's.
    const int* kept = keptWords(wordsPerBrain);
    // The brains come last, so their start is counted back from the end: 2 robots with 21 words
    // each take the last 42. A robot without a brain in the record gets zeros.
    size_t at = w.size() - tick.ids.size() * size_t(wordsPerBrain);
    for (int k = 0; k < wordsPerBrain; ++k)
        for (size_t i = 0; i < tick.ids.size(); ++i)
            w[at++] = i < tick.brains.size() ? brainWord(tick.brains[i], kept[k]) : 0u;
    return w;
}

namespace {

// The kept brain words a frame holds.
std::span<const uint32_t> brainWordsOf(const TFrame& f) { return f.brainWords; }
std::span<const uint32_t> brainWordsOf(const TKeptFrame& f) {
    // The smaller of the two lengths keeps the span inside the buffer.
    return {f.brainWords.data(), std::min(f.brainWordCount, f.brainWords.size())};
}

template <typename TFrameLike>
void layOut(const TFrameLike& f, std::span<const int32_t> ids, int wordsPerBrain, TWords& w) {
    const size_t deaths = f.deaths.size(), d = f.drawn.size(), n = ids.size();
    // With no brain words counted, the total is where the brain part starts: 2 deaths, 3 drawn and
    // 1 robot give 19 + 2 + 24 + 1 = 46, and 21 words per brain make the tick 67 long.
    const size_t base = partsOf(deaths, d, n, 0).words;
    // Every word is written below: a buffer of the same size as the last
    // tick's (the packer lays out tick after tick into the same two) is
    // neither cleared nor grown.
    w.resize(base + n * size_t(wordsPerBrain));
    uint32_t* out = w.data();
    const uint32_t flags =
        (f.statusClosed ? kStatusClosedFlag : 0u) | (f.hasStatus ? kHasStatusFlag : 0u) | (f.ended ? kEndedFlag : 0u);
    uint32_t header[kHeaderWords];
    header[kCycle] = uint32_t(f.cycle);
    header[kArena + 0] = uint32_t(f.arena.left);
    header[kArena + 1] = uint32_t(f.arena.top);
    header[kArena + 2] = uint32_t(f.arena.right);
    header[kArena + 3] = uint32_t(f.arena.bottom);
    header[kRobotCount] = uint32_t(f.robotCount);
    header[kFlags] = flags;
    header[kStatusSlot] = uint32_t(f.status.slot);
    header[kStatusReadouts + 0] = bitsOf(f.status.energy);
    header[kStatusReadouts + 1] = bitsOf(f.status.sendist);
    header[kStatusReadouts + 2] = bitsOf(f.status.vel);
    header[kStatusReadouts + 3] = bitsOf(f.status.ear);
    header[kSelectionFrame + 0] = uint32_t(f.selectionFrame.left);
    header[kSelectionFrame + 1] = uint32_t(f.selectionFrame.top);
    header[kSelectionFrame + 2] = uint32_t(f.selectionFrame.right);
    header[kSelectionFrame + 3] = uint32_t(f.selectionFrame.bottom);
    header[kDrawnCount] = uint32_t(d);
    header[kDeathCount] = uint32_t(deaths);
    header[kIdCount] = uint32_t(n);
    std::memcpy(out, header, sizeof header);
    out += kHeaderWords;
    for (size_t j = 0; j < deaths; ++j) out[j] = uint32_t(f.deaths[j]);
    out += deaths;
    // The pictures column by column, in one pass over them.
    for (size_t i = 0; i < d; ++i) {
        // Column c of robot i lies at c * d + i: with 3 drawn, the heading (column 2) of robot 1
        // goes to word 7 of this part.
        const TDrawnRobot& r = f.drawn[i];
        out[kX * d + i] = bitsOf(r.x);
        out[kY * d + i] = bitsOf(r.y);
        out[kHeading * d + i] = bitsOf(r.heading);
        out[kColour * d + i] = uint32_t(r.colour);
        out[kAct * d + i] = uint32_t(r.act);
        out[kHasTarget * d + i] = r.hasTarget ? 1u : 0u;
        out[kTargetX * d + i] = bitsOf(r.targetX);
        out[kTargetY * d + i] = bitsOf(r.targetY);
    }
    out += kDrawnColumns * d;
    for (size_t i = 0; i < n; ++i) out[i] = uint32_t(ids[i]);
    out += n;
    const std::span<const int> kept = keptBrainWords(wordsPerBrain);
    const std::span<const uint32_t> words = brainWordsOf(f);
    // Both tests are needed: the length alone would accept a different choice of as many words,
    // the list alone a frame whose words cover another number of robots.
    if (words.size() == n * kept.size() && std::ranges::equal(f.wantsBrainWords, kept)) {
        // The tick kept them robot by robot; the file keeps them word by
        // word, where the same word of every robot compresses well.
        const size_t k = kept.size();
        for (size_t i = 0; i < n; ++i) {
            const uint32_t* robot = words.data() + i * k;
            uint32_t* column = out + i;
            // With 3 robots and 21 kept words, word 2 of robot 1 moves from 1 * 21 + 2 = 23 to 2 *
            // 3 + 1 = 7.
            for (size_t j = 0; j < k; ++j) column[j * n] = robot[j];
        }
        return;
    }
    // From whole blocks; robots without one read as 0.
    const size_t have = std::min(n, f.brains.size());
    for (int k = 0; k < wordsPerBrain; ++k) {
        uint32_t* column = out + size_t(k) * n;
        for (size_t i = 0; i < have; ++i) column[i] = brainWord(f.brains[i], kept[k]);
        // The reused buffer may still hold an earlier tick's words here, so the zeros are written
        // out.
        std::fill(column + have, column + n, 0u);
    }
}

}  // namespace

void frameWords(const TFrame& frame, std::span<const int32_t> ids, int wordsPerBrain, TWords& out) {
    layOut(frame, ids, wordsPerBrain, out);
}

void frameWords(const TKeptFrame& frame, std::span<const int32_t> ids, int wordsPerBrain, TWords& out) {
    layOut(frame, ids, wordsPerBrain, out);
}

TTickRecord tickFromWords(const TWords& w, int wordsPerBrain) {
    if (wordsPerBrain != kInspectorWordCount && wordsPerBrain != kWordsPerBrain)
        corrupt("it keeps " + std::to_string(wordsPerBrain) + " brain words per robot");
    // The header must be there before its counts are read, and the counts are capped before
    // partsOf multiplies them.
    if (w.size() < kHeaderWords) corrupt("a tick is too short");
    const uint32_t drawn = w[kDrawnCount], deaths = w[kDeathCount], robots = w[kIdCount];
    if (drawn > uint32_t(kSlots) || deaths > uint32_t(kSlots) || robots > uint32_t(kSlots))
        corrupt("a tick counts more robots than the table holds");
    if (w[kRobotCount] != robots) corrupt("a tick's robot count does not match its robots");
    if ((w[kFlags] & ~kAllFlags) != 0) corrupt("a tick has unknown flags");
    const size_t expected = partsOf(deaths, drawn, robots, size_t(wordsPerBrain)).words;
    // The exact match keeps the reads below inside w, which is why they advance without testing
    // for the end.
    if (w.size() != expected) corrupt("a tick's length does not match its counts");

    TTickRecord t;
    TFrame& f = t.frame;
    const auto at4 = [&](size_t first) {
        return TRect{int32_t(w[first]), int32_t(w[first + 1]), int32_t(w[first + 2]), int32_t(w[first + 3])};
    };
    f.cycle = int32_t(w[kCycle]);
    f.arena = at4(kArena);
    f.robotCount = int32_t(w[kRobotCount]);
    f.statusClosed = (w[kFlags] & kStatusClosedFlag) != 0;
    f.hasStatus = (w[kFlags] & kHasStatusFlag) != 0;
    f.ended = (w[kFlags] & kEndedFlag) != 0;
    f.status = {int32_t(w[kStatusSlot]), floatOf(w[kStatusReadouts]), floatOf(w[kStatusReadouts + 1]),
                floatOf(w[kStatusReadouts + 2]), floatOf(w[kStatusReadouts + 3])};
    f.selectionFrame = at4(kSelectionFrame);
    size_t at = kHeaderWords;
    for (uint32_t i = 0; i < deaths; ++i) {
        // The unsigned comparison turns away negative slots too: -1 is stored as 0xFFFFFFFF.
        if (w[at] >= uint32_t(kSlots)) corrupt("a death names no slot");
        f.deaths.push_back(int32_t(w[at++]));
    }
    f.drawn.resize(drawn);
    // Each call takes one column from the shared position, so the calls must follow the order of
    // TDrawnColumn.
    const auto column = [&](auto set) {
        for (uint32_t i = 0; i < drawn; ++i) set(f.drawn[i], w[at++]);
    };
    column([](TDrawnRobot& r, uint32_t u) { r.x = floatOf(u); });
    column([](TDrawnRobot& r, uint32_t u) { r.y = floatOf(u); });
    column([](TDrawnRobot& r, uint32_t u) { r.heading = floatOf(u); });
    column([](TDrawnRobot& r, uint32_t u) { r.colour = int32_t(u); });
    column([](TDrawnRobot& r, uint32_t u) { r.act = int32_t(u); });
    column([](TDrawnRobot& r, uint32_t u) {
        if (u > 1u) corrupt("a robot's target flag is neither 0 nor 1");
        r.hasTarget = u == 1u;
    });
    column([](TDrawnRobot& r, uint32_t u) { r.targetX = floatOf(u); });
    column([](TDrawnRobot& r, uint32_t u) { r.targetY = floatOf(u); });
    for (uint32_t i = 0; i < robots; ++i) t.ids.push_back(int32_t(w[at++]));
    // Brain words the file does not keep stay as TBrain{} sets them.
    t.brains.assign(robots, TBrain{});
    const int* kept = keptWords(wordsPerBrain);
    for (int k = 0; k < wordsPerBrain; ++k)
        for (uint32_t i = 0; i < robots; ++i) setBrainWord(t.brains[i], kept[k], w[at++]);
    return t;
}

TWords unpackWords(const void* data, size_t size, const TWords* previous) {
    const std::vector<unsigned char> planes = unpackFrame(data, size, kMaxTickWords, "tick");
    const size_t n = planes.size() / 4;
    TWords words(n);
    for (size_t i = 0; i < n; ++i) {
        uint32_t u = 0;
        // Byte b of word i lies at b * n + i, lowest byte first: with 3 words, word 1 is put
        // together from bytes 1, 4, 7 and 10.
        for (int b = 0; b < 4; ++b) u |= uint32_t(planes[b * n + i]) << (8 * b);
        // previous must hold the restored words of the tick before, not its stored differences: a
        // stored 3 over a previous 5 gives 6. Words past the end of a shorter previous tick are
        // taken as stored.
        if (previous && i < previous->size()) u ^= (*previous)[i];
        words[i] = u;
    }
    return words;
}

}  // namespace quarvex::replay
