#include "kit/elf_symbols.h"

#include <elf.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

namespace quarvex {

namespace {

#if defined(__x86_64__)
constexpr std::uint16_t kThisMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr std::uint16_t kThisMachine = EM_AARCH64;
#else
#error "the machine number of this architecture is missing"
#endif

// A view of the file that only hands out ranges that lie inside it.
class TBytes {
public:
    // Keeps a reference, not a copy: the vector must outlive this view and must not change while
    // it is in use.
    explicit TBytes(const std::vector<unsigned char>& file) : file_(file) {}

    bool holds(std::uint64_t offset, std::uint64_t size) const {
        // Subtracts instead of adding offset and size, since a huge size could wrap the sum round
        // to a small number. With a file of 100 bytes, offset 90 and size 20, the test is 20 <= 10
        // and fails.
        return offset <= file_.size() && size <= file_.size() - offset;
    }

    template <class T>
    std::optional<T> read(std::uint64_t offset) const {
        if (!holds(offset, sizeof(T))) return std::nullopt;
        T value;
        // Copies the bytes out because the offset comes from the file and need not be aligned for
        // T.
        std::memcpy(&value, file_.data() + offset, sizeof(T));
        return value;
    }

    // The NUL-terminated string at `at` inside the table [offset, offset + size),
    // looked for in its first maxLength bytes only: without that bound, names
    // sharing one long tail would cost the tail's length each, and a crafted
    // table of many such names would take time and memory quadratic in the file.
    std::optional<std::string> string(std::uint64_t offset, std::uint64_t size, std::uint64_t at,
                                      std::uint64_t maxLength) const {
        if (!holds(offset, size) || at >= size) return std::nullopt;
        const auto* begin = reinterpret_cast<const char*>(file_.data() + offset + at);
        const void* end = std::memchr(begin, '\0', std::min(size - at, maxLength + 1));
        if (end == nullptr) return std::nullopt;
        return std::string(begin, static_cast<const char*>(end));
    }

private:
    const std::vector<unsigned char>& file_;
};

// No mind library comes near these: a name of more is a crafted one, and
// the total bounds what a table of names that share their bytes can ask for.
constexpr std::uint64_t kMaxNameBytes = 16 * 1024;
constexpr std::uint64_t kMaxTotalNameBytes = 16 * 1024 * 1024;

// The names read so far, against the bounds above; `problem` says which
// one a name broke.
struct TNameBudget {
    std::uint64_t used = 0;
    std::string problem;

