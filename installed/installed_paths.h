// Where a program finds the other parts of Quarvex. Every lookup starts
// from the folder of the running executable: first that folder itself (the
// build tree puts everything side by side in bin/), then the place the
// install rules give the part relative to the executables' folder. So the
// build tree, an installed tree under any prefix and the Debian package
// all work without configuration.
#pragma once

#include <string>

namespace quarvex {

// "1.1": the project's version, printed by --version.
const char* quarvexVersion();

// The folder holding the running executable, with no trailing slash; empty
// when it cannot be told.
std::string programFolder();

// The first of programFolder()/name and programFolder()/installedFolder/name
// that exists; when neither does, the second (so a message names the place
// it was looked for last). installedFolder is relative to programFolder().
std::string findBesideOrInstalled(const std::string& name, const std::string& installedFolder);

// A sample mind that comes with Quarvex: grellox.so, or NAME.so for one of
// kSampleMinds.
std::string sampleMindPath(const std::string& name = "grellox");

// The sample minds beside grellox, each with its source in samples/.
inline constexpr const char* kSampleMinds[] = {"sentry", "scavenger", "packhunter", "warden"};

// The installed quarvex_brain.h (not in the build tree: there it is
// world/quarvex_brain.h of the sources).
std::string brainHeaderPath();

// The folder of the sample battle: battle.json and its three copies of
// grellox.
std::string sampleBattleFolder();

}  // namespace quarvex
