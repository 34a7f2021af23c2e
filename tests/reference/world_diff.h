// Bit-for-bit comparison of two robot tables, with a readable first difference.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include "world/world.h"

namespace quarvex::reference {

// Empty when the two tables are identical in every slot, else where they first differ.
inline std::string firstDifference(const TWorld& a, const TWorld& b) {
    // Slots are walked in ascending order and the first mismatch returns, so the lowest differing
    // slot is reported; within it, brain words come before the floats, and those before the
    // remaining fields.
    for (int k = 0; k < kSlots; ++k) {
        const TRobot& p = a.robots[k];
        const TRobot& q = b.robots[k];
        std::ostringstream where;
        where << "slot " << k << ": ";
        if (std::memcmp(&p.brain, &q.brain, sizeof p.brain) != 0) {
            const auto* wp = reinterpret_cast<const uint32_t*>(&p.brain);
            const auto* wq = reinterpret_cast<const uint32_t*>(&q.brain);
            // Words are compared as integers but printed as floats, so a word holding the integer
            // 1 shows up as 1.4013e-45.
            for (int w = 0; w < QUARVEX_BRAIN_WORDS; ++w)
                if (wp[w] != wq[w]) {
                    where << "brain word " << w << " " << std::bit_cast<float>(wp[w]) << " vs "
                          << std::bit_cast<float>(wq[w]);
                    return where.str();
                }
        }
        // pf, qf and names run in parallel: index 5 is x in all three. A field added to one must
        // go at the same place in the others, and the loop bound of 11 must grow with them.
        const float pf[] = {p.energy, p.charge, p.pendhitby, p.pendhit, p.pendear, p.x,
                            p.y,      p.cosdir, p.sindir,    p.heading, p.bestd2};
        const float qf[] = {q.energy, q.charge, q.pendhitby, q.pendhit, q.pendear, q.x,
                            q.y,      q.cosdir, q.sindir,    q.heading, q.bestd2};
        static const char* const names[] = {"energy", "charge", "pendhitby", "pendhit", "pendear", "x",
                                            "y",      "cosdir", "sindir",    "heading", "bestd2"};
        // Comparing bits tells 0.0f from -0.0f, which == would call equal, and lets two NaNs with
        // the same bits match.
        for (int f = 0; f < 11; ++f)
            if (std::bit_cast<uint32_t>(pf[f]) != std::bit_cast<uint32_t>(qf[f])) {
                where << names[f] << " " << pf[f] << " vs " << qf[f];
                return where.str();
            }
        if (p.colour != q.colour || p.src != q.src || p.recharging != q.recharging || p.name != q.name ||
            p.mindfn != q.mindfn || p.lib != q.lib) {
            where << "colour, flags, name or binding";
            return where.str();
        }
    }
    // Reached only once every slot has matched.
    if (a.cycle != b.cycle || a.selected != b.selected) return "cycle or selected";
    for (int k = 0; k < kKinds; ++k)
        if (a.classifica.lastdeath[k] != b.classifica.lastdeath[k] || a.classifica.kind[k] != b.classifica.kind[k])
            return "ranking entry " + std::to_string(k);
    return {};
}

}  // namespace quarvex::reference
