// The guesses a block's words are left from (block_codec.h), where they
// need more than the word before: a robot's heading after its turn command,
// the distance and bearing at which vision sees another robot, the slot a
// senid names. They are part of the file format: copies of the rules made
// here, not calls into the engine, so that a change to the engine never
// changes how an old file reads. Only operations that round the same way on
// every machine (no library calls whose last bits may differ), so that a
// file packed on one machine unpacks on any other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quarvex::replay {

inline uint32_t bitsOf(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

inline float floatOf(uint32_t u) {
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// The brain block's words the guesses use.
enum TBrainWord { kNrg = 0, kVel = 1, kSenang = 2, kSencol = 3, kSendist = 5, kCol = 6, kSenid = 7, kSennrg = 9,
                  kDir = 12, kFirstCommand = 100, kTurnp = 104, kTurnm = 105, kActCommand = 107 };
// sendist when nothing was sighted: the other sightings words then keep
// the last sighting's.
inline constexpr float kNothingSighted = 50000.0f;

inline constexpr size_t kNone = SIZE_MAX;

// A heading after a turn command, as the rules turn: turnp when it is
// positive, else turnm, wrapping once into 0..6.28.
float turnedHeading(float heading, float turnp, float turnm);

// The distance between two robots as vision measures it.
float distance(float x0, float y0, float x1, float y1);

// The arc tangent of y / x in (-pi, pi], to about 1e-9: close enough to
// guess the bearing vision takes, which is (float)atan2 of the same.
double arcTangent(double y, double x);

// The bearing of `seen` relative to the heading of `seer` as vision forms
// it: the pair's bearing taken from the lower slot (6.28 and 3.14 standing
// for 2 pi and pi), the higher slot looking along the opposite one.
float relativeBearing(float seerX, float seerY, float seerHeading, size_t seer, float seenX, float seenY, size_t seen);

// The slot a float names, as senid names one: a whole number within the
// table of that many robots, else kNone.
size_t slotNamed(uint32_t bits, size_t robots);

}  // namespace quarvex::replay
