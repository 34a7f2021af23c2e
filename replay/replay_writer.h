// The replay file's SQLite side: its settings, header and statements, and
// the storing of packed batches, each batch of records in one transaction.
// Used by one thread only, the recorder's writer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "replay/format.h"

namespace quarvex::replay {

class TDatabase;
class TStatement;

// What the file keeps of a packed batch: its ticks' cycles, the bytes of
// the block they belong to (which replace that block's row) and the events
// and ranking that came with them. Records go round between the packers
// and the writer, each buffer keeping its capacity.
struct TBatchRecord {
    int64_t sequence = 0;  // order of hand-over, from 0
    int firstTick = 0, count = 0, blockTicks = 0;
    std::vector<int32_t> cycles;  // each tick's
    std::vector<unsigned char> packed;
    std::vector<TReplayEvent> events;
    bool ranked = false;
    std::vector<TRankEntry> ranking;
};
using TBatchRecordPtr = std::unique_ptr<TBatchRecord>;

// What a replay may grow to by default: a battle left running for days
// would otherwise fill the disk.
inline constexpr uint64_t kRecordLimit = uint64_t(1) << 30;

// Why a recording stopped at its limit.
inline std::string limitReached(uint64_t limit) {
    return "the replay reached its size limit of " + std::to_string(limit) + " bytes; recording stopped";
}

class TReplayWriter {
public:
    // Opens the file at path (made, empty, by the caller), sets it up and
    // writes the header. Throws TReplayError when it cannot. The file grows
    // to `limit` bytes at most.
    TReplayWriter(const std::string& path, const TReplayHeader& header, int wordsPerBrain,
                  uint64_t limit = kRecordLimit);
    // Closes the file: the log's last checkpoint is file work too. A
    // transaction that failed is rolled back by the close.
    ~TReplayWriter();
    TReplayWriter(const TReplayWriter&) = delete;
    TReplayWriter& operator=(const TReplayWriter&) = delete;

    // Stores the records in one transaction. Throws on a write error, and
    // when they could take the file past its limit (nothing of them is
    // stored then: the file keeps what it had, as when the disk is full).
    void store(const std::vector<TBatchRecordPtr>& records);

private:
    void storeOne(const TBatchRecord& batch);
    // The database's size as its pages count it, the log's pages included.
    uint64_t bytes() const;

    std::string path_;
    uint64_t limit_;

    std::unique_ptr<TDatabase> db_;
    std::unique_ptr<TStatement> insertTick_, insertBlock_, insertEvent_, insertRank_, countPages_;
    uint64_t pageSize_ = 0;
};

}  // namespace quarvex::replay
