// A recorded tick as bytes. A tick is first laid out as 32-bit words in a
// fixed order (header, deaths, the drawn robots column by column, the
// identities, then the kept brain words word by word). For the file the
// words are XORed with the previous tick's, split into four byte planes and
// compressed with zstd: robots move little from one tick to the next, so
// most planes are runs of zeros. A keyframe is packed without the XOR and
// decodes on its own.
//
// Everything here reads a file's bytes as hostile: lengths, counts and sizes
// are checked before use and anything inconsistent is a TReplayError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "replay_error.h"
#include "tick_record.h"

namespace quarvex::replay {

using TWords = std::vector<uint32_t>;

// The brain words a file keeps of every robot, in the order it keeps them;
// wordsPerBrain is kInspectorWordCount or kWordsPerBrain.
std::span<const int> keptBrainWords(int wordsPerBrain);

TWords tickWords(const TTickRecord& tick, int wordsPerBrain);
// The same straight from a tick's frame and the identities after it, into
// a buffer whose capacity is kept. The brain words come from the frame's
// brainWords when it holds the kept words, else from its whole blocks.
void frameWords(const TFrame& frame, const std::vector<int32_t>& ids, int wordsPerBrain, TWords& out);
TTickRecord tickFromWords(const TWords& words, int wordsPerBrain);

// Same ticks to the bit, every brain word included.
inline bool sameTicks(const TTickRecord& a, const TTickRecord& b) {
    return tickWords(a, kWordsPerBrain) == tickWords(b, kWordsPerBrain);
}

// The zstd level ticks are packed at: a fast one, since a tick is packed
// while the simulation runs; a 200-robot, 10,000-tick battle takes about
// 11 MB.
inline constexpr int kPackLevel = -5;

// Compression state kept from tick to tick; making one per tick would cost
// more than compressing.
class TPacker {
public:
    explicit TPacker(int level);
    ~TPacker();
    TPacker(const TPacker&) = delete;
    TPacker& operator=(const TPacker&) = delete;
    // previous: the words of the tick before, or null for a keyframe.
    const std::vector<unsigned char>& pack(const TWords& words, const TWords* previous);

private:
    void* context_;
    int level_;
    std::vector<unsigned char> planes_, out_;
};
TWords unpackWords(const void* data, size_t size, const TWords* previous);

}  // namespace quarvex::replay
