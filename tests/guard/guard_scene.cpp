/*
 * Builds small battles by hand and compares their outcomes, so that a test can run one set of
 * robots under two mind hosts. Libraries are copied to files of their own, the bindings made from
 * them go into table slots, and the world is then ticked with the given minds. Two worlds treated
 * alike can finally be compared, down to the first field that differs.
 */
#include "guard_scene.h"

#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "engine/display.h"
#include "engine/tick.h"

namespace quarvex::test {

std::string mindPath(const std::string& name) { return std::string(GUARD_MINDS_DIR) + "/" + name + "_mind.so"; }

std::string grelloxPath() { return GRELLOX_PATH; }

std::string freshCopy(const std::string& path, const std::string& name) {
    static std::string dir = [] {
        char pattern[] = "/tmp/quarvex-guard-XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    // The number gives each call its own folder, so two copies may share a file name within one
    // process without copy_file failing on an existing target.
    static int serial = 0;
    const auto folder = std::filesystem::path(dir) / std::to_string(serial++);
    std::filesystem::create_directories(folder);
    const auto copy = folder / name;
    std::filesystem::copy_file(path, copy);
    return copy.string();
}

// Sets only the fields below; brain, charge and the pending values stay as they were, so a slot
// used before needs a reset first.
void place(TWorld& world, int slot, const std::string& name, const TBinding& binding, int32_t colour, bool src) {
    TRobot& r = world.robots[slot];
    r.name = name;
    r.lib = binding.lib;
    r.mindfn = binding.mindfn;
    r.colour = colour;
    r.energy = 300.0f;
    r.src = src;
    // Twelve robots to a row: slot 14 lands in column 2 of row 1, at x = 100, y = 90.
    r.x = static_cast<float>(40 + 30 * (slot % 12));
    r.y = static_cast<float>(60 + 30 * (slot / 12));
    r.heading = static_cast<float>(0.37 * slot);
    r.cosdir = static_cast<float>(std::cos(static_cast<double>(r.heading)));
    r.sindir = static_cast<float>(std::sin(static_cast<double>(r.heading)));
}

void runTicks(TWorld& world, TMindCaller& minds, int n) {
    world.arena = {0, 25, 514, 344};  // the main window's first client area
    TFrame frame;
    for (int t = 0; t < n; ++t) runTick(world, frame, minds);
}

namespace {

// Unlike ==, this tells 0.0 from -0.0 and lets a NaN equal an identical NaN.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

std::string tableDifference(const TWorld& a, const TWorld& b) {
    if (a.cycle != b.cycle) return "cycle";
    for (int i = 0; i < kSlots; ++i) {
        const TRobot& x = a.robots[i];
        const TRobot& y = b.robots[i];
        const std::string at = "slot " + std::to_string(i) + ": ";
        // Words are compared as raw bytes because the block mixes integers and floats; word w
        // starts at byte 4 * w.
        for (int w = 0; w < QUARVEX_BRAIN_WORDS; ++w) {
            const auto* wx = reinterpret_cast<const unsigned char*>(&x.brain) + 4 * w;
            const auto* wy = reinterpret_cast<const unsigned char*>(&y.brain) + 4 * w;
            if (std::memcmp(wx, wy, 4) != 0) return at + "brain word " + std::to_string(w);
        }
        if (x.name != y.name) return at + "name";
        if (x.src != y.src) return at + "src";
        if (x.recharging != y.recharging) return at + "recharging";
        if (x.colour != y.colour) return at + "colour";
        const std::pair<const char*, std::pair<float, float>> floats[] = {
            {"energy", {x.energy, y.energy}},
            {"charge", {x.charge, y.charge}},
            {"pendhitby", {x.pendhitby, y.pendhitby}},
            {"pendhit", {x.pendhit, y.pendhit}},
            {"pendear", {x.pendear, y.pendear}},
            {"x", {x.x, y.x}},
            {"y", {x.y, y.y}},
            {"cosdir", {x.cosdir, y.cosdir}},
            {"sindir", {x.sindir, y.sindir}},
            {"heading", {x.heading, y.heading}},
            {"bestd2", {x.bestd2, y.bestd2}},
        };
        for (const auto& [field, values] : floats) {
            if (!sameBits(values.first, values.second)) return at + field;
        }
    }
    return "";
}

}  // namespace quarvex::test
