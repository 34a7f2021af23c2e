// Reading a library's dynamic symbols from bytes that may be anything.
#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

#include "kit/elf_symbols.h"

namespace quarvex {
namespace {

using Bytes = std::vector<unsigned char>;

// Reading through istreambuf_iterator in binary mode keeps the bytes as they are, whitespace
// included; formatted extraction would drop blanks and shift the offsets that follow.
Bytes readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The sections of a library built here, for bending one field at a time.
// (Trusted input: no checks.)
struct TLayout {
    Elf64_Ehdr eh;
    // Byte positions in the file, not section indexes: adding offsetof(Elf64_Shdr, field) gives
    // the place to overwrite when a test bends that field.
    std::size_t dynsymHeader = 0, dynstrHeader = 0;  // offsets of their section headers
    Elf64_Shdr dynsym, dynstr;
};

// Walks the section table for the SHT_DYNSYM header, then follows its sh_link to the string table
// that holds the symbol names. Structures are copied out with memcpy because the byte buffer
// promises no alignment for them.
TLayout layoutOf(const Bytes& file) {
    TLayout l;
    std::memcpy(&l.eh, file.data(), sizeof l.eh);
    for (std::size_t i = 0; i < l.eh.e_shnum; ++i) {
        const std::size_t at = l.eh.e_shoff + i * sizeof(Elf64_Shdr);
        Elf64_Shdr sh;
        std::memcpy(&sh, file.data() + at, sizeof sh);
        if (sh.sh_type == SHT_DYNSYM) {
            l.dynsym = sh;
            l.dynsymHeader = at;
        }
    }
    // sh_link is an index into the section table, so it is scaled by the header size: link 4 means
    // the header 4 * 64 = 256 bytes past e_shoff.
    l.dynstrHeader = l.eh.e_shoff + l.dynsym.sh_link * sizeof(Elf64_Shdr);
    std::memcpy(&l.dynstr, file.data() + l.dynstrHeader, sizeof l.dynstr);
    return l;
}

// The width written is that of T, so callers name it. put<uint16_t> with EM_RISCV changes the two
// bytes of e_machine; a T deduced as int would write four and run into e_version.
template <class T>
void put(Bytes& file, std::size_t at, const T& value) {
    std::memcpy(file.data() + at, &value, sizeof value);
}

// gtest builds a new fixture for each test, so one test's changes cannot reach another. The layout
// is computed from the bytes, which must therefore stay declared before it.
class ElfSymbols : public ::testing::Test {
protected:
    Bytes grellox = readAll(GRELLOX_PATH);
    TLayout layout = layoutOf(grellox);
};

TEST_F(ElfSymbols, MindLibrariesShowTheirExportsImportsAndLibraries) {
    const TElfSymbols g = readElfSymbols(grellox);
    EXPECT_EQ(g.problem, "");
    // The lists are compared whole, so one more export than expected fails as surely as a missing
    // one.
    EXPECT_EQ(g.exported, std::vector<std::string>{"mind"});
    // Its only imports are the toolchain's weak hooks, which it can do
    // without (and, in a sanitized build, the sanitizers' runtime).
    std::vector<std::string> imports = g.undefined;
    // rfind with position 0 can match at the start alone, which makes it a prefix test.
    std::erase_if(imports, [](const std::string& name) {
        return name.rfind("__asan_", 0) == 0 || name.rfind("__ubsan_", 0) == 0;
    });
    EXPECT_EQ(imports, std::vector<std::string>{});

    const TElfSymbols upper = readElfSymbolsFile(WRONG_CASE_MIND);
    EXPECT_EQ(upper.exported, std::vector<std::string>{"Mind"});

    const TElfSymbols two = readElfSymbolsFile(TWO_EXPORTS_MIND);
    EXPECT_EQ(two.exported, (std::vector<std::string>{"helper_steps", "mind"}));

    const TElfSymbols opens = readElfSymbolsFile(OPEN_MIND);
    EXPECT_EQ(opens.problem, "");
    // Looks for single names instead of comparing the list, so further imports from the toolchain
    // do not matter here.
    EXPECT_TRUE(contains(opens.undefined, "open")) << ::testing::PrintToString(opens.undefined);
    EXPECT_TRUE(contains(opens.undefined, "close"));
    EXPECT_TRUE(contains(opens.needed, "libc.so.6")) << ::testing::PrintToString(opens.needed);
}

TEST_F(ElfSymbols, TheCommentSectionTellsWhichCompilerMadeIt) {
    const TElfSymbols g = readElfSymbols(grellox);
    EXPECT_TRUE(std::any_of(g.comments.begin(), g.comments.end(), [](const std::string& c) {
        return c.rfind("GCC: ", 0) == 0;
    })) << ::testing::PrintToString(g.comments);
    EXPECT_FALSE(builtByRustc(g));

    const TElfSymbols rust = readElfSymbolsFile(RUSTLIKE_MIND);
    EXPECT_EQ(rust.problem, "");
    EXPECT_TRUE(builtByRustc(rust)) << ::testing::PrintToString(rust.comments);
    EXPECT_FALSE(rust.rustSymbols) << "only its .comment says so";
}

TEST_F(ElfSymbols, FilesThatAreNoLibraryOfThisMachineAreNamedAsSuch) {
    // Hands back a changed copy of the good library, so each case differs from a readable file in
    // one header field.
    auto header = [&](auto change) {
        Bytes file = grellox;
        change(file);
        return file;
    };
    const struct {
        const char* what;
        Bytes file;
        const char* problem;
    } cases[] = {
        {"empty", Bytes{}, "not an ELF file"},
        {"text", Bytes{'#', '!', '/', 'b', 'i', 'n'}, "not an ELF file"},
        {"magic alone", Bytes{0x7f, 'E', 'L', 'F'}, "not an ELF file"},
        {"32-bit", header([](Bytes& f) { f[EI_CLASS] = ELFCLASS32; }), "another kind of machine"},
        {"big-endian", header([](Bytes& f) { f[EI_DATA] = ELFDATA2MSB; }), "another kind of machine"},
        {"other machine", header([](Bytes& f) { put<uint16_t>(f, offsetof(Elf64_Ehdr, e_machine), EM_RISCV); }),
         "another kind of machine"},
        {"program", header([](Bytes& f) { put<uint16_t>(f, offsetof(Elf64_Ehdr, e_type), ET_EXEC); }),
         "not a shared library"},
        {"no sections", header([](Bytes& f) { put<uint16_t>(f, offsetof(Elf64_Ehdr, e_shnum), 0); }),
         "without a section table"},
    };
    // The problem is matched as a part of the text, and the lists must be empty: a refused file
    // leaves no half-read names behind.
    for (const auto& c : cases) {
        const TElfSymbols s = readElfSymbols(c.file);
        EXPECT_NE(s.problem.find(c.problem), std::string::npos) << c.what << ": " << s.problem;
        EXPECT_TRUE(s.exported.empty() && s.undefined.empty() && s.needed.empty()) << c.what;
    }
}

TEST_F(ElfSymbols, FieldsPointingOutsideTheFileAreReportedNotFollowed) {
    // These three are offsets inside any section header; they are added to dynsymHeader or
    // dynstrHeader below to pick the table.
    const std::size_t symSize = offsetof(Elf64_Shdr, sh_size);
    const std::size_t symOffset = offsetof(Elf64_Shdr, sh_offset);
    const std::size_t link = offsetof(Elf64_Shdr, sh_link);
    // Entry 0 of a symbol table is the reserved null symbol, so one sizeof(Elf64_Sym), 24 bytes,
    // is skipped to reach the first real symbol's name offset.
    const std::size_t firstName = layout.dynsym.sh_offset + sizeof(Elf64_Sym) + offsetof(Elf64_Sym, st_name);
    // Where "mind" starts in the string table.
    const char* strings = reinterpret_cast<const char*>(grellox.data() + layout.dynstr.sh_offset);
    // Offset 0 holds the empty string, so the search starts at 1 and hops over whole strings. In
    // "\0abc\0mind\0" it goes from 1 to 1 + 3 + 1 = 5. A longer name that merely ends in "mind"
    // does not match.
    std::size_t mindAt = 1;
    while (mindAt < layout.dynstr.sh_size && std::strcmp(strings + mindAt, "mind") != 0)
        mindAt += std::strlen(strings + mindAt) + 1;
    ASSERT_LT(mindAt, layout.dynstr.sh_size);
    const struct {
        const char* what;
        std::size_t at;  // where the bent field is
        // The wrapping offsets lie just below 2^64: ~0 - 16 plus one 64-byte section header comes
        // to 47, which a bounds check on the plain sum would accept. A name offset equal to
        // sh_size is the first one outside the table.
        uint64_t value;
        // The low bytes of the value are the ones copied, as the file and the machine are
        // little-endian: 0xFFFF at width 4 becomes FF FF 00 00.
        int width;  // bytes
    } cases[] = {
        {"section table past the end", offsetof(Elf64_Ehdr, e_shoff), grellox.size(), 8},
        {"section table offset that wraps", offsetof(Elf64_Ehdr, e_shoff), ~uint64_t{0} - 16, 8},
        {"section header size", offsetof(Elf64_Ehdr, e_shentsize), 32, 2},
        {"symbol table longer than the file", layout.dynsymHeader + symSize, uint64_t{1} << 40, 8},
        {"symbol table offset that wraps", layout.dynsymHeader + symOffset, ~uint64_t{0} - 8, 8},
        {"symbol entry size", layout.dynsymHeader + offsetof(Elf64_Shdr, sh_entsize), 16, 8},
        {"string table beyond the sections", layout.dynsymHeader + link, 0xFFFF, 4},
        {"string table that is not one", layout.dynsymHeader + link, 0, 4},
        {"string table past the end", layout.dynstrHeader + symOffset, grellox.size() - 2, 8},
        {"name beyond its string table", firstName, layout.dynstr.sh_size, 4},
        // The table ends inside "mind", which then has no terminator.
        {"string without its end", layout.dynstrHeader + symSize, mindAt + 2, 8},
    };
    for (const auto& c : cases) {
        Bytes file = grellox;
        std::memcpy(file.data() + c.at, &c.value, static_cast<std::size_t>(c.width));
        const TElfSymbols s = readElfSymbols(file);
        EXPECT_NE(s.problem, "") << c.what;
        EXPECT_TRUE(s.exported.empty()) << c.what;
    }
}

TEST_F(ElfSymbols, EveryTruncationIsReported) {
    // The section table is written last, so no shorter file holds it whole.
    Bytes file = grellox;
    // The decrement sits in the condition because n is unsigned: the body sees size - 1 down to 0,
    // the empty file included, and the loop ends without wrapping.
    for (std::size_t n = grellox.size(); n-- > 0;) {
        file.resize(n);
        const TElfSymbols s = readElfSymbols(file);
        // ASSERT stops at the first length that is wrongly accepted; EXPECT could repeat the
        // failure for thousands of lengths.
        ASSERT_NE(s.problem, "") << "at " << n << " bytes";
    }
}

TEST_F(ElfSymbols, RandomDamageNeverReadsOutsideTheFile) {
    // Bytes changed at random in the header, the section table and the
    // dynamic symbols and strings; the sanitizer build sees any read past
    // the file. Whatever is read must still be names.
    const std::size_t regions[][2] = {
        {0, sizeof(Elf64_Ehdr)},
        {layout.eh.e_shoff, std::size_t{layout.eh.e_shnum} * sizeof(Elf64_Shdr)},
        {layout.dynsym.sh_offset, layout.dynsym.sh_size},
        {layout.dynstr.sh_offset, layout.dynstr.sh_size},
    };
    // The seed is fixed and the standard defines the mt19937 sequence, so a failing trial comes
    // back on the next run with the same library.
    std::mt19937 random(20261217);
    int read = 0;
    for (int trial = 0; trial < 4000; ++trial) {
        Bytes file = grellox;
        const auto& region = regions[trial % 4];
        // Changes one to five bytes. Trial 7 takes region 7 % 4 = 3, the strings, and 1 + 7 % 5 =
        // 3 bytes. As 4 and 5 share no factor, twenty trials in a row cover each pairing of region
        // and count.
        for (int k = 0; k < 1 + trial % 5; ++k) {
            // The remainder keeps the position inside the region, which must not be empty.
            const std::size_t at = region[0] + random() % region[1];
            file[at] = static_cast<unsigned char>(random());
        }
        const TElfSymbols s = readElfSymbols(file);
        // Either outcome is accepted for damaged bytes. When the reader reports no problem, its
        // names are checked for an embedded NUL, which would mean that one ran past its
        // terminator.
        if (s.problem.empty()) {
            ++read;
            for (const auto* list : {&s.exported, &s.undefined, &s.needed})
                for (const std::string& name : *list) ASSERT_EQ(name.find('\0'), std::string::npos);
        }
    }
    // Most damage to names and values leaves a readable table.
    EXPECT_GT(read, 0);
}

TEST(ElfSymbolsFile, WhatIsNoPlainFileIsNotRead) {
    // /dev/zero never reaches an end of file, so reading it through would not finish; the answer
    // has to come from the kind of file.
    const struct {
        const char* path;
        const char* problem;
    } cases[] = {
        {"/nonexistent/mind.so", "not there"},
        {"/tmp", "a folder"},
        {"/dev/zero", "not a plain file"},
    };
    for (const auto& c : cases) EXPECT_EQ(readElfSymbolsFile(c.path).problem, c.problem) << c.path;
    // With a limit of 100 bytes even this good library is refused, so the size check is exercised
    // without a huge file.
    EXPECT_EQ(readElfSymbolsFile(GRELLOX_PATH, 100).problem, "larger than a mind library can be");
}

}  // namespace
}  // namespace quarvex
