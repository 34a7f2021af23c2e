#include "block_codec.h"

#include "block_guesses.h"
#include "zstd_frame.h"

#include <zstd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numeric>
#include <string>

namespace quarvex::replay {

namespace {


// Where the parts of a tick's words start; see frameWords.
constexpr size_t kHeaderWords = 19;
constexpr size_t kDrawnColumns = 8;
struct TShape {
    size_t deaths = 0, drawn = 0, robots = 0;
    size_t drawnAt = 0, idsAt = 0, brainAt = 0, words = 0;
};

TShape shapeOf(const TWords& header, size_t wordsPerBrain) {
    TShape s;
    s.drawn = header[16];
    s.deaths = header[17];
    s.robots = header[18];
    if (s.drawn > size_t(kSlots) || s.deaths > size_t(kSlots) || s.robots > size_t(kSlots))
        corrupt("a tick counts more robots than the table holds");
    s.drawnAt = kHeaderWords + s.deaths;
    s.idsAt = s.drawnAt + kDrawnColumns * s.drawn;
    s.brainAt = s.idsAt + s.robots;
    s.words = s.brainAt + s.robots * wordsPerBrain;
    return s;
}

// The drawn columns, in frameWords' order.
enum TDrawnColumn { kX, kY, kHeading, kColour, kAct, kHasTarget, kTargetX, kTargetY };

// The groups of leftovers, each over all the block's ticks. The raw
// targets come last: how many there are is known only once the target
// references are read.
enum TSection : size_t {
    kHeaderSection,
    kDeathsSection,
    kXSection,
    kYSection,
    kHeadingSection,
    kColourSection,
    kActSection,
    kHasTargetSection,
    kTargetRefSection,
    kIdsSection,
    kBrainSections,  // then one per kept brain word, then the raw targets
};

size_t sectionCount(size_t wordsPerBrain) { return kBrainSections + wordsPerBrain + 1; }

// How a word is left once guessed.
enum class TLeft { AsIs, Xor, Difference };

uint32_t leftOf(uint32_t word, uint32_t guess, TLeft how) {
    switch (how) {
    case TLeft::AsIs: return word;
    case TLeft::Xor: return word ^ guess;
    case TLeft::Difference: {
        const uint32_t d = word - guess;  // modulo 2^32
        return (d << 1) ^ (0u - (d >> 31));
    }
    }
    return word;
}

uint32_t wordOf(uint32_t left, uint32_t guess, TLeft how) {
    switch (how) {
    case TLeft::AsIs: return left;
    case TLeft::Xor: return left ^ guess;
    case TLeft::Difference: return guess + ((left >> 1) ^ (0u - (left & 1u)));
    }
    return left;
}


// For each slot after the removal, the slot it had before: the deaths are
// taken out in order, the table closing up after each.
void survivorsOf(const TWords& words, const TShape& shape, std::vector<size_t>& survivors) {
    survivors.resize(shape.drawn);
    std::iota(survivors.begin(), survivors.end(), size_t(0));
    for (size_t j = 0; j < shape.deaths; ++j) {
        const uint32_t slot = words[kHeaderWords + j];
        if (slot < survivors.size()) survivors.erase(survivors.begin() + slot);
    }
}

// The order the kept brain words are guessed in: a word is guessed from
// words met before it.
std::vector<size_t> brainOrder(std::span<const int> kept) {
    std::vector<size_t> order;
    const auto take = [&](int word) {
        for (size_t k = 0; k < kept.size(); ++k)
            if (kept[k] == word && std::find(order.begin(), order.end(), k) == order.end()) order.push_back(k);
    };
    for (int w : {kSenid, kNrg, kCol, kDir, kSendist, kSencol, kSennrg, kSenang}) take(w);
    for (int w : kept) take(w);
    return order;
}

size_t positionOf(std::span<const int> kept, int word) {
    for (size_t k = 0; k < kept.size(); ++k)
        if (kept[k] == word) return k;
    return kNone;
}

// Walks the ticks of a block word by word, guessing each word from those
// before it, for packing and unpacking alike: the same walk both ways is
// what keeps the two in step. TCoder::code(section, word, guess, how)
// stores the word's leftover when packing and sets the word from it when
// unpacking; TCoder::kPacking tells which.
// ticks(t) is tick t's words, asked for in order: tick t, then tick t - 1
// again, which must still be there.
template <typename TCoder, typename TTicks>
void walkBlock(TCoder& coder, size_t tickCount, TTicks&& ticks, size_t wordsPerBrain) {
    const std::span<const int> kept = keptBrainWords(int(wordsPerBrain));
    const std::vector<size_t> order = brainOrder(kept);
    const size_t turnpAt = positionOf(kept, kTurnp), turnmAt = positionOf(kept, kTurnm);
    const size_t nrgAt = positionOf(kept, kNrg), senidAt = positionOf(kept, kSenid);
    const size_t actAt = positionOf(kept, kActCommand);
    TShape shape, before;
    std::vector<size_t> survivors, survivorsBefore;
    std::vector<uint32_t> targetRefs, targetRefsBefore;
    for (size_t t = 0; t < tickCount; ++t) {
        TWords& w = ticks(t);
        const TWords* prev = t > 0 ? &ticks(t - 1) : nullptr;

        // The header, guessed from the tick before: the cycle goes up by one.
        coder.header(w);
        for (size_t h = 0; h < kHeaderWords; ++h) coder.code(kHeaderSection, w[h], prev ? (*prev)[h] : 0u, TLeft::Difference);
        shape = shapeOf(w, wordsPerBrain);
        coder.body(w, shape.words);
        for (size_t j = 0; j < shape.deaths; ++j) coder.code(kDeathsSection, w[kHeaderWords + j], 0u, TLeft::AsIs);
        survivorsOf(w, shape, survivors);

        // The robots drawn this tick are the robots after the tick before:
        // robot i's picture then is at survivorsBefore[i], its brain at i.
        const size_t d = shape.drawn;
        const auto drawnAt = [&](const TWords& words, const TShape& s, size_t column, size_t i) -> uint32_t& {
            return const_cast<TWords&>(words)[s.drawnAt + column * s.drawn + i];
        };
        const auto pictureBefore = [&](size_t i) { return prev && i < survivorsBefore.size() ? survivorsBefore[i] : kNone; };
        const auto brainBefore = [&](size_t slot, size_t k) { return (*prev)[before.brainAt + k * before.robots + slot]; };
        std::array<uint32_t, kSlots> drawnGuesses;
        const auto drawnColumn = [&](size_t column, size_t section, TLeft how, auto guess) {
            for (size_t i = 0; i < d; ++i) {
                const size_t j = pictureBefore(i);
                drawnGuesses[i] = guess(i, j, j != kNone ? drawnAt(*prev, before, column, j) : 0u);
            }
            if (d > 0) coder.codeColumn(section, &drawnAt(w, shape, column, 0), drawnGuesses.data(), d, how);
        };
        const auto same = [](size_t, size_t, uint32_t last) { return last; };
        drawnColumn(kX, kXSection, TLeft::Difference, same);
        drawnColumn(kY, kYSection, TLeft::Difference, same);
        drawnColumn(kHeading, kHeadingSection, TLeft::Difference, [&](size_t i, size_t j, uint32_t last) {
            if (j == kNone || i >= before.robots || turnpAt == kNone || turnmAt == kNone) return last;
            return bitsOf(turnedHeading(floatOf(last), floatOf(brainBefore(i, turnpAt)), floatOf(brainBefore(i, turnmAt))));
        });
        drawnColumn(kColour, kColourSection, TLeft::Xor, same);
        // The act drawn is the one its mind chose the tick before.
        drawnColumn(kAct, kActSection, TLeft::Xor, [&](size_t i, size_t j, uint32_t last) {
            return j != kNone && i < before.robots && actAt != kNone ? brainBefore(i, actAt) : last;
        });
        drawnColumn(kHasTarget, kHasTargetSection, TLeft::Xor, same);
        // A target is where another robot drawn in this tick stands: kept
        // as 1 + that robot's index, 0 for (0, 0), or d + 1 with the two
        // floats as they are.
        targetRefs.assign(d, 0u);
        for (size_t i = 0; i < d; ++i) {
            uint32_t& tx = drawnAt(w, shape, kTargetX, i);
            uint32_t& ty = drawnAt(w, shape, kTargetY, i);
            uint32_t& ref = targetRefs[i];
            // The robot it saw the tick before: its target, mostly.
            size_t hint = kNone;
            if (prev && i < before.robots && senidAt != kNone) hint = slotNamed(brainBefore(i, senidAt), d);
            if constexpr (TCoder::kPacking) {
                ref = uint32_t(d + 1);
                if (tx == 0u && ty == 0u) {
                    ref = 0u;
                } else {
                    const auto at = [&](size_t k) { return drawnAt(w, shape, kX, k) == tx && drawnAt(w, shape, kY, k) == ty; };
                    if (hint != kNone && at(hint)) {
                        ref = uint32_t(hint + 1);
                    } else {
                        for (size_t k = 0; k < d; ++k)
                            if (at(k)) {
                                ref = uint32_t(k + 1);
                                break;
                            }
                    }
                }
            }
            const size_t j = pictureBefore(i);
            uint32_t guess = j != kNone && j < targetRefsBefore.size() ? targetRefsBefore[j] : 0u;
            if (hint != kNone) guess = uint32_t(hint + 1);
            coder.code(kTargetRefSection, ref, guess, TLeft::Xor);
            if (ref > d + 1) corrupt("a target names no robot");
            if (ref == d + 1) {
                coder.code(sectionCount(wordsPerBrain) - 1, tx, 0u, TLeft::AsIs);
                coder.code(sectionCount(wordsPerBrain) - 1, ty, 0u, TLeft::AsIs);
            } else if constexpr (!TCoder::kPacking) {
                tx = ref == 0 ? 0u : drawnAt(w, shape, kX, ref - 1);
                ty = ref == 0 ? 0u : drawnAt(w, shape, kY, ref - 1);
            }
        }

        // Robot i after this tick was robot survivors[i] before the removal,
        // drawn there, and in that slot after the tick before.
        const size_t n = shape.robots;
        const auto slotBefore = [&](size_t i) {
            return prev && i < survivors.size() && survivors[i] < before.robots ? survivors[i] : kNone;
        };
        const auto picture = [&](size_t i) { return i < survivors.size() ? survivors[i] : kNone; };
        for (size_t i = 0; i < n; ++i) {
            const size_t j = slotBefore(i);
            coder.code(kIdsSection, w[shape.idsAt + i], j != kNone ? (*prev)[before.idsAt + j] : 0u, TLeft::Xor);
        }
        const auto brain = [&](size_t slot, size_t k) -> uint32_t& { return w[shape.brainAt + k * n + slot]; };
        // Each robot's slot the tick before and picture this tick, found
        // once; what it saw, once its senid and sendist are known.
        std::array<size_t, kSlots> slotsBefore, pictures, seen, seenPictures;
        std::array<uint32_t, kSlots> guesses;
        for (size_t i = 0; i < n; ++i) {
            slotsBefore[i] = slotBefore(i);
            pictures[i] = picture(i);
        }
        bool seenKnown = false;
        for (size_t k : order) {
            const int word = kept[k];
            const size_t section = kBrainSections + k;
            // The guesses first, then the column at once: no word of a
            // column is guessed from that column.
            const auto guessed = [&](TLeft how, auto guess) {
                for (size_t i = 0; i < n; ++i) {
                    const size_t j = slotsBefore[i];
                    guesses[i] = guess(i, j != kNone ? brainBefore(j, k) : 0u);
                }
                if (n > 0) coder.codeColumn(section, &brain(0, k), guesses.data(), n, how);
            };
            const bool sighting = word == kSencol || word == kSennrg || word == kSenang || word == kSendist;
            if (sighting && !seenKnown && senidAt != kNone) {
                for (size_t i = 0; i < n; ++i) {
                    seen[i] = slotNamed(brain(i, senidAt), n);
                    seenPictures[i] = seen[i] != kNone ? pictures[seen[i]] : kNone;
                }
                seenKnown = true;
            }
            if (word == kSendist) {
                // Known now: which robots saw nothing this tick and kept the
                // last sighting in the other words.
                guessed(TLeft::Difference, [&](size_t i, uint32_t last) {
                    const size_t p = pictures[i], q = seenKnown ? seenPictures[i] : kNone;
                    if (p == kNone || q == kNone) return last;
                    return bitsOf(distance(floatOf(drawnAt(w, shape, kX, p)), floatOf(drawnAt(w, shape, kY, p)),
                                           floatOf(drawnAt(w, shape, kX, q)), floatOf(drawnAt(w, shape, kY, q))));
                });
                for (size_t i = 0; seenKnown && i < n; ++i)
                    if (brain(i, k) == bitsOf(kNothingSighted)) seen[i] = seenPictures[i] = kNone;
                continue;
            }
            switch (word) {
            case kNrg: guessed(TLeft::Difference, [](size_t, uint32_t last) { return last; }); break;
            case kDir:
                // Its heading, as drawn this tick.
                guessed(TLeft::Difference, [&](size_t i, uint32_t last) {
                    return pictures[i] != kNone ? drawnAt(w, shape, kHeading, pictures[i]) : last;
                });
                break;
            case kCol:
                guessed(TLeft::Xor, [&](size_t i, uint32_t last) {
                    return pictures[i] != kNone ? bitsOf(static_cast<float>(int32_t(drawnAt(w, shape, kColour, pictures[i])))) : last;
                });
                break;
            case kSencol:
                guessed(TLeft::Xor, [&](size_t i, uint32_t last) {
                    const size_t q = seenKnown ? seenPictures[i] : kNone;
                    return q != kNone ? bitsOf(static_cast<float>(int32_t(drawnAt(w, shape, kColour, q)))) : last;
                });
                break;
            case kSennrg:
                guessed(TLeft::Difference, [&](size_t i, uint32_t last) {
                    return seenKnown && seen[i] != kNone && nrgAt != kNone ? brain(seen[i], nrgAt) : last;
                });
                break;
            case kSenang:
                guessed(TLeft::Difference, [&](size_t i, uint32_t last) {
                    const size_t p = pictures[i], q = seenKnown ? seenPictures[i] : kNone;
                    if (p == kNone || q == kNone) return last;
                    return bitsOf(relativeBearing(floatOf(drawnAt(w, shape, kX, p)), floatOf(drawnAt(w, shape, kY, p)),
                                                  floatOf(drawnAt(w, shape, kHeading, p)), i,
                                                  floatOf(drawnAt(w, shape, kX, q)), floatOf(drawnAt(w, shape, kY, q)),
                                                  seen[i]));
                });
                break;
            default:
                // A mind's commands are new every tick; the rest mostly stay.
                guessed(word >= kFirstCommand ? TLeft::AsIs : TLeft::Xor, [](size_t, uint32_t last) { return last; });
                break;
            }
        }
        before = shape;
        std::swap(survivors, survivorsBefore);
        std::swap(targetRefs, targetRefsBefore);
    }
}

// Packing: words in, leftovers out, straight into each section's byte
// planes, whose sizes are counted from the ticks' headers beforehand; the
// raw targets, counted only as they come, into words of their own.
struct TPackingCoder {
    static constexpr bool kPacking = true;
    std::vector<TSectionPlanes>& sections;  // all but the raw targets
    TWords& rawTargets;

