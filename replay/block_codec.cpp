// [SECTION] A tick's shape: where its parts start (tick_layout.h)
// [SECTION] Sections and leftovers: what a guessed word leaves
// [SECTION] Who was where: survivors, brain word order
// [SECTION] The walk: every word of a block guessed from those before it
// [SECTION] Byte planes and the two coders, packing and unpacking
// [SECTION] Bounds and the block's own words
// [SECTION] Packing a block
// [SECTION] Unpacking a block
#include "replay/block_codec.h"

#include "replay/block_guesses.h"
#include "replay/tick_layout.h"
#include "replay/zstd_frame.h"

#include <zstd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numeric>
#include <string>

namespace quarvex::replay {

namespace {

// [SECTION] A tick's shape: where its parts start (tick_layout.h)

using tick_layout::kDrawnColumns;
using tick_layout::kHeaderWords;
// The drawn columns, in the layout's order.
using tick_layout::kX, tick_layout::kY, tick_layout::kHeading, tick_layout::kColour, tick_layout::kAct,
    tick_layout::kHasTarget, tick_layout::kTargetX, tick_layout::kTargetY;

struct TShape {
    size_t deaths = 0, drawn = 0, robots = 0;
    size_t drawnAt = 0, idsAt = 0, brainAt = 0, words = 0;
};

TShape shapeOf(const TWords& header, size_t wordsPerBrain) {
    TShape s;
    s.drawn = header[tick_layout::kDrawnCount];
    s.deaths = header[tick_layout::kDeathCount];
    s.robots = header[tick_layout::kIdCount];
    if (s.drawn > size_t(kSlots) || s.deaths > size_t(kSlots) || s.robots > size_t(kSlots))
        corrupt("a tick counts more robots than the table holds");
    const tick_layout::TTickParts parts = tick_layout::partsOf(s.deaths, s.drawn, s.robots, wordsPerBrain);
    s.drawnAt = parts.drawnAt;
    s.idsAt = parts.idsAt;
    s.brainAt = parts.brainAt;
    s.words = parts.words;
    return s;
}

// [SECTION] Sections and leftovers: what a guessed word leaves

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


// [SECTION] Who was where: survivors, brain word order

// For each slot after the removal, the slot it had before: the deaths are
// taken out in order, the table closing up after each. True when no robot
// was taken out, every slot keeping its own.
bool survivorsOf(const TWords& words, const TShape& shape, std::vector<size_t>& survivors) {
    survivors.resize(shape.drawn);
    std::iota(survivors.begin(), survivors.end(), size_t(0));
    bool none = true;
    for (size_t j = 0; j < shape.deaths; ++j) {
        const uint32_t slot = words[kHeaderWords + j];
        if (slot < survivors.size()) {
            survivors.erase(survivors.begin() + slot);
            none = false;
        }
    }
    return none;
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

// Guesses for words whose guess does not matter (kept as they are), and
// for the header of a block's first tick.
constexpr std::array<uint32_t, kSlots> kZeros{};
static_assert(kHeaderWords <= kZeros.size());

// [SECTION] The walk: every word of a block guessed from those before it

// Walks the ticks of a block word by word, guessing each word from those
// before it, for packing and unpacking alike: the same walk both ways is
// what keeps the two in step. TCoder::codeColumn(section, words, guesses,
// count, how) stores the words' leftovers when packing and sets the words
// from them when unpacking; TCoder::kPacking tells which.
//
// Most ticks take nobody out of the table, nor did the tick before: then
// every robot and picture is in the same slot as in the tick before, and
// the guesses are that tick's columns as they stand, read straight instead
// of gathered slot by slot (pictures<true>, brains<true>; a tick that takes
// robots out still has its pictures where they were, and the tick after
// it its robots). Only packing takes that shortcut: unpacking always walks
// the general way, so that any shortcut that guessed differently would
// fail to read back.
template <typename TCoder>
class TBlockWalk {
public:
    TBlockWalk(TCoder& coder, size_t wordsPerBrain)
        : coder_(coder), wordsPerBrain_(wordsPerBrain), kept_(keptBrainWords(int(wordsPerBrain))),
          order_(brainOrder(kept_)), turnpAt_(positionOf(kept_, kTurnp)), turnmAt_(positionOf(kept_, kTurnm)),
          nrgAt_(positionOf(kept_, kNrg)), senidAt_(positionOf(kept_, kSenid)), actAt_(positionOf(kept_, kActCommand)) {
    }

    // The next tick's words w, after the tick before (null for the first).
    void step(TWords& w, const TWords* prev, bool shortcuts) {
        // The header, guessed from the tick before: the cycle goes up by one.
        coder_.header(w);
        coder_.codeColumn(kHeaderSection, w.data(), prev ? prev->data() : kZeros.data(), kHeaderWords,
                          TLeft::Difference);
        shape_ = shapeOf(w, wordsPerBrain_);
        coder_.body(w, shape_.words);
        if (shape_.deaths > 0)
            coder_.codeColumn(kDeathsSection, w.data() + kHeaderWords, kZeros.data(), shape_.deaths, TLeft::AsIs);
        const bool noneOut = survivorsOf(w, shape_, survivors_);
        if constexpr (TCoder::kPacking) {
            // Every picture where it was in the tick before: nobody was
            // taken out after it. Every robot where it was: nobody is taken
            // out after this one.
            const bool samePictures = shortcuts && prev && noneOutBefore_ && shape_.drawn <= survivorsBefore_.size() &&
                                      shape_.drawn <= before_.robots;
            const bool sameRobots =
                shortcuts && prev && noneOut && shape_.robots <= survivors_.size() && shape_.robots <= before_.robots;
            if (samePictures) {
                pictures<true>(w, prev);
            } else {
                pictures<false>(w, prev);
            }
            if (sameRobots) {
                brains<true>(w, prev);
            } else {
                brains<false>(w, prev);
            }
        } else {
            // Unpacking never takes the shortcut.
            pictures<false>(w, prev);
            brains<false>(w, prev);
        }
        before_ = shape_;
        noneOutBefore_ = noneOut;
        std::swap(survivors_, survivorsBefore_);
        std::swap(targetRefs_, targetRefsBefore_);
    }

private:
    using TSlots = std::array<size_t, kSlots>;
    using TColumn = std::array<uint32_t, kSlots>;

    // The pictures, their targets included. kSame: every picture is where
    // it was in the tick before, which is there.
    template <bool kSame>
    void pictures(TWords& w, const TWords* prev) {
        drawn<kSame>(w, prev);
        targets<kSame>(w, prev);
    }

    // Column c of the pictures of the tick before, picture i's word at i
    // (0 for a picture that was not there): the column itself, or gathered
    // into column.
    template <bool kSame>
    const uint32_t* drawnBefore(const TWords* prev, size_t c, TColumn& column) const {
        return columnBefore<kSame>(prev, before_.drawnAt + c * before_.drawn, picturesBefore_, shape_.drawn, column);
    }

    // Kept brain word k of the robots of the tick before, robot i's word
    // (0 for a robot that was not there) at i.
    template <bool kSame>
    const uint32_t* brainBefore(const TWords* prev, size_t k, TColumn& column) const {
        return columnBefore<kSame>(prev, before_.brainAt + k * before_.robots, slotsBefore_, shape_.robots, column);
    }

    // The column of the tick before that starts at word `at`, entry i of
    // this tick taken from its place there, before[i] (kNone: 0).
    template <bool kSame>
    static const uint32_t* columnBefore(const TWords* prev, size_t at, const TSlots& before, size_t count,
                                        TColumn& column) {
        const uint32_t* const from = kSame || prev ? prev->data() + at : nullptr;
        if constexpr (kSame) return from;
        for (size_t i = 0; i < count; ++i) {
            const size_t j = before[i];
            column[i] = j != kNone ? from[j] : 0u;
        }
        return column.data();
    }

    // The robots drawn this tick are the robots after the tick before:
    // robot i's picture then is at survivorsBefore[i], its brain at i.
    template <bool kSame>
    void drawn(TWords& w, const TWords* prev) {
        const size_t d = shape_.drawn;
        if (d == 0) return;
        if constexpr (!kSame)
            for (size_t i = 0; i < d; ++i)
                picturesBefore_[i] = prev && i < survivorsBefore_.size() ? survivorsBefore_[i] : kNone;
        // Whether picture i's robot has its brain of the tick before at i.
        const auto hasBrainBefore = [&](size_t i) {
            return kSame || (picturesBefore_[i] != kNone && i < before_.robots);
        };
        const auto column = [&](size_t c) { return w.data() + shape_.drawnAt + c * d; };
        const auto code = [&](size_t c, size_t section, TLeft how, const uint32_t* guesses) {
            coder_.codeColumn(section, column(c), guesses, d, how);
        };
        code(kX, kXSection, TLeft::Difference, drawnBefore<kSame>(prev, kX, last_));
        code(kY, kYSection, TLeft::Difference, drawnBefore<kSame>(prev, kY, last_));
        const uint32_t* heading = drawnBefore<kSame>(prev, kHeading, last_);
        if (prev && turnpAt_ != kNone && turnmAt_ != kNone) {
            const uint32_t* turnp = prev->data() + before_.brainAt + turnpAt_ * before_.robots;
            const uint32_t* turnm = prev->data() + before_.brainAt + turnmAt_ * before_.robots;
            for (size_t i = 0; i < d; ++i)
                guesses_[i] = hasBrainBefore(i)
                                  ? bitsOf(turnedHeading(floatOf(heading[i]), floatOf(turnp[i]), floatOf(turnm[i])))
                                  : heading[i];
            heading = guesses_.data();
        }
        code(kHeading, kHeadingSection, TLeft::Difference, heading);
        code(kColour, kColourSection, TLeft::Xor, drawnBefore<kSame>(prev, kColour, last_));
        // The act drawn is the one its mind chose the tick before.
        const uint32_t* act = drawnBefore<kSame>(prev, kAct, last_);
        if (prev && actAt_ != kNone) {
            const uint32_t* chosen = prev->data() + before_.brainAt + actAt_ * before_.robots;
            if constexpr (kSame) {
                act = chosen;
            } else {
                for (size_t i = 0; i < d; ++i) last_[i] = hasBrainBefore(i) ? chosen[i] : act[i];
                act = last_.data();
            }
        }
        code(kAct, kActSection, TLeft::Xor, act);
        code(kHasTarget, kHasTargetSection, TLeft::Xor, drawnBefore<kSame>(prev, kHasTarget, last_));
    }

    // A target is where another robot drawn in this tick stands: kept as
    // 1 + that robot's index, 0 for (0, 0), or d + 1 with the two floats as
    // they are.
    template <bool kSame>
    void targets(TWords& w, const TWords* prev) {
        const size_t d = shape_.drawn;
        const uint32_t* const xs = w.data() + shape_.drawnAt + kX * d;
        const uint32_t* const ys = w.data() + shape_.drawnAt + kY * d;
        uint32_t* const txs = w.data() + shape_.drawnAt + kTargetX * d;
        uint32_t* const tys = w.data() + shape_.drawnAt + kTargetY * d;
        const size_t raw = sectionCount(wordsPerBrain_) - 1;
        // The robot it saw the tick before: its target, mostly.
        const uint32_t* const senid =
            prev && senidAt_ != kNone ? prev->data() + before_.brainAt + senidAt_ * before_.robots : nullptr;
        for (size_t i = 0; i < d; ++i) {
            hints_[i] = senid && (kSame || i < before_.robots) ? slotNamed(senid[i], d) : kNone;
            const size_t j = kSame ? i : picturesBefore_[i];
            uint32_t guess = j != kNone && j < targetRefsBefore_.size() ? targetRefsBefore_[j] : 0u;
            if (hints_[i] != kNone) guess = uint32_t(hints_[i] + 1);
            guesses_[i] = guess;
        }
        if constexpr (TCoder::kPacking) {
            targetRefs_.resize(d);
            for (size_t i = 0; i < d; ++i) {
                const uint32_t tx = txs[i], ty = tys[i];
                uint32_t ref = uint32_t(d + 1);
                if (tx == 0u && ty == 0u) {
                    ref = 0u;
                } else {
                    const size_t hint = hints_[i];
                    const auto at = [&](size_t k) { return xs[k] == tx && ys[k] == ty; };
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
                targetRefs_[i] = ref;
            }
            if (d > 0) coder_.codeColumn(kTargetRefSection, targetRefs_.data(), guesses_.data(), d, TLeft::Xor);
            for (size_t i = 0; i < d; ++i)
                if (targetRefs_[i] == d + 1) {
                    coder_.code(raw, txs[i], 0u, TLeft::AsIs);
                    coder_.code(raw, tys[i], 0u, TLeft::AsIs);
                }
        } else {
            targetRefs_.assign(d, 0u);
            for (size_t i = 0; i < d; ++i) {
                uint32_t& ref = targetRefs_[i];
                coder_.code(kTargetRefSection, ref, guesses_[i], TLeft::Xor);
                if (ref > d + 1) corrupt("a target names no robot");
                if (ref == d + 1) {
                    coder_.code(raw, txs[i], 0u, TLeft::AsIs);
                    coder_.code(raw, tys[i], 0u, TLeft::AsIs);
                } else {
                    txs[i] = ref == 0 ? 0u : xs[ref - 1];
                    tys[i] = ref == 0 ? 0u : ys[ref - 1];
                }
            }
        }
    }

    // Robot i after this tick was robot survivors[i] before the removal,
    // drawn there, and in that slot after the tick before. kSame: every
    // robot is where it was in the tick before, and drawn at its own slot.
    template <bool kSame>
    void brains(TWords& w, const TWords* prev) {
        const size_t n = shape_.robots, d = shape_.drawn;
        if constexpr (!kSame)
            for (size_t i = 0; i < n; ++i) {
                const bool survived = i < survivors_.size();
                slotsBefore_[i] = prev && survived && survivors_[i] < before_.robots ? survivors_[i] : kNone;
                pictures_[i] = survived ? survivors_[i] : kNone;
            }
        if (n == 0) return;
        const auto idsBefore = [&]() -> const uint32_t* {
            if constexpr (kSame) return prev->data() + before_.idsAt;
            for (size_t i = 0; i < n; ++i) {
                const size_t j = slotsBefore_[i];
                last_[i] = j != kNone ? (*prev)[before_.idsAt + j] : 0u;
            }
            return last_.data();
        };
        coder_.codeColumn(kIdsSection, w.data() + shape_.idsAt, idsBefore(), n, TLeft::Xor);

        uint32_t* const brain = w.data() + shape_.brainAt;
        const auto column = [&](size_t k) { return brain + k * n; };
        const uint32_t* const drawn = w.data() + shape_.drawnAt;
        const uint32_t* const xs = drawn + kX * d;
        const uint32_t* const ys = drawn + kY * d;
        const uint32_t* const headings = drawn + kHeading * d;
        const uint32_t* const colours = drawn + kColour * d;
        // Robot i's picture this tick, and the picture of the robot it saw.
        const auto picture = [&](size_t i) { return kSame ? i : pictures_[i]; };
        bool seenKnown = false;
        const auto seenPicture = [&](size_t i) { return seenKnown ? seenPictures_[i] : kNone; };
        const auto colourBits = [](uint32_t colour) { return bitsOf(static_cast<float>(int32_t(colour))); };
        for (size_t k : order_) {
            const int word = kept_[k];
            const size_t section = kBrainSections + k;
            // The guesses first, then the column at once: no word of a
            // column is guessed from that column.
            const auto code = [&](TLeft how, const uint32_t* guesses) {
                coder_.codeColumn(section, column(k), guesses, n, how);
            };
            // Each guess from the word of the tick before, last.
            const auto guessed = [&](TLeft how, auto guess) {
                const uint32_t* last = brainBefore<kSame>(prev, k, last_);
                for (size_t i = 0; i < n; ++i) guesses_[i] = guess(i, last[i]);
                code(how, guesses_.data());
            };
            const bool sighting = word == kSencol || word == kSennrg || word == kSenang || word == kSendist;
            if (sighting && !seenKnown && senidAt_ != kNone) {
                const uint32_t* const senid = column(senidAt_);
                for (size_t i = 0; i < n; ++i) {
                    seen_[i] = slotNamed(senid[i], n);
                    seenPictures_[i] = kSame || seen_[i] == kNone ? seen_[i] : pictures_[seen_[i]];
                }
                seenKnown = true;
            }
            if (word == kSendist) {
                // Known now: which robots saw nothing this tick and kept the
                // last sighting in the other words.
                guessed(TLeft::Difference, [&](size_t i, uint32_t last) {
                    const size_t p = picture(i), q = seenPicture(i);
                    if (p == kNone || q == kNone) return last;
                    return bitsOf(distance(floatOf(xs[p]), floatOf(ys[p]), floatOf(xs[q]), floatOf(ys[q])));
                });
                const uint32_t* const sendist = column(k);
                for (size_t i = 0; seenKnown && i < n; ++i)
                    if (sendist[i] == bitsOf(kNothingSighted)) seen_[i] = seenPictures_[i] = kNone;
                continue;
            }
            switch (word) {
            case kNrg: code(TLeft::Difference, brainBefore<kSame>(prev, k, last_)); break;
            case kDir:
                // Its heading, as drawn this tick.
                if constexpr (kSame) {
                    code(TLeft::Difference, headings);
                } else {
                    guessed(TLeft::Difference, [&](size_t i, uint32_t last) {
                        return pictures_[i] != kNone ? headings[pictures_[i]] : last;
                    });
                }
                break;
            case kCol:
                guessed(TLeft::Xor, [&](size_t i, uint32_t last) {
                    const size_t p = picture(i);
                    return p != kNone ? colourBits(colours[p]) : last;
                });
                break;
            case kSencol:
                guessed(TLeft::Xor, [&](size_t i, uint32_t last) {
                    const size_t q = seenPicture(i);
                    return q != kNone ? colourBits(colours[q]) : last;
                });
                break;
            case kSennrg:
                guessed(TLeft::Difference, [&](size_t i, uint32_t last) {
                    return seenKnown && seen_[i] != kNone && nrgAt_ != kNone ? column(nrgAt_)[seen_[i]] : last;
                });
                break;
            case kSenang: {
                // The bearings all at once, from each seer's and seen robot's
                // pictures; nothing for a robot that saw none.
                TBearings& b = bearings_;
                for (size_t i = 0; i < n; ++i) {
                    const size_t p = picture(i), q = seenPicture(i);
                    const bool sighted = b.sighted[i] = p != kNone && q != kNone;
                    b.seerX[i] = sighted ? floatOf(xs[p]) : 0.0f;
                    b.seerY[i] = sighted ? floatOf(ys[p]) : 0.0f;
                    b.seerHeading[i] = sighted ? floatOf(headings[p]) : 0.0f;
                    b.seerLower[i] = sighted && i < seen_[i];
                    b.seenX[i] = sighted ? floatOf(xs[q]) : 0.0f;
                    b.seenY[i] = sighted ? floatOf(ys[q]) : 0.0f;
                }
                relativeBearings(b.seerX.data(), b.seerY.data(), b.seerHeading.data(), b.seerLower.data(),
                                 b.seenX.data(), b.seenY.data(), b.bearing.data(), n);
                guessed(TLeft::Difference,
                        [&](size_t i, uint32_t last) { return b.sighted[i] ? bitsOf(b.bearing[i]) : last; });
                break;
            }
            default:
                // A mind's commands are new every tick; the rest mostly stay.
                if (word >= kFirstCommand)
                    code(TLeft::AsIs, kZeros.data());
                else
                    code(TLeft::Xor, brainBefore<kSame>(prev, k, last_));
                break;
            }
        }
    }

    TCoder& coder_;
    const size_t wordsPerBrain_;
    const std::span<const int> kept_;
    const std::vector<size_t> order_;
    const size_t turnpAt_, turnmAt_, nrgAt_, senidAt_, actAt_;
    TShape shape_, before_;
    std::vector<size_t> survivors_, survivorsBefore_;
    bool noneOutBefore_ = false;
    std::vector<uint32_t> targetRefs_, targetRefsBefore_;
    // Per tick: each picture's picture in the tick before; each robot's slot
    // in the tick before and picture this tick; the slot each robot saw and
    // that robot's picture; the robot a picture's target likely is.
    TSlots picturesBefore_, slotsBefore_, pictures_, seen_, seenPictures_, hints_;
    TColumn last_, guesses_;
    struct TBearings {
        std::array<bool, kSlots> sighted, seerLower;
        std::array<float, kSlots> seerX, seerY, seerHeading, seenX, seenY, bearing;
    } bearings_;
};

// ticks(t) is tick t's words, asked for in order: tick t, then tick t - 1
// again, which must still be there. shortcuts: whether packing may take
// the shortcut for ticks that take nobody out (the general walk alone,
// else).
template <typename TCoder, typename TTicks>
void walkBlock(TCoder& coder, size_t tickCount, TTicks&& ticks, size_t wordsPerBrain, bool shortcuts) {
    TBlockWalk<TCoder> walk(coder, wordsPerBrain);
    for (size_t t = 0; t < tickCount; ++t) {
        TWords& w = ticks(t);
        walk.step(w, t > 0 ? &ticks(t - 1) : nullptr, shortcuts);
    }
}

template <TLeft kHow>
[[gnu::always_inline]] inline void splitLeftovers(const uint32_t* __restrict words, const uint32_t* __restrict guesses,
                                                  size_t count, unsigned char* __restrict p0,
                                                  unsigned char* __restrict p1, unsigned char* __restrict p2,
                                                  unsigned char* __restrict p3) {
    for (size_t i = 0; i < count; ++i) {
        const uint32_t left = leftOf(words[i], guesses[i], kHow);
        p0[i] = static_cast<unsigned char>(left);
        p1[i] = static_cast<unsigned char>(left >> 8);
        p2[i] = static_cast<unsigned char>(left >> 16);
        p3[i] = static_cast<unsigned char>(left >> 24);
    }
}

// [SECTION] Byte planes and the two coders, packing and unpacking

// The leftovers of count words, byte b of word i to planes[b * stride + i].
// Built for wider vectors too, picked at run time (whole numbers only: the
// same bytes either way).
__attribute__((target_clones("avx2", "default"))) void splitLeftovers(const uint32_t* words, const uint32_t* guesses,
                                                                      size_t count, TLeft how, unsigned char* planes,
                                                                      size_t stride) {
    unsigned char* const p1 = planes + stride;
    unsigned char* const p2 = planes + 2 * stride;
    unsigned char* const p3 = planes + 3 * stride;
    switch (how) {
    case TLeft::AsIs: splitLeftovers<TLeft::AsIs>(words, guesses, count, planes, p1, p2, p3); break;
    case TLeft::Xor: splitLeftovers<TLeft::Xor>(words, guesses, count, planes, p1, p2, p3); break;
    case TLeft::Difference: splitLeftovers<TLeft::Difference>(words, guesses, count, planes, p1, p2, p3); break;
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
    void codeColumn(size_t section, const uint32_t* words, const uint32_t* guesses, size_t count, TLeft how) {
        TSectionPlanes& s = room(section, count);
        splitLeftovers(words, guesses, count, how, s.planes + s.at, s.count);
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

// [SECTION] Bounds and the block's own words

// The largest block there can be: every tick with a header, 201 deaths,
// 201 drawn robots with a target reference and a raw target (two words),
// 201 identities and whole brains; plus room for the block's own counts
// (its tick count and each section's word count).
constexpr size_t kTargetWords = 1 + 2;
constexpr size_t kBlockCountsRoom = 2 + 200;
constexpr size_t kMaxBlockWords =
    size_t(kBlockTicks) * (tick_layout::kMaxTickWords + size_t(kSlots) * kTargetWords) + kBlockCountsRoom;
static_assert(kMaxBlockWords == 32 * (19 + 201 * (1 + 8 + 1 + 2 + 1 + 108)) + 2 + 200,
              "the bound unpacking checks a block against is part of the format");
static_assert(kBlockCountsRoom >= 1 + kBrainSections + size_t(kWordsPerBrain) + 1,
              "a block's counts fit in the room kept for them");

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

// [SECTION] Packing a block

TBlockPacker::TBlockPacker(int level) : context_(ZSTD_createCCtx()) {
    auto* cctx = static_cast<ZSTD_CCtx*>(context_);
    if (!cctx) throw TReplayError("out of memory for compression");
    // A small window and match table: matches further back than 64 kB add
    // next to nothing here, and the packer, which runs beside the tick,
    // keeps a smaller footprint in the caches they share.
    for (const auto& [parameter, value] :
         {std::pair{ZSTD_c_compressionLevel, level}, std::pair{ZSTD_c_windowLog, 16}, std::pair{ZSTD_c_hashLog, 11}}) {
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
    walkBlock(
        coder, ticks.size(), [&](size_t t) -> TWords& { return const_cast<TWords&>(words(t)); }, size_t(wordsPerBrain),
        shortcuts_);
    for (const TSectionPlanes& p : planes_)
        if (p.at != p.count) throw TReplayError("a tick to pack does not match its counts");
    counts[rawTargets] = rawTargets_.size();
    if (rawTargets_.size() > mostRawTargets) throw TReplayError("a tick to pack does not match its counts");
    const size_t rawSize = total + 4 * rawTargets_.size();
    // Kept as they are: the words stand for their own guesses, unused.
    splitLeftovers(rawTargets_.data(), rawTargets_.data(), rawTargets_.size(), TLeft::AsIs, raw + total,
                   rawTargets_.size());
    putWord(raw, uint32_t(ticks.size()));
    for (size_t c = 0; c < sections; ++c) putWord(raw + 4 * (1 + c), uint32_t(counts[c]));
    const size_t size = ZSTD_compress2(static_cast<ZSTD_CCtx*>(context_), compressed, room, raw, rawSize);
    if (ZSTD_isError(size)) throw TReplayError(std::string("compressing ticks failed: ") + ZSTD_getErrorName(size));
    out_.assign(compressed, compressed + size);
    return out_;
}

// [SECTION] Unpacking a block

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
    walkBlock(
        coder, words.size(), [&](size_t t) -> TWords& { return words[t]; }, size_t(wordsPerBrain), false);
    for (const auto& r : coder.readers)
        if (r.at != r.count) corrupt("a block holds more words than its ticks need");
    return words;
}

}  // namespace quarvex::replay
