/*
 * Judges a library first by reading its ELF symbols, then by calling its mind once under the
 * guard, and prints a verdict. checkMind fills two lists on the way: problems decides the verdict,
 * while details is only told. A file whose symbols cannot be read ends the check at once, but
 * later problems add up, so one report can name several. The result is 0 only when there is no
 * problem and the report was written.
 */
#include "kit/check_mind.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <vector>

#include "kit/elf_symbols.h"
#include "kit/refused_calls.h"
#include "kit/trial_call.h"
#include "world/shown_name.h"

namespace quarvex {

namespace {

// The names come out of the library's own file, so each passes through shownName before it is
// printed.
std::string joined(const std::vector<std::string>& names) {
    if (names.empty()) return "none";
    std::string line;
    for (const std::string& name : names) line += (line.empty() ? "" : ", ") + shownName(name);
    return line;
}

bool has(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The command words the mind changed, "fwd 2, turnp 0.79", or "nothing".
std::string commandsWritten(const QuarvexBrain& before, const QuarvexBrain& after) {
    // Where one command word lies in the block, and whether its four bytes are printed as a float
    // or as an int32_t.
    struct TWord {
        const char* name;
        std::size_t offset;
        bool isFloat;
    };
    static const TWord kCommands[] = {
        {"fwd", offsetof(QuarvexBrain, fwd), false},         {"back", offsetof(QuarvexBrain, back), false},
        {"strafep", offsetof(QuarvexBrain, strafep), false}, {"strafem", offsetof(QuarvexBrain, strafem), false},
        {"turnp", offsetof(QuarvexBrain, turnp), true},      {"turnm", offsetof(QuarvexBrain, turnm), true},
        {"newcol", offsetof(QuarvexBrain, newcol), false},   {"act", offsetof(QuarvexBrain, act), false},
    };
    const auto* b = reinterpret_cast<const unsigned char*>(&before);
    const auto* a = reinterpret_cast<const unsigned char*>(&after);
    std::string line;
    char value[64];
    for (const TWord& word : kCommands) {
        // Bytes are compared, not values: a change from 0.0 to -0.0 counts as written, while a
        // word set again to the value it already had goes unseen.
        if (std::memcmp(a + word.offset, b + word.offset, 4) == 0) continue;
        if (word.isFloat) {
            float f;
            std::memcpy(&f, a + word.offset, 4);
            // The shortest text that reads back as the same float.
            char number[32];
            // to_chars writes no terminating zero, so the length goes to snprintf with the text.
            // The float 0.79f prints as 0.79, not as 0.790000021.
            const auto end = std::to_chars(number, number + sizeof number, f).ptr;
            std::snprintf(value, sizeof value, "%s %.*s", word.name, static_cast<int>(end - number), number);
        } else {
            int32_t i;
            std::memcpy(&i, a + word.offset, 4);
            std::snprintf(value, sizeof value, "%s %d", word.name, static_cast<int>(i));
        }
        line += (line.empty() ? "" : ", ") + std::string(value);
    }
    // The memory is compared as one piece and only named, since its content has no form known
    // here.
    const std::size_t memoryBytes = sizeof before.memory;
    const std::size_t memoryAt = offsetof(QuarvexBrain, memory);
    if (std::memcmp(a + memoryAt, b + memoryAt, memoryBytes) != 0)
        line += std::string(line.empty() ? "" : ", ") + "its memory";
    return line.empty() ? "nothing" : line;
}

// What the trial call printed, line by line after "| ", shown as the
// runner shows any line a library printed.
void addPrinted(std::vector<std::string>& details, const TTrialCall& trial) {
    // Dropped bytes count as output too: with no text kept but some dropped, the list still says
    // so instead of "nothing".
    if (trial.printed.empty() && trial.dropped == 0) {
        details.push_back("what it printed: nothing");
        return;
    }
    details.push_back("what it printed:");
    std::size_t at = 0;
    while (at < trial.printed.size()) {
        // A last line without a newline ends at the end of the text. "a\n" gives one line, since
        // at then equals the size, and "a\n\nb" gives three, the middle one empty.
        std::size_t end = trial.printed.find('\n', at);
        if (end == std::string::npos) end = trial.printed.size();
        details.push_back("| " + shownLine(std::string_view(trial.printed).substr(at, end - at)));
        at = end + 1;
    }
    if (trial.dropped != 0) details.push_back("| [" + std::to_string(trial.dropped) + " more bytes dropped]");
}

// hostFailed: the guard could not be set up at all, so the library was not
// tried and no verdict on it can be given.
void report(std::FILE* out, const std::string& file, const std::vector<std::string>& problems,
            const std::vector<std::string>& details, bool hostFailed = false) {
    const std::string path = shownName(file);
    // problems alone picks between valid and not; hostFailed only changes the wording once there
    // is a problem.
    if (problems.empty()) {
        std::fprintf(out, "%s: a valid mind\n", path.c_str());
    } else {
        std::fprintf(out,
                     hostFailed ? "%s: not checked: this installation of Quarvex cannot run a guarded mind\n"
                                : "%s: not a valid mind\n",
                     path.c_str());
        for (const std::string& p : problems) std::fprintf(out, "  problem: %s\n", p.c_str());
    }
    for (const std::string& d : details) std::fprintf(out, "  %s\n", d.c_str());
}

}  // namespace

int checkMind(const std::string& path, double timeLimit, std::FILE* out) {
    std::vector<std::string> problems;
    std::vector<std::string> details;

    const TElfSymbols symbols = readElfSymbolsFile(path);
    if (!symbols.problem.empty()) {
        // Without symbols none of the later steps has anything to work on, so the report holds
        // this one problem and no details.
        problems.push_back("the file is " + symbols.problem);
        report(out, path, problems, details);
        return 1;
    }

    const bool hasMind = has(symbols.exported, "mind");
    std::vector<std::string> others;
    for (const std::string& name : symbols.exported) {
        if (name != "mind") others.push_back(name);
    }
    if (!hasMind) {
        std::string missing = "it does not export `mind`";
        for (const std::string& name : symbols.exported) {
            // Catches a name that differs only in case, such as "Mind", so the report can say why
            // the export was not found.
            if (name != "mind" && strcasecmp(name.c_str(), "mind") == 0)
                missing += "; it exports `" + shownName(name) + "`: the name must be all lower case";
        }
        problems.push_back(missing);
    }
    details.push_back(std::string("export mind: ") + (hasMind ? "yes" : "no"));
    details.push_back("other exports: " + joined(others));
    details.push_back("libraries it needs: " + joined(symbols.needed));
    details.push_back("symbols it needs from them: " + joined(symbols.undefined));

    // Calls that end the mind make it invalid; calls that merely fail under
    // the guard are told, since the mind must cope with their errors.
    // A Rust library imports a few refused calls for its standard library's
    // own use: not the mind's doing, and told apart.
    const bool rust = builtByRustc(symbols);
    std::string endsLine, failsLine, stdLine;
    for (const TRefusedCall& call : refusedCalls(symbols.undefined)) {
        // Each refused call lands in exactly one line. The Rust test comes first, so a call it
        // claims is told in the details but adds no problem, even when call.ends is set.
        std::string& line = rust && linkedInByRustStd(call.name) ? stdLine : call.ends ? endsLine : failsLine;
        line += (line.empty() ? "" : ", ") + shownName(call.name) + " (" + call.what + ")";
    }
    if (rust) details.push_back("built by: rustc (its standard library is linked in)");
    // Only endsLine makes a problem; failsLine and stdLine go to the details and leave the verdict
    // alone.
    if (!endsLine.empty()) problems.push_back("it calls what the guard ends a mind for: " + endsLine);
    details.push_back("calls the guard ends it for: " + (endsLine.empty() ? std::string("none found") : endsLine));
    details.push_back("calls that fail under the guard: " +
                      (failsLine.empty() ? std::string("none found") : failsLine));
    if (!stdLine.empty())
        details.push_back("calls Rust's standard library links in for itself: " + stdLine +
                          "; they fail under the guard, which matters only if the mind itself uses files");

    bool hostFailed = false;
    if (!hasMind) {
        details.push_back("guarded call: not made, there is no mind to call");
    } else {
        // The trial is made even when the symbols already showed a problem, so the report tells
        // both.
        const TTrialCall trial = guardedTrialCall(path, timeLimit);
        char timing[64];
        // Seconds become milliseconds: 0.0025 prints as "2.500 ms".
        std::snprintf(timing, sizeof timing, "%.3f ms", trial.seconds * 1e3);
        if (!trial.bound) {
            // This alone does not give the "not checked" verdict: the report call also wants this
            // to be the only problem. A library that also calls something the guard ends it for
            // has two, and is reported as not valid.
            hostFailed = trial.hostFailed;
            problems.push_back((hostFailed ? "the guard could not start: " : "the guard could not bind it: ") +
                               trial.bindError);
            details.push_back("guarded call: not made, the library was not bound");
        } else if (trial.faulted) {
            problems.push_back("its mind faulted on a sample block: " + trial.cause);
            details.push_back("guarded call on a sample block: " + std::string(timing) + ", faulted: " + trial.cause);
        } else {
            // Only a call that came back without a fault has its two blocks compared.
            details.push_back("guarded call on a sample block: " + std::string(timing) + ", wrote " +
                              commandsWritten(trial.before, trial.after));
        }
        // Output is shown after a fault as well, as it may tell how far the mind got; an unbound
        // library has no call to show output for.
        if (trial.bound) addPrinted(details, trial);
    }
    // A library with problems of its own is not a valid mind, whatever the
    // guard could do.
    report(out, path, problems, details, hostFailed && problems.size() == 1);
    // A verdict nobody could read is no verdict (a full disk, a closed pipe).
    if (std::fflush(out) != 0 || std::ferror(out)) {
        std::fprintf(stderr, "quarvex-run: --check-mind: writing the report failed\n");
        return 1;
    }
    // A library that was not checked because the guard could not start also gives 1, so only the
    // printed text tells the two cases apart.
    return problems.empty() ? 0 : 1;
}

}  // namespace quarvex
