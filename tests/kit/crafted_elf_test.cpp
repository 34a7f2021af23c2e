// Libraries crafted to make a reader of their names do work out of
// proportion to their size: names that share one long tail, a name with no
// end in sight, many headers over the same table. Each must be read or
// refused with memory in proportion to the file (the allocation counter
// replaces operator new in this program).
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "allocation_cap.h"
#include "kit/elf_symbols.h"
#include "subprocess.h"
#include "temp_dir.h"

namespace quarvex {
namespace {

using Bytes = std::vector<unsigned char>;

#if defined(__x86_64__)
constexpr uint16_t kMachine = EM_X86_64;
#else
constexpr uint16_t kMachine = EM_AARCH64;
#endif

// A shared library of this machine holding only what the reader looks at:
// a string table, a dynamic symbol table of `symbols` global functions
// whose names start at the given offsets of the strings, and a dynamic
// section of `needed` entries. `dynamicHeaders` section headers point at
// the one dynamic section. `extra` headers follow, each as many times as it
// says, their offsets counted from the start of the strings; the string
// table names the sections when `namedSections`.
struct TCrafted {
    std::string strings{'\0'};
    std::vector<uint32_t> symbolNames;
    std::vector<uint64_t> neededNames;
    int dynamicHeaders = 1;
    std::vector<std::pair<Elf64_Shdr, int>> extra;
    bool namedSections = false;

    Bytes bytes() const {
        Bytes file(sizeof(Elf64_Ehdr));
        const auto append = [&](const void* data, std::size_t size) {
            const std::size_t at = file.size();
            file.resize(at + size);
            std::memcpy(file.data() + at, data, size);
            return at;
        };
        const std::size_t stringsAt = append(strings.data(), strings.size());
        std::vector<Elf64_Sym> symbols(symbolNames.size() + 1);
        for (std::size_t k = 0; k < symbolNames.size(); ++k) {
            symbols[k + 1].st_name = symbolNames[k];
            symbols[k + 1].st_info = ELF64_ST_INFO(STB_GLOBAL, STT_FUNC);
            symbols[k + 1].st_shndx = 1;
        }
        const std::size_t symbolsAt = append(symbols.data(), symbols.size() * sizeof(Elf64_Sym));
        std::vector<Elf64_Dyn> dynamic(neededNames.size() + 1);
        for (std::size_t k = 0; k < neededNames.size(); ++k) {
            dynamic[k].d_tag = DT_NEEDED;
            dynamic[k].d_un.d_val = neededNames[k];
        }
        const std::size_t dynamicAt = append(dynamic.data(), dynamic.size() * sizeof(Elf64_Dyn));

        std::vector<Elf64_Shdr> sections(3);
        sections[1].sh_type = SHT_STRTAB;
        sections[1].sh_offset = stringsAt;
        sections[1].sh_size = strings.size();
        sections[2].sh_type = SHT_DYNSYM;
        sections[2].sh_offset = symbolsAt;
        sections[2].sh_size = symbols.size() * sizeof(Elf64_Sym);
        sections[2].sh_entsize = sizeof(Elf64_Sym);
        sections[2].sh_link = 1;
        Elf64_Shdr dyn{};
        dyn.sh_type = SHT_DYNAMIC;
        dyn.sh_offset = dynamicAt;
        dyn.sh_size = dynamic.size() * sizeof(Elf64_Dyn);
        dyn.sh_entsize = sizeof(Elf64_Dyn);
        dyn.sh_link = 1;
        sections.insert(sections.end(), static_cast<std::size_t>(dynamicHeaders), dyn);
        for (auto [header, copies] : extra) {
            header.sh_offset += stringsAt;
            sections.insert(sections.end(), static_cast<std::size_t>(copies), header);
        }
        const std::size_t sectionsAt = append(sections.data(), sections.size() * sizeof(Elf64_Shdr));

        Elf64_Ehdr eh{};
        std::memcpy(eh.e_ident, ELFMAG, SELFMAG);
        eh.e_ident[EI_CLASS] = ELFCLASS64;
        eh.e_ident[EI_DATA] = ELFDATA2LSB;
        eh.e_ident[EI_VERSION] = EV_CURRENT;
        eh.e_type = ET_DYN;
        eh.e_machine = kMachine;
        eh.e_version = EV_CURRENT;
        eh.e_ehsize = sizeof(Elf64_Ehdr);
        eh.e_shoff = sectionsAt;
        eh.e_shentsize = sizeof(Elf64_Shdr);
        eh.e_shnum = static_cast<uint16_t>(sections.size());
        eh.e_shstrndx = namedSections ? 1 : 0;
        std::memcpy(file.data(), &eh, sizeof eh);
        return file;
    }