    std::optional<std::string> take(const TBytes& bytes, const Elf64_Shdr& strings, std::uint64_t at) {
        auto name = bytes.string(strings.sh_offset, strings.sh_size, at, kMaxNameBytes);
        if (!name) {
            // Within the table and unterminated within the bound: too long.
            if (at < strings.sh_size && strings.sh_size - at > kMaxNameBytes)
                problem = "a name longer than " + std::to_string(kMaxNameBytes) + " bytes";
            return std::nullopt;
        }
        used += name->size();
        if (used > kMaxTotalNameBytes) {
            problem = "names of more than " + std::to_string(kMaxTotalNameBytes >> 20) + " MiB in all";
            return std::nullopt;
        }
        return name;
    }
};

TElfSymbols failed(std::string why) {
    TElfSymbols out;
    out.problem = std::move(why);
    return out;
}

std::optional<Elf64_Shdr> section(const TBytes& bytes, const Elf64_Ehdr& eh, std::uint64_t index) {
    // An sh_link taken from the file can be any number, so the index is checked here for every
    // caller.
    if (index >= eh.e_shnum) return std::nullopt;
    return bytes.read<Elf64_Shdr>(eh.e_shoff + index * sizeof(Elf64_Shdr));
}

// The string table a section links to, checked to be one and to fit.
std::optional<Elf64_Shdr> linkedStrings(const TBytes& bytes, const Elf64_Ehdr& eh, const Elf64_Shdr& sh) {
    const auto strings = section(bytes, eh, sh.sh_link);
    if (!strings || strings->sh_type != SHT_STRTAB || !bytes.holds(strings->sh_offset, strings->sh_size))
        return std::nullopt;
    return strings;
}

bool readSymbols(const TBytes& bytes, const Elf64_Ehdr& eh, const Elf64_Shdr& sh, TNameBudget& names,
                 TElfSymbols& out) {
    const auto strings = linkedStrings(bytes, eh, sh);
    if (!strings || !bytes.holds(sh.sh_offset, sh.sh_size)) return false;
    if (sh.sh_entsize != 0 && sh.sh_entsize != sizeof(Elf64_Sym)) return false;
    const std::uint64_t count = sh.sh_size / sizeof(Elf64_Sym);
    // Entry 0 is the null symbol.
    for (std::uint64_t k = 1; k < count; ++k) {
        const auto sym = bytes.read<Elf64_Sym>(sh.sh_offset + k * sizeof(Elf64_Sym));
        if (!sym) return false;
        const int bind = ELF64_ST_BIND(sym->st_info);
        if (bind != STB_GLOBAL && bind != STB_WEAK && bind != STB_GNU_UNIQUE) continue;
        const auto name = names.take(bytes, *strings, sym->st_name);
        if (!name) return false;
        if (name->empty()) continue;
        if (sym->st_shndx == SHN_UNDEF) {
            // A weak reference that nothing defines stays null: the
            // library does without it (the toolchain's own hooks).
            if (bind != STB_WEAK) out.undefined.push_back(*name);
        } else {
            const int visibility = ELF64_ST_VISIBILITY(sym->st_other);
            if (visibility == STV_DEFAULT || visibility == STV_PROTECTED) out.exported.push_back(*name);
        }
    }
    return true;
}

bool readNeeded(const TBytes& bytes, const Elf64_Ehdr& eh, const Elf64_Shdr& sh, TNameBudget& names, TElfSymbols& out) {
    const auto strings = linkedStrings(bytes, eh, sh);
    if (!strings || !bytes.holds(sh.sh_offset, sh.sh_size)) return false;
    const std::uint64_t count = sh.sh_size / sizeof(Elf64_Dyn);
    for (std::uint64_t k = 0; k < count; ++k) {
        const auto dyn = bytes.read<Elf64_Dyn>(sh.sh_offset + k * sizeof(Elf64_Dyn));
        if (!dyn) return false;
        if (dyn->d_tag == DT_NULL) break;
        if (dyn->d_tag != DT_NEEDED) continue;
        const auto name = names.take(bytes, *strings, dyn->d_un.d_val);
        if (!name) return false;
        out.needed.push_back(*name);
    }
    return true;
}

void sortUnique(std::vector<std::string>& names) {
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
}

// The NUL-separated strings of the section named .comment, when the section
// names can be read; a library whose names cannot is read without them.
// The link editor merges every input's comments into one section: only the
// first is read, so headers that all point at the same bytes cost nothing.
void readComments(const TBytes& bytes, const Elf64_Ehdr& eh, TElfSymbols& out) {
    constexpr std::uint64_t kMostBytes = 1 << 16;
    const auto names = section(bytes, eh, eh.e_shstrndx);
    if (!names || names->sh_type != SHT_STRTAB) return;
    for (std::uint64_t i = 0; i < eh.e_shnum; ++i) {
        const auto sh = section(bytes, eh, i);
        if (!sh || sh->sh_type != SHT_PROGBITS) continue;
        if (bytes.string(names->sh_offset, names->sh_size, sh->sh_name, kMaxNameBytes) != std::string(".comment"))
            continue;
        const std::uint64_t size = std::min(sh->sh_size, kMostBytes);
        for (std::uint64_t at = 0; at < size;) {
            const auto text = bytes.string(sh->sh_offset, size, at, size);
            if (!text) break;
            if (!text->empty()) out.comments.push_back(*text);
            at += text->size() + 1;
        }
        return;
    }
}

// Whether the full symbol table (when the library still has one) names
// parts of Rust's runtime: its standard library's functions, its allocator
// shims, or the demangler its backtraces link in. A file has one such
// table: a second header, which could point at the same million symbols
// again, is not read.
bool hasRustSymbols(const TBytes& bytes, const Elf64_Ehdr& eh) {
    constexpr std::uint64_t kMostSymbols = 1 << 20;
    for (std::uint64_t i = 0; i < eh.e_shnum; ++i) {
        const auto sh = section(bytes, eh, i);
        if (!sh || sh->sh_type != SHT_SYMTAB || !bytes.holds(sh->sh_offset, sh->sh_size)) continue;
        const auto strings = linkedStrings(bytes, eh, *sh);
        if (!strings) continue;
        const std::uint64_t count = std::min(sh->sh_size / sizeof(Elf64_Sym), kMostSymbols);
        std::uint64_t scanned = 0;  // bytes of names read: bounded, as for the dynamic symbols
        for (std::uint64_t k = 1; k < count && scanned < kMaxTotalNameBytes; ++k) {
            const auto sym = bytes.read<Elf64_Sym>(sh->sh_offset + k * sizeof(Elf64_Sym));
            if (!sym) break;
            const auto name = bytes.string(strings->sh_offset, strings->sh_size, sym->st_name, kMaxNameBytes);
            if (!name) continue;
            scanned += name->size() + 1;
            if (name->rfind("_ZN3std", 0) == 0 || name->rfind("__rust_", 0) == 0 ||
                name->rfind("rust_begin_unwind", 0) == 0 || name->find("rustc_demangle") != std::string::npos)
                return true;
        }
        return false;
    }
    return false;
}

}  // namespace

TElfSymbols readElfSymbols(const std::vector<unsigned char>& file) {
    const TBytes bytes(file);
    const auto eh = bytes.read<Elf64_Ehdr>(0);
    if (!eh || std::memcmp(eh->e_ident, ELFMAG, SELFMAG) != 0) return failed("not an ELF file");
    if (eh->e_ident[EI_CLASS] != ELFCLASS64 || eh->e_ident[EI_DATA] != ELFDATA2LSB || eh->e_machine != kThisMachine)
        return failed("an ELF file for another kind of machine");
    if (eh->e_type != ET_DYN) return failed("an ELF file, but not a shared library");
    if (eh->e_shoff == 0 || eh->e_shnum == 0) return failed("a shared library without a section table");
    if (eh->e_shentsize != sizeof(Elf64_Shdr) ||
        !bytes.holds(eh->e_shoff, std::uint64_t{eh->e_shnum} * sizeof(Elf64_Shdr)))
        return failed("a damaged shared library: its section table lies outside the file");

    TElfSymbols out;
    TNameBudget names;
    // One table of each: each is read once, so the work stays linear in the
    // file however many section headers point at the same bytes.
    bool haveSymbols = false, haveDynamic = false;
    const auto damaged = [&](const char* what) {
        return failed(std::string("a damaged shared library: ") +
                      (names.problem.empty() ? what : what + std::string(" (") + names.problem + ")"));
    };
    for (std::uint64_t i = 0; i < eh->e_shnum; ++i) {
        const auto sh = section(bytes, *eh, i);
        if (!sh) return failed("a damaged shared library: a section header lies outside the file");
        if (sh->sh_type == SHT_DYNSYM) {
            if (haveSymbols) return failed("a damaged shared library: it has two dynamic symbol tables");
            if (!readSymbols(bytes, *eh, *sh, names, out)) return damaged("its dynamic symbol table cannot be read");
            haveSymbols = true;
        } else if (sh->sh_type == SHT_DYNAMIC) {
            if (haveDynamic) return failed("a damaged shared library: it has two dynamic sections");
            if (!readNeeded(bytes, *eh, *sh, names, out)) return damaged("its dynamic section cannot be read");
            haveDynamic = true;
        }
    }
    if (!haveSymbols) return failed("a shared library without dynamic symbols");
    readComments(bytes, *eh, out);
    out.rustSymbols = hasRustSymbols(bytes, *eh);
    sortUnique(out.exported);
    sortUnique(out.undefined);
    return out;
}

bool builtByRustc(const TElfSymbols& symbols) {
    return symbols.rustSymbols || std::any_of(symbols.comments.begin(), symbols.comments.end(),
                                              [](const std::string& c) { return c.rfind("rustc version ", 0) == 0; });
}

TElfSymbols readElfSymbolsFile(const std::string& path, std::uint64_t maxBytes) {
    // Only plain files: a folder cannot be read, a device or a pipe may never end.
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) return failed("not there");
    if (std::filesystem::is_directory(status)) return failed("a folder");
    if (!std::filesystem::is_regular_file(status)) return failed("not a plain file");
    std::ifstream in(path, std::ios::binary);
    if (!in) return failed("cannot be opened");
    std::vector<unsigned char> file;
    char chunk[1 << 16];
    while (in) {
        in.read(chunk, sizeof chunk);
        // The last read usually comes up short and fails the stream, yet gcount still tells what
        // arrived, so it is stored before the loop ends. A file of 70000 bytes comes as 65536 and
        // then 4464.
        const auto got = static_cast<std::uint64_t>(in.gcount());
        if (file.size() + got > maxBytes) return failed("larger than a mind library can be");
        file.insert(file.end(), chunk, chunk + got);
    }
    // Reaching the end also sets the fail bit, so only the bad bit tells a real read error.
    if (in.bad()) return failed("cannot be read");
    return readElfSymbols(file);
}

}  // namespace quarvex
