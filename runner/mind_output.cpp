/*
 * Turns the text captured from plug-ins into files, into prefixed lines on standard error, or into
 * a count of lines. saveMindOutput does one of the first two for a run's outputs, depending on the
 * folder it is given. printedLines and addPrintedLines do the counting, and noteUnsavedMindOutput
 * prints the counts. mindOutputFileName and isMindOutputFileName belong together: one builds a
 * file's name and the other recognises it, so a change to the pattern must be made in both.
 */
#include "runner/mind_output.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "world/shown_name.h"

namespace quarvex {

namespace {

// Each line after "NAME: "; a last line without its newline gets one.
// Both the name and the lines are shown escaped: on a terminal, a line that
// returned the cursor or cleared the screen could pass for the runner's own.
bool writePrefixed(std::FILE* to, const TMindOutput& out) {
    bool ok = true;
    const std::string name = shownName(out.plugin);
    std::size_t at = 0;
    while (at < out.text.size()) {
        std::size_t end = out.text.find('\n', at);
        if (end == std::string::npos) end = out.text.size();
        const std::string line = shownLine(std::string_view(out.text).substr(at, end - at));
        // The print stands before "&& ok", so one failed line does not keep the later ones from
        // being tried.
        ok = std::fprintf(to, "%s: %s\n", name.c_str(), line.c_str()) > 0 && ok;
        // Steps over the newline. After a last line without one, at becomes size + 1, which ends
        // the loop as well.
        at = end + 1;
    }
    if (out.dropped != 0)
        ok = std::fprintf(to, "%s: [quarvex-run: %llu more bytes dropped]\n", name.c_str(),
                          static_cast<unsigned long long>(out.dropped)) > 0 &&
             ok;
    return ok;
}

// "a\nb" has one newline and an unfinished line, so it counts 2; with bytes dropped as well, 3.
uint64_t linesOf(const TMindOutput& out) {
    uint64_t lines = static_cast<uint64_t>(std::count(out.text.begin(), out.text.end(), '\n'));
    if (!out.text.empty() && out.text.back() != '\n') ++lines;
    // At least one more line lies in what was dropped.
    if (out.dropped != 0) ++lines;
    return lines;
}

}  // namespace

std::string mindOutputFileName(const std::string& plugin, int64_t run) {
    return shownName(plugin) + ".run" + std::to_string(run) + ".txt";
}

bool isMindOutputFileName(const std::string& fileName, const std::vector<std::string>& plugins) {
    const std::string_view suffix = ".txt";
    if (fileName.size() <= suffix.size() ||
        fileName.compare(fileName.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    const std::string stem = fileName.substr(0, fileName.size() - suffix.size());
    // The last ".run" counts, since a plug-in's own name may hold one: "a.run.run12.txt" gives the
    // name "a.run" and the digits "12".
    const std::size_t dot = stem.rfind(".run");
    if (dot == std::string::npos || dot + 4 == stem.size() ||
        !std::all_of(stem.begin() + static_cast<std::ptrdiff_t>(dot) + 4, stem.end(),
                     [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const std::string name = stem.substr(0, dot);
    // Compared in escaped form, as that is how mindOutputFileName put the name into the file's
    // name.
    return std::any_of(plugins.begin(), plugins.end(), [&](const std::string& p) { return shownName(p) == name; });
}

bool saveMindOutput(const std::string& dir, int run, const std::vector<TMindOutput>& outputs) {
    // Without outputs the folder is not even made.
    if (dir.empty() || outputs.empty()) return true;
    if (dir == "-") {
        bool ok = true;
        for (const TMindOutput& out : outputs) ok = writePrefixed(stderr, out) && ok;
        return ok;
    }
    // Makes only the last folder of the path. EEXIST also comes back when a plain file has that
    // name; the fopen below then fails and is reported.
    if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "quarvex-run: %s: cannot make the folder for mind output: %s\n", dir.c_str(),
                     std::strerror(errno));
        return false;
    }
    bool ok = true;
    std::set<std::string> started;  // a library restarted in the run has two entries
    for (const TMindOutput& out : outputs) {
        const std::string path = dir + "/" + mindOutputFileName(out.plugin, run);
        // The first entry for a path empties what an earlier command left there; a later one in
        // the same call appends.
        std::FILE* f = std::fopen(path.c_str(), started.insert(path).second ? "wb" : "ab");
        bool written = f != nullptr && std::fwrite(out.text.data(), 1, out.text.size(), f) == out.text.size();
        // The captured text may stop in the middle of a line, so the note brings its own newline
        // first.
        if (written && out.dropped != 0)
            written = std::fprintf(f, "\n[quarvex-run: %llu more bytes dropped]\n",
                                   static_cast<unsigned long long>(out.dropped)) > 0;
        // Buffered bytes may be written out only by fclose, so its failure counts as a failed
        // write.
        if (f != nullptr && std::fclose(f) != 0) written = false;
        if (!written) {
            std::fprintf(stderr, "quarvex-run: %s: cannot write the mind output\n", path.c_str());
            ok = false;
        }
    }
    return ok;
}

TPrintedLines printedLines(const std::vector<TMindOutput>& outputs) {
    TPrintedLines printed;
    // Each count goes through addPrintedLines, which adds a library's second output to its first.
    for (const TMindOutput& out : outputs) addPrintedLines(printed, {{out.plugin, linesOf(out)}});
    return printed;
}

void addPrintedLines(TPrintedLines& into, const TPrintedLines& more) {
    for (const auto& [plugin, lines] : more) {
        // A library that printed nothing gets no entry, and so no note.
        if (lines == 0) continue;
        const auto it = std::find_if(into.begin(), into.end(), [&](const auto& p) { return p.first == plugin; });
        if (it == into.end())
            into.emplace_back(plugin, lines);
        else
            it->second += lines;
    }
}

std::string unsavedOutputNote(const std::string& plugin, uint64_t lines) {
    return "quarvex-run: " + shownName(plugin) + " printed " + std::to_string(lines) +
           (lines == 1 ? " line" : " lines") + "; use --mind-output to see them";
}

void noteUnsavedMindOutput(std::FILE* err, const TPrintedLines& printed) {
    for (const auto& [plugin, lines] : printed) std::fprintf(err, "%s\n", unsavedOutputNote(plugin, lines).c_str());
}

}  // namespace quarvex