    void header(const TWords& w) const {
        if (w.size() < kHeaderWords) throw TReplayError("a tick to pack is too short");
    }
    void body(const TWords& w, size_t words) const {
        if (w.size() != words) throw TReplayError("a tick to pack does not match its counts");
    }
    TSectionPlanes& room(size_t section, size_t count) {
        TSectionPlanes& s = sections[section];
        if (s.at + count > s.count) throw TReplayError("a tick to pack does not match its counts");
        return s;
    }
    void code(size_t section, uint32_t& word, uint32_t guess, TLeft how) {
        const uint32_t left = leftOf(word, guess, how);
        if (section == sections.size()) {
            rawTargets.push_back(left);
            return;
        }
        TSectionPlanes& s = room(section, 1);
        unsigned char* p = s.planes + s.at++;
        p[0] = static_cast<unsigned char>(left);
        p[s.count] = static_cast<unsigned char>(left >> 8);
        p[2 * s.count] = static_cast<unsigned char>(left >> 16);
        p[3 * s.count] = static_cast<unsigned char>(left >> 24);
    }
    template <TLeft kHow>
    static void split(const uint32_t* __restrict words, const uint32_t* __restrict guesses, size_t count,
                      unsigned char* __restrict p0, unsigned char* __restrict p1, unsigned char* __restrict p2,
                      unsigned char* __restrict p3) {
        for (size_t i = 0; i < count; ++i) {
            const uint32_t left = leftOf(words[i], guesses[i], kHow);
            p0[i] = static_cast<unsigned char>(left);
            p1[i] = static_cast<unsigned char>(left >> 8);
            p2[i] = static_cast<unsigned char>(left >> 16);
            p3[i] = static_cast<unsigned char>(left >> 24);
        }
    }
    void codeColumn(size_t section, const uint32_t* words, const uint32_t* guesses, size_t count, TLeft how) {
        TSectionPlanes& s = room(section, count);
        unsigned char* p = s.planes + s.at;
        const size_t n = s.count;
        switch (how) {
        case TLeft::AsIs: split<TLeft::AsIs>(words, guesses, count, p, p + n, p + 2 * n, p + 3 * n); break;
        case TLeft::Xor: split<TLeft::Xor>(words, guesses, count, p, p + n, p + 2 * n, p + 3 * n); break;
        case TLeft::Difference: split<TLeft::Difference>(words, guesses, count, p, p + n, p + 2 * n, p + 3 * n); break;
        }
        s.at += count;
    }
};

// Unpacking: leftovers in, words out.
struct TUnpackingCoder {
    static constexpr bool kPacking = false;
    struct TSectionReader {
        const unsigned char* planes = nullptr;
        size_t count = 0, at = 0;
    };
    std::vector<TSectionReader> readers;