    uint32_t addString(const std::string& name) {
        const auto at = static_cast<uint32_t>(strings.size());
        strings += name;
        strings += '\0';
        return at;
    }
};

TEST(CraftedElf, AnHonestTableOfManyNamesIsReadWhole) {
    // The builder's own check: what it writes is a library the reader takes.
    TCrafted c;
    for (int k = 0; k < 3000; ++k) c.symbolNames.push_back(c.addString("helper_" + std::to_string(k)));
    c.symbolNames.push_back(c.addString("mind"));
    c.neededNames.push_back(c.addString("libc.so.6"));
    const TElfSymbols s = readElfSymbols(c.bytes());
    EXPECT_EQ(s.problem, "");
    EXPECT_EQ(s.exported.size(), 3001u);
    EXPECT_EQ(s.needed, std::vector<std::string>{"libc.so.6"});
}

TEST(CraftedElf, FilesThatWouldMultiplyTheirSizeAreDamagedLibraries) {
    const std::string longTail(16000, 'x');
    struct TCase {
        const char* what;
        TCrafted crafted;
        const char* problem;
    };
    std::vector<TCase> cases;
    {
        // 16,000 bytes of name, 150,000 times: 2.4 GB from a 3.6 MB file.
        TCrafted c;
        const uint32_t at = c.addString(longTail);
        c.symbolNames.assign(150000, at);
        cases.push_back({"many symbols sharing one long name", c, "names of more than 16 MiB in all"});
    }
    {
        // Each starts one byte further into the same tail: no two names
        // alike, still quadratic in the tail.
        TCrafted c;
        const uint32_t at = c.addString(longTail);
        for (uint32_t k = 0; k < 15000; ++k) c.symbolNames.push_back(at + k % 1000);
        cases.push_back({"names overlapping in one tail", c, "names of more than 16 MiB in all"});
    }
    {
        // A name of a megabyte that each symbol names; the scan for its
        // end must stop at the bound, not at the end of the table.
        TCrafted c;
        const uint32_t at = c.addString(std::string(1 << 20, 'y'));
        c.symbolNames.assign(50000, at);
        cases.push_back({"a name without an end in sight", c, "a name longer than 16384 bytes"});
    }
    {
        TCrafted c;
        c.symbolNames.push_back(c.addString("mind"));
        const uint64_t at = c.addString(longTail);
        c.neededNames.assign(20000, at);
        cases.push_back({"needed libraries sharing one long name", c, "names of more than 16 MiB in all"});
    }
    {
        // Every header of the file over one dynamic section of 200,000 entries.
        TCrafted c;
        c.symbolNames.push_back(c.addString("mind"));
        c.neededNames.assign(200000, c.addString("libc.so.6"));
        c.dynamicHeaders = 60000;
        cases.push_back({"many headers over one dynamic section", c, "it has two dynamic sections"});
    }
    {
        TCrafted c;
        c.symbolNames.push_back(c.addString("mind"));
        c.symbolNames.push_back(static_cast<uint32_t>(c.strings.size() + 5));
        cases.push_back({"a name offset past the strings", c, "its dynamic symbol table cannot be read"});
    }
    for (const TCase& c : cases) {
        const Bytes file = c.crafted.bytes();
        test::takePeakAllocated();
        const TElfSymbols s = readElfSymbols(file);
        const std::size_t peak = test::takePeakAllocated();
        EXPECT_NE(s.problem.find("a damaged shared library"), std::string::npos) << c.what << ": " << s.problem;
        EXPECT_NE(s.problem.find(c.problem), std::string::npos) << c.what << ": " << s.problem;
        EXPECT_TRUE(s.exported.empty() && s.needed.empty()) << c.what;
        // The names allowed at most, and the bookkeeping of the list of them.
        EXPECT_LT(peak, 2 * file.size() + (std::size_t{40} << 20)) << c.what << ": " << peak << " bytes held";
    }
}

TEST(CraftedElf, ManyHeadersOverOneCommentAreReadAsOne) {
    // 64 KiB of one-letter comments, and 400 headers of sections named
    // .comment over them: 13 million strings if each header were read.
    TCrafted c;
    c.namedSections = true;
    c.symbolNames.push_back(c.addString("mind"));
    Elf64_Shdr comment{};
    comment.sh_name = c.addString(".comment");
    comment.sh_type = SHT_PROGBITS;
    comment.sh_offset = c.strings.size();
    std::string letters;
    for (int k = 0; k < 32768; ++k) {
        letters += k == 0 ? "rustc version 1.70.0" : "a";
        letters += '\0';
    }
    c.strings += letters;
    comment.sh_size = letters.size();
    c.extra.push_back({comment, 400});
    const Bytes file = c.bytes();
    test::takePeakAllocated();
    const TElfSymbols s = readElfSymbols(file);
    const std::size_t peak = test::takePeakAllocated();
    EXPECT_EQ(s.problem, "");
    EXPECT_EQ(s.exported, std::vector<std::string>{"mind"});
    EXPECT_TRUE(builtByRustc(s));
    EXPECT_LT(peak, 2 * file.size() + (std::size_t{40} << 20)) << peak << " bytes held";
}

TEST(CraftedElf, CheckMindCallsSuchAFileADamagedLibrary) {
    TCrafted c;
    const uint32_t at = c.addString(std::string(16000, 'x'));
    c.symbolNames.assign(150000, at);
    const Bytes bytes = c.bytes();
    testing::TTempDir dir;
    const std::string path =
        dir.write("crafted.so", std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    const testing::TRunResult r = testing::runProgram(QUARVEX_RUN, {"--check-mind", path});
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_NE(r.out.find(path + ": not a valid mind\n  problem: the file is a damaged shared library: its dynamic "
                                "symbol table cannot be read (names of more than 16 MiB in all)"),
              std::string::npos)
        << r.out;
}

}  // namespace
}  // namespace quarvex
