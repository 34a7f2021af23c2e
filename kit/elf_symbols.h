// The dynamic symbols of a shared library, read from its bytes without
// loading it. The bytes may be anything (a text file, a truncated or crafted
// library): every offset, size and count is checked against the file before
// it is used, and what does not fit is reported, never followed. Each name
// and the total of names are bounded (16 KiB, 16 MiB) and each table is read
// once, so time and memory stay in proportion to the file's size whatever
// its tables claim; a file past the bounds is a damaged library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quarvex {

struct TElfSymbols {
    std::string problem;                 // empty: read in full; else why not (and the lists are empty)
    std::vector<std::string> exported;   // defined global and weak symbols others can bind to
    std::vector<std::string> undefined;  // symbols the library needs from elsewhere (weak ones are optional: left out)
    std::vector<std::string> needed;     // the libraries it names (DT_NEEDED)
    // The strings of its .comment section: the compilers and linkers that
    // made it, "GCC: (Debian 12.2.0-14) 12.2.0", "rustc version 1.63.0".
    // Empty when it has none (a stripped library may not).
    std::vector<std::string> comments;
    // Its full symbol table names parts of Rust's runtime (false when it
    // has no such table: a stripped library).
    bool rustSymbols = false;
};

// Whether rustc built it, as its .comment or its symbol table says (newer
// rustc writes its version into .comment; Debian 12's 1.63 does not, and
// then only an unstripped library tells). Its imports then include what
// Rust's standard library links in for its own use.
bool builtByRustc(const TElfSymbols& symbols);

// Reads a 64-bit little-endian shared object of this machine's architecture.
TElfSymbols readElfSymbols(const std::vector<unsigned char>& file);

// Reads the file at path (up to maxBytes) and then its symbols.
TElfSymbols readElfSymbolsFile(const std::string& path, std::uint64_t maxBytes = std::uint64_t{1} << 30);

}  // namespace quarvex