    void header(TWords& w) const { w.assign(kHeaderWords, 0u); }
    void body(TWords& w, size_t words) const { w.resize(words, 0u); }
    void code(size_t section, uint32_t& word, uint32_t guess, TLeft how) {
        TSectionReader& r = readers[section];
        if (r.at >= r.count) corrupt("a block holds fewer words than its ticks need");
        const size_t i = r.at++;
        const uint32_t left = uint32_t(r.planes[i]) | uint32_t(r.planes[r.count + i]) << 8 |
                              uint32_t(r.planes[2 * r.count + i]) << 16 | uint32_t(r.planes[3 * r.count + i]) << 24;
        word = wordOf(left, guess, how);
    }
    void codeColumn(size_t section, uint32_t* words, const uint32_t* guesses, size_t count, TLeft how) {
        for (size_t i = 0; i < count; ++i) code(section, words[i], guesses[i], how);
    }
};

// The largest block there can be: every tick with a header, 201 deaths,
// 201 drawn robots with a raw target, 201 identities and whole brains;
// plus the block's own counts.
constexpr size_t kMaxBlockWords =
    size_t(kBlockTicks) * (kHeaderWords + size_t(kSlots) * (1 + kDrawnColumns + 1 + 2 + 1 + 108)) + 2 + 200;

// Byte b of word i of a section of count words goes to planes[b * count + i].
void splitPlanes(const uint32_t* __restrict words, size_t count, unsigned char* __restrict planes) {
    unsigned char* __restrict p0 = planes;
    unsigned char* __restrict p1 = planes + count;
    unsigned char* __restrict p2 = planes + 2 * count;
    unsigned char* __restrict p3 = planes + 3 * count;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t u = words[i];
        p0[i] = static_cast<unsigned char>(u);
        p1[i] = static_cast<unsigned char>(u >> 8);
        p2[i] = static_cast<unsigned char>(u >> 16);
        p3[i] = static_cast<unsigned char>(u >> 24);
    }
}

void putWord(unsigned char* out, uint32_t u) {
    for (int b = 0; b < 4; ++b) out[b] = static_cast<unsigned char>(u >> (8 * b));
}

// Room for that many bytes, made resident at once.
void makeRoom(THugePages& pages, size_t bytes) {
    if (pages.size() >= bytes) return;
    pages = THugePages(bytes);
    if (pages.size() < bytes) throw TReplayError("out of memory for packing ticks");
    pages.populate(0, pages.size());
}

size_t toPage(size_t bytes) { return (bytes + 4095) / 4096 * 4096; }

uint32_t getWord(const unsigned char* in) {
    return uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24;
}

}  // namespace

