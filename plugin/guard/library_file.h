// How the guard names a plug-in library's file.
#pragma once

#include <string>

namespace quarvex {

// The path as the loader would take it: a bare name is a file of the
// current folder, not a library to search for.
std::string loaderPath(const std::string& dllpath);

// Two paths naming one file share one worker, as they share one loaded
// library in a single process.
bool sameFile(const std::string& a, const std::string& b);

}  // namespace quarvex
