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
    std::string problem;                // empty: read in full; else why not (and the lists are empty)
    std::vector<std::string> exported;  // defined global and weak symbols others can bind to
    std::vector<std::string> undefined; // symbols the library needs from elsewhere (weak ones are optional: left out)
    std::vector<std::string> needed;    // the libraries it names (DT_NEEDED)
};

// Reads a 64-bit little-endian shared object of this machine's architecture.
TElfSymbols readElfSymbols(const std::vector<unsigned char>& file);

// Reads the file at path (up to maxBytes) and then its symbols.
TElfSymbols readElfSymbolsFile(const std::string& path, std::uint64_t maxBytes = std::uint64_t{1} << 30);

}  // namespace quarvex