TBlockPacker::TBlockPacker(int level) : context_(ZSTD_createCCtx()) {
    auto* cctx = static_cast<ZSTD_CCtx*>(context_);
    if (!cctx) throw TReplayError("out of memory for compression");
    // A small window and match table: matches further back than 64 kB add
    // next to nothing here, and the packer, which runs beside the tick,
    // keeps a smaller footprint in the caches they share.
    for (const auto& [parameter, value] : {std::pair{ZSTD_c_compressionLevel, level}, std::pair{ZSTD_c_windowLog, 16},
                                          std::pair{ZSTD_c_hashLog, 11}}) {
        const size_t result = ZSTD_CCtx_setParameter(cctx, parameter, value);
        if (ZSTD_isError(result)) {
            ZSTD_freeCCtx(cctx);
            throw TReplayError(std::string("setting up compression failed: ") + ZSTD_getErrorName(result));
        }
    }
}

TBlockPacker::~TBlockPacker() { ZSTD_freeCCtx(static_cast<ZSTD_CCtx*>(context_)); }

const std::vector<unsigned char>& TBlockPacker::pack(std::span<const TWords> ticks, int wordsPerBrain) {
    std::vector<TTickCounts> counts;
    counts.reserve(ticks.size());
    for (const TWords& w : ticks) {
        if (w.size() < kHeaderWords) throw TReplayError("a tick to pack is too short");
        const TShape shape = shapeOf(w, size_t(wordsPerBrain));
        counts.push_back({shape.deaths, shape.drawn, shape.robots});
    }
    return pack(counts, wordsPerBrain, [&](size_t t) -> const TWords& { return ticks[t]; });
}

