/*
 * Decompresses one stored zstd frame into a byte vector sized from the length the frame declares,
 * reporting each failed check through corrupt() with the caller's word for the data.
 */
#include "replay/zstd_frame.h"

#include <zstd.h>

#include <string>

#include "replay/replay_error.h"

namespace quarvex::replay {

std::vector<unsigned char> unpackFrame(const void* data, size_t size, size_t maxWords, const char* what) {
    const std::string name = std::string("a ") + what;
    const unsigned long long raw = ZSTD_getFrameContentSize(data, size);
    if (raw == ZSTD_CONTENTSIZE_ERROR || raw == ZSTD_CONTENTSIZE_UNKNOWN) corrupt(name + " is not compressed data");
    // Dividing raw, not multiplying maxWords, avoids overflow: with maxWords 2, 8 bytes pass and
    // 12 do not.
    if (raw % 4 != 0 || raw / 4 > maxWords) corrupt(name + " is larger than any " + what + " can be");
    std::vector<unsigned char> bytes(raw);
    const size_t got = ZSTD_decompress(bytes.data(), bytes.size(), data, size);
    if (ZSTD_isError(got) || got != raw) corrupt(name + " does not decompress");
    return bytes;
}

}  // namespace quarvex::replay
