// What plug-ins printed during a run: saved with --mind-output DIR, one file
// per plug-in and run, "<plug-in>.run<k>.txt", or with --mind-output - on
// standard error, each line after the plug-in's name. Without the option it
// is dropped, and the runner says once how much was; it never reaches the
// runner's own output or the trace.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "plugin/mind_host.h"

namespace quarvex {

// The file of folder --mind-output that holds what library `plugin` printed
// in run `run`: "<plug-in>.run<k>.txt", the name escaped.
std::string mindOutputFileName(const std::string& plugin, int64_t run);
// Whether fileName is the file of one of the plug-ins in some run.
bool isMindOutputFileName(const std::string& fileName, const std::vector<std::string>& plugins);

// Writes each library's output of run `run` into folder dir (made if
// missing), or to standard error when dir is "-". Returns false, with a
// message on standard error, when a file could not be written.
bool saveMindOutput(const std::string& dir, int run, const std::vector<TMindOutput>& outputs);

// The lines each library printed, by library in the order first met (a
// library restarted in the run has two outputs; an unfinished last line
// counts as a line, and so does what was dropped past the capture's limit).
using TPrintedLines = std::vector<std::pair<std::string, uint64_t>>;
TPrintedLines printedLines(const std::vector<TMindOutput>& outputs);
// Adds more's counts into into, keeping into's order.
void addPrintedLines(TPrintedLines& into, const TPrintedLines& more);

// "quarvex-run: NAME printed 12 lines; use --mind-output to see them", the
// name escaped, without the line's end.
std::string unsavedOutputNote(const std::string& plugin, uint64_t lines);
// That note, one line per library that printed anything.
void noteUnsavedMindOutput(std::FILE* err, const TPrintedLines& printed);

}  // namespace quarvex
