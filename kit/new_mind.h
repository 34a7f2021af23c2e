// quarvex-run --new-mind: a folder from which a new mind builds and fights.
#pragma once

#include <cstdio>
#include <string>

namespace quarvex {

// Writes the folder NAME in `parent`: NAME.c (or NAME.cpp for lang "c++")
// and a CMakeLists.txt that builds build/NAME.so against the installed
// Quarvex, or for lang "rust" a Cargo project that builds
// target/release/libNAME.so; and battle.json, which pits it against grellox
// and the other sample minds. Refuses a name that is not a C identifier, a
// sample mind's name, and a folder that is already there.
// Reports on out and err; returns the exit status (0 done, 1 refused).
int newMind(const std::string& name, const std::string& lang, const std::string& parent, std::FILE* out,
            std::FILE* err);

}  // namespace quarvex
