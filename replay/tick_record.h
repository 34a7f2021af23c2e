// One recorded tick: its frame, who is who in the table afterwards, and the
// brain words kept of every robot. tick_codec.h turns it into bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory_resource>
#include <span>
#include <vector>

#include "engine/frame.h"
#include "world/world.h"

namespace quarvex::replay {

// The brain words kept of every robot when the whole block is not
// recorded: the senses (0 to 12) and the commands (100 to 107), as they
// stood right after the mind call.
inline constexpr int kWordsPerBrain = 108;
inline constexpr int kInspectorWords[] = {0,  1,  2,   3,   4,   5,   6,   7,   8,   9,  10,
                                          11, 12, 100, 101, 102, 103, 104, 105, 106, 107};
inline constexpr int kInspectorWordCount = static_cast<int>(std::size(kInspectorWords));

struct TTickRecord {
    // The frame as the tick made it, without the ranking (the file keeps
    // that once, at the end).
    TFrame frame;
    // Identity of the robot in each slot after the tick; identities are the
    // slots at population and follow the robots when the table closes up.
    std::vector<int32_t> ids;
    // Each robot's brain block right after the mind call, slot order. Only
    // the kept words are set when the file holds no whole blocks.
    std::vector<TBrain> brains;
};

// What a recording keeps of a tick's frame until it is packed: the frame
// without its ranking (a frame's ranking alone takes 7 kB, and the file
// keeps it once, at the end). The same names as TFrame's; the picture and
// the brain words take their memory where the recording says.
struct TKeptFrame {
    explicit TKeptFrame(std::pmr::memory_resource* memory = std::pmr::get_default_resource())
        : drawn(memory), brainWords(memory) {}

    int32_t cycle = 0;
    TRect arena;
    std::pmr::vector<TDrawnRobot> drawn;
    std::vector<int32_t> deaths;
    bool statusClosed = false;
    int32_t robotCount = 0;
    bool hasStatus = false;
    TStatusReadout status;
    TRect selectionFrame;
    std::vector<TBrain> brains;
    std::span<const int> wantsBrainWords;
    // Room for the kept brain words, of which the first brainWordCount are
    // the tick's: the tick may write them there itself (TFrame::brainWordsRoom).
    std::pmr::vector<uint32_t> brainWords;
    size_t brainWordCount = 0;
    bool ended = false;
};

// Word w of a brain block as its 32 bits.
inline uint32_t brainWord(const TBrain& brain, int w) {
    uint32_t bits;
    std::memcpy(&bits, reinterpret_cast<const unsigned char*>(&brain) + 4 * w, 4);
    return bits;
}

inline void setBrainWord(TBrain& brain, int w, uint32_t bits) {
    std::memcpy(reinterpret_cast<unsigned char*>(&brain) + 4 * w, &bits, 4);
}

}  // namespace quarvex::replay