const std::vector<unsigned char>& TBlockPacker::pack(std::span<const TTickCounts> ticks, int wordsPerBrain,
                                                     const std::function<const TWords&(size_t)>& words) {
    if (ticks.empty() || ticks.size() > size_t(kBlockTicks)) throw TReplayError("a block of a wrong number of ticks");
    if (wordsPerBrain != kInspectorWordCount && wordsPerBrain != kWordsPerBrain)
        throw TReplayError("a block with a wrong number of brain words");
    const size_t sections = sectionCount(size_t(wordsPerBrain));
    const size_t rawTargets = sections - 1;
    // Each section's words, from the ticks' counts; the raw targets apart.
    // A tick whose words do not match its counts fails the walk.
    std::vector<size_t> counts(sections, 0);
    for (const TTickCounts& tick : ticks) {
        if (tick.drawn > size_t(kSlots) || tick.deaths > size_t(kSlots) || tick.robots > size_t(kSlots))
            throw TReplayError("a tick to pack counts more robots than the table holds");
        counts[kHeaderSection] += kHeaderWords;
        counts[kDeathsSection] += tick.deaths;
        for (size_t c = kXSection; c <= kTargetRefSection; ++c) counts[c] += tick.drawn;
        for (size_t c = kIdsSection; c < rawTargets; ++c) counts[c] += tick.robots;
    }

    // The layout: tick count, each section's word count, then each
    // section's four byte planes.
    size_t at = 4 * (1 + sections);
    size_t total = at;
    for (size_t c = 0; c < rawTargets; ++c) total += 4 * counts[c];
    // At most a raw target, two words, for every robot drawn.
    const size_t mostRawTargets = 2 * counts[kTargetRefSection];
    const size_t mostRaw = toPage(total + 4 * mostRawTargets);
    makeRoom(work_, mostRaw + ZSTD_compressBound(mostRaw));
    unsigned char* const raw = work_.data();
    unsigned char* const compressed = raw + mostRaw;
    const size_t room = work_.size() - mostRaw;
    planes_.resize(rawTargets);
    for (size_t c = 0; c < rawTargets; ++c) {
        planes_[c] = {raw + at, counts[c], 0};
        at += 4 * counts[c];
    }
    rawTargets_.clear();
    TPackingCoder coder{planes_, rawTargets_};
    // Packing, the walk only reads the words.
    walkBlock(coder, ticks.size(), [&](size_t t) -> TWords& { return const_cast<TWords&>(words(t)); },
              size_t(wordsPerBrain));
    for (const TSectionPlanes& p : planes_)
        if (p.at != p.count) throw TReplayError("a tick to pack does not match its counts");
    counts[rawTargets] = rawTargets_.size();
    if (rawTargets_.size() > mostRawTargets) throw TReplayError("a tick to pack does not match its counts");
    const size_t rawSize = total + 4 * rawTargets_.size();
    splitPlanes(rawTargets_.data(), rawTargets_.size(), raw + total);
    putWord(raw, uint32_t(ticks.size()));
    for (size_t c = 0; c < sections; ++c) putWord(raw + 4 * (1 + c), uint32_t(counts[c]));
    const size_t size = ZSTD_compress2(static_cast<ZSTD_CCtx*>(context_), compressed, room, raw, rawSize);
    if (ZSTD_isError(size)) throw TReplayError(std::string("compressing ticks failed: ") + ZSTD_getErrorName(size));
    out_.assign(compressed, compressed + size);
    return out_;
}

