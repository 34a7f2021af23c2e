/*
 * Loads the shared object at GRELLOX_PATH and checks both its behaviour and its binary interface.
 * The table tests pass rows to check, which runs the mind on a patterned brain block and compares
 * every word afterwards, so a stray write fails as surely as a wrong answer. The last test parses
 * the ELF file itself to see which symbols it exports and which libraries it needs.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <elf.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "world/quarvex_brain.h"

namespace {

// Gives null when the library does not load or has no such symbol. The handle stays open on
// success, since closing it could unmap the code the pointer leads to.
QuarvexMindFn loadMind() {
    void* lib = dlopen(GRELLOX_PATH, RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) return nullptr;
    return reinterpret_cast<QuarvexMindFn>(dlsym(lib, "mind"));
}

// A block whose every word holds a distinct pattern, so that any word the
// mind writes shows up.
QuarvexBrain patterned() {
    // Word 0 holds 0x5A000000, word 1 0x5B010101, word 2 0x5C020202, so a word copied from a
    // neighbour shows up too.
    QuarvexBrain b;
    uint32_t* w = reinterpret_cast<uint32_t*>(&b);
    for (uint32_t i = 0; i < QUARVEX_BRAIN_WORDS; ++i) w[i] = 0x5A000000u + i * 0x01010101u;
    return b;
}

// NaN equals nothing, itself included, so rows must be tested for it with isnan and not with ==.
constexpr float kUnset = std::numeric_limits<float>::quiet_NaN();  // "not written" in the tables
constexpr int32_t kNoInt = INT32_MIN;

struct Case {
    const char* what;
    float sendist, col, sencol, sennrg, vel, hit;
    int32_t act;  // kNoInt: not written
    float turnp;  // NaN: not written
    int32_t fwd;  // kNoInt: not written
};

void check(const Case& c) {
    static const QuarvexMindFn mind = loadMind();
    ASSERT_NE(mind, nullptr) << dlerror();
    QuarvexBrain b = patterned();
    b.sendist = c.sendist;
    b.col = c.col;
    b.sencol = c.sencol;
    b.sennrg = c.sennrg;
    b.vel = c.vel;
    b.hit = c.hit;
    // Copied after the inputs are set and before the call, so it also demands that the mind leaves
    // its inputs as they were.
    QuarvexBrain expected = b;
    if (c.act != kNoInt) expected.act = c.act;
    if (!std::isnan(c.turnp)) expected.turnp = c.turnp;
    if (c.fwd != kNoInt) expected.fwd = c.fwd;
    mind(&b);
    // Compared as raw words, since a float comparison would take -0 for 0 and would fail on equal
    // NaN patterns.
    const uint32_t* got = reinterpret_cast<const uint32_t*>(&b);
    const uint32_t* want = reinterpret_cast<const uint32_t*>(&expected);
    for (int w = 0; w < QUARVEX_BRAIN_WORDS; ++w) EXPECT_EQ(got[w], want[w]) << c.what << ": word " << w;
}

TEST(Grellox, SightedWithin200) {
    // Another colour with energy above 0 is attacked. The same colour, or energy below 1, makes
    // the mind turn by 0.15 and move on. At 0.5 both rules apply, so that row expects all three
    // outputs; at exactly 1 only the attack remains.
    const Case cases[] = {
        {"same colour, strong", 100, 255, 255, 50, 0, 0, kNoInt, 0.15f, 2},
        {"same colour, weak", 100, 255, 255, 0.5f, 0, 0, kNoInt, 0.15f, 2},
        {"same colour, empty", 100, 255, 255, 0, 3, 1, kNoInt, 0.15f, 2},
        {"other colour, zero energy", 100, 255, 65280, 0, 0, 0, kNoInt, 0.15f, 2},
        {"other colour, negative energy", 100, 255, 65280, -3, 0, 0, kNoInt, 0.15f, 2},
        {"other colour, nearly dead", 100, 255, 65280, 0.5f, 0, 0, -1, 0.15f, 2},
        {"other colour, energy exactly 1", 100, 255, 65280, 1, 0, 0, -1, kUnset, kNoInt},
        {"other colour, strong", 100, 255, 65280, 100, 0, 1, -1, kUnset, kNoInt},
        {"colours one ulp apart", 100, 255, std::nextafter(255.0f, 300.0f), 100, 0, 0, -1, kUnset, kNoInt},
        {"just under 200", std::nextafter(200.0f, 0.0f), 255, 65280, 100, 0, 0, -1, kUnset, kNoInt},
        {"at distance 0", 0, 255, 65280, 100, 0, 0, -1, kUnset, kNoInt},
    };
    for (const Case& c : cases) check(c);
}

TEST(Grellox, NothingNear) {
    // From distance 200 on, colour and energy no longer matter. A nonzero hit turns by 0.2 and
    // leaves fwd alone; otherwise fwd is 2, and a robot standing still also turns by 0.79.
    const Case cases[] = {
        {"nothing, still, unhurt", 50000, 255, 65280, 100, 0, 0, kNoInt, 0.79f, 2},
        {"nothing, still, hit", 50000, 255, 65280, 100, 0, 1, kNoInt, 0.2f, kNoInt},
        {"nothing, moving, unhurt", 50000, 255, 65280, 100, 2, 0, kNoInt, kUnset, 2},
        {"nothing, moving, hit", 50000, 255, 65280, 100, 2, 1, kNoInt, 0.2f, kNoInt},
        {"exactly 200 counts as far", 200, 255, 65280, 100, 2, 0, kNoInt, kUnset, 2},
        {"far, same colour", 210, 255, 255, 100, 0, 0, kNoInt, 0.79f, 2},
        {"vel -0 is 0", 50000, 255, 65280, 100, -0.0f, 0, kNoInt, 0.79f, 2},
        {"hit -1 is not 0", 50000, 255, 65280, 100, 1, -1, kNoInt, 0.2f, kNoInt},
    };
    for (const Case& c : cases) check(c);
}

TEST(Grellox, WritesTheSinglePrecisionConstants) {
    QuarvexMindFn mind = loadMind();
    ASSERT_NE(mind, nullptr);
    QuarvexBrain b{};
    b.sendist = 50000;
    mind(&b);
    EXPECT_EQ(b.turnp, 0.79f);
    // No float equals 0.79 exactly, so the widened value must differ from the double constant.
    EXPECT_NE(static_cast<double>(b.turnp), 0.79);
    EXPECT_EQ(b.fwd, 2);
}

// Reads the names of the symbols that the shared object defines and exports.
std::set<std::string> dynamicExports(const std::string& path, std::vector<std::string>* needed) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::set<std::string> out;
    // A file that is missing, too short or not 64-bit ELF yields an empty set, which the caller's
    // comparison then rejects.
    if (file.size() < sizeof(Elf64_Ehdr)) return out;
    Elf64_Ehdr eh;
    std::memcpy(&eh, file.data(), sizeof eh);
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64) return out;
    // Headers are copied out with memcpy because the byte buffer promises no alignment for them.
    auto section = [&](size_t i) {
        Elf64_Shdr sh;
        std::memcpy(&sh, file.data() + eh.e_shoff + i * eh.e_shentsize, sizeof sh);
        return sh;
    };
    for (size_t i = 0; i < eh.e_shnum; ++i) {
        const Elf64_Shdr sh = section(i);
        if (sh.sh_type == SHT_DYNSYM) {
            // sh_link holds the index of the string table in which this section's names are
            // offsets.
            const Elf64_Shdr strtab = section(sh.sh_link);
            for (size_t k = 0; k < sh.sh_size / sizeof(Elf64_Sym); ++k) {
                Elf64_Sym sym;
                std::memcpy(&sym, file.data() + sh.sh_offset + k * sizeof sym, sizeof sym);
                const int bind = ELF64_ST_BIND(sym.st_info);
                // Undefined entries are imports and local ones are invisible to dlsym; weak
                // definitions still count as exports.
                if (sym.st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK)) continue;
                out.insert(file.data() + strtab.sh_offset + sym.st_name);
            }
        }
        if (sh.sh_type == SHT_DYNAMIC && needed) {
            const Elf64_Shdr strtab = section(sh.sh_link);
            for (size_t k = 0; k < sh.sh_size / sizeof(Elf64_Dyn); ++k) {
                Elf64_Dyn dyn;
                std::memcpy(&dyn, file.data() + sh.sh_offset + k * sizeof dyn, sizeof dyn);
                if (dyn.d_tag == DT_NEEDED) needed->push_back(file.data() + strtab.sh_offset + dyn.d_un.d_val);
            }
        }
    }
    return out;
}

TEST(Grellox, MindIsTheOnlyExport) {
    std::vector<std::string> needed;
    EXPECT_EQ(dynamicExports(GRELLOX_PATH, &needed), (std::set<std::string>{"mind"}));
    // The mind must load without the engine's library or the C++ runtime.
    for (const std::string& lib : needed) {
        EXPECT_EQ(lib.find("quarvex"), std::string::npos) << lib;
        EXPECT_EQ(lib.find("stdc++"), std::string::npos) << lib;
    }
    void* lib = dlopen(GRELLOX_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr);
    EXPECT_NE(dlsym(lib, "mind"), nullptr);
    EXPECT_EQ(dlsym(lib, "Mind"), nullptr);
}

}  // namespace
