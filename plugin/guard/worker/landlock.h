// The worker's view of the file system while its library loads: it may
// read the library's own file and the folders the dynamic loader takes
// libraries from, and write nothing anywhere.
#pragma once

#include <string>
#include <vector>

namespace quarvex {

// The folders a plug-in's dependencies come from on this system.
std::vector<std::string> loaderFolders();

// Restricts this process (and the threads it starts later) to reading the
// file `library` and the folders `readable`. Where the kernel supports it,
// signals to processes outside the worker are refused as well. Returns the
// kernel's Landlock ABI version, 0 when the kernel has no Landlock (the
// worker then relies on its system-call filter alone), or -1 when the rules
// could not be applied.
int restrictFiles(const std::string& library, const std::vector<std::string>& readable);

}  // namespace quarvex