std::vector<TWords> unpackBlock(const void* data, size_t size, int wordsPerBrain, int expectedTicks) {
    if (wordsPerBrain != kInspectorWordCount && wordsPerBrain != kWordsPerBrain)
        corrupt("it keeps " + std::to_string(wordsPerBrain) + " brain words per robot");
    const std::vector<unsigned char> bytes = unpackFrame(data, size, kMaxBlockWords, "block");

    const size_t sections = sectionCount(size_t(wordsPerBrain));
    if (bytes.size() < 4 * (1 + sections)) corrupt("a block is too short");
    const uint32_t ticks = getWord(bytes.data());
    if (ticks == 0 || ticks > uint32_t(kBlockTicks) || int64_t(ticks) != expectedTicks)
        corrupt("a block holds " + std::to_string(ticks) + " ticks, not " + std::to_string(expectedTicks));
    TUnpackingCoder coder;
    coder.readers.resize(sections);
    size_t at = 4 * (1 + sections);
    for (size_t s = 0; s < sections; ++s) {
        const size_t count = getWord(bytes.data() + 4 * (1 + s));
        if (count > (bytes.size() - at) / 4) corrupt("a block's sections do not fit in it");
        coder.readers[s] = {bytes.data() + at, count, 0};
        at += 4 * count;
    }
    if (at != bytes.size()) corrupt("a block's sections do not fill it");
    std::vector<TWords> words(ticks);
    walkBlock(coder, words.size(), [&](size_t t) -> TWords& { return words[t]; }, size_t(wordsPerBrain));
    for (const auto& r : coder.readers)
        if (r.at != r.count) corrupt("a block holds more words than its ticks need");
    return words;
}

}  // namespace quarvex::replay
