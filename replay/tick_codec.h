// A recorded tick as 32-bit words in a fixed order: header, deaths, the
// drawn robots column by column, the identities, then the kept brain words
// word by word. block_codec.h packs the ticks of a block from these words.
// Files of format 1 packed each tick on its own: its words XORed with the
// previous tick's (unless a keyframe), split into four byte planes and
// compressed with zstd; unpackWords still reads them.
//
// Everything here reads a file's bytes as hostile: lengths, counts and sizes
// are checked before use and anything inconsistent is a TReplayError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "replay/replay_error.h"
#include "replay/tick_record.h"

namespace quarvex::replay {

using TWords = std::vector<uint32_t>;

// The brain words a file keeps of every robot, in the order it keeps them;
// wordsPerBrain is kInspectorWordCount or kWordsPerBrain.
std::span<const int> keptBrainWords(int wordsPerBrain);

TWords tickWords(const TTickRecord& tick, int wordsPerBrain);
// The same straight from a tick's frame and the identities after it, into
// a buffer whose capacity is kept. The brain words come from the frame's
// brainWords when it holds the kept words, else from its whole blocks.
void frameWords(const TFrame& frame, std::span<const int32_t> ids, int wordsPerBrain, TWords& out);
void frameWords(const TKeptFrame& frame, std::span<const int32_t> ids, int wordsPerBrain, TWords& out);
TTickRecord tickFromWords(const TWords& words, int wordsPerBrain);

// Same ticks to the bit, every brain word included.
inline bool sameTicks(const TTickRecord& a, const TTickRecord& b) {
    return tickWords(a, kWordsPerBrain) == tickWords(b, kWordsPerBrain);
}

// A tick of a format 1 file; previous: the words of the tick before, or
// null for a keyframe.
TWords unpackWords(const void* data, size_t size, const TWords* previous);

}  // namespace quarvex::replay
