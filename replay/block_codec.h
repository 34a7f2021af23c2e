// A block of ticks as bytes: the ticks from one keyframe up to the next,
// packed together into one zstd frame that decodes on its own.
//
// Each tick is first laid out as words (tick_codec.h). Every word is then
// replaced by what is left of it after a guess made from what the decoder
// already knows: the same robot's word in the tick before (the table closes
// up as robots die, and the guess follows each robot to its new slot),
// another column of the same tick (a robot's own heading is in its drawn
// picture and in its senses), or a robot's turn command of the tick before
// (which gives its next heading). A float is left as the difference of the
// two bit patterns, zigzagged, so that a small change leaves a small number;
// a word that only ever takes a few values is XORed or left as it is. The
// leftovers are grouped by column over all the block's ticks and split into
// byte planes, so that the planes that hardly change sit together, and the
// whole block is compressed at once.
//
// The guesses are part of the file format: they are written out here, not
// taken from the engine, so that a change to the engine's rules never
// changes how an old file reads. A bad guess costs only bytes.
//
// Decoding treats the bytes as hostile: every count, size, slot and
// reference is checked before use, and anything inconsistent is a
// TReplayError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "replay/format.h"
#include "replay/huge_pages.h"
#include "replay/tick_codec.h"

namespace quarvex::replay {

// Ticks in a block: a block starts on every keyframe.
inline constexpr int kBlockTicks = kKeyframeInterval;

// The zstd level blocks are packed at. Most of a block's bytes are the byte
// planes' literals, which need Huffman coding (negative levels store them
// as they are, a third larger); finding matches matters less. Levels from
// -3 to 1 pack at the same speed (the guesses take most of the time), 1 the
// smallest; higher levels take longer for nothing (docs/benchmarks.md,
// "Recording").
inline constexpr int kBlockLevel = 1;

// Where the packer writes a section's leftovers: its four byte planes of
// count bytes each, filled up to at.
struct TSectionPlanes {
    unsigned char* planes = nullptr;
    size_t count = 0, at = 0;
};

// How many deaths, pictures and robots after the removal a tick holds (the
// header's counts).
struct TTickCounts {
    size_t deaths = 0, drawn = 0, robots = 0;
};

class TBlockPacker {
public:
    explicit TBlockPacker(int level = kBlockLevel);
    ~TBlockPacker();
    TBlockPacker(const TBlockPacker&) = delete;
    TBlockPacker& operator=(const TBlockPacker&) = delete;

    // The ticks of one block, each laid out by frameWords with the same
    // wordsPerBrain, the first one a keyframe. Throws TReplayError on words
    // that are no tick.
    const std::vector<unsigned char>& pack(std::span<const TWords> ticks, int wordsPerBrain);
    // The same, the ticks' words handed over one at a time by words(t), in
    // order: tick t, then tick t - 1 again, whose words must still be
    // there. A caller laying each tick out as it is asked for keeps just
    // two ticks' words at once, which stay in the cache, instead of the
    // whole block's. Each tick's counts come first; words that do not
    // match them throw TReplayError.
    const std::vector<unsigned char>& pack(std::span<const TTickCounts> ticks, int wordsPerBrain,
                                           const std::function<const TWords&(size_t)>& words);

    // Packing takes a shortcut through the ticks that take no robot out of
    // the table, to the same bytes as the general walk; off, every tick
    // takes the general walk, the one unpacking takes. For checking the
    // one against the other.
    void takeShortcuts(bool on) { shortcuts_ = on; }

private:
    void* context_;
    bool shortcuts_ = true;
    std::vector<TSectionPlanes> planes_;
    TWords rawTargets_;
    // The block laid out as byte planes, then compressed right after them:
    // grown as needed, never cleared (every byte used is written first).
    THugePages work_;
    std::vector<unsigned char> out_;
};

// The words of each tick of a packed block, checked to be as many as
// expected (1 to kBlockTicks).
std::vector<TWords> unpackBlock(const void* data, size_t size, int wordsPerBrain, int expectedTicks);

}  // namespace quarvex::replay
