/*
 * Turns a child's JSON text into a TChildResult, or into a refusal that carries its reason. The
 * order of reading matters: the cycles and the robots left are read first because they bound the
 * ranking's numbers, and the cycles bound the faults too. A missing field, a wrong type or a
 * number out of range throws TRefused, and one catch at the end makes that the failure text, so a
 * caller tells the two outcomes apart by ok.
 */
#include "runner/child_result.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>

#include "runner/clipped.h"
#include "runner/json_whole.h"
#include "world/world.h"

namespace quarvex {

namespace {

using nlohmann::json;

struct TRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The reference points into object, which must outlive it.
const json& member(const json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end()) throw TRefused(std::string("no \"") + name + "\"");
    return *it;
}

// A whole JSON number in [lo, hi]: the conversion of anything else would be
// undefined or wrong.
int64_t whole(const json& value, int64_t lo, int64_t hi, const char* what) {
    if (const auto v = wholeInRange(value, lo, hi)) return *v;
    throw TRefused(std::string(what) + " out of range or not a whole number");
}

}  // namespace

TChildResult readChildResult(const std::string& output, const TScenario& scenario) {
    TChildResult result;
    if (output.size() > kMaxChildResultBytes) {
        result.failure = "its result was larger than " + std::to_string(kMaxChildResultBytes) + " bytes";
        return result;
    }
    // With exceptions turned off, bad syntax gives a discarded value, which is not an object and
    // so is refused below.
    const json root = json::parse(output, nullptr, false);
    try {
        // Only TRefused is caught below, so a value's type is tested before get, which throws the
        // library's own exception on a mismatch.
        if (!root.is_object()) throw TRefused("not a JSON object");
        // The cap keeps the cast to int32_t lossless even when the tick limit is above 2147483647.
        const int64_t maxCycle = std::min<int64_t>(scenario.ticks, std::numeric_limits<int32_t>::max());
        result.cycles = static_cast<int32_t>(whole(member(root, "cycles"), 0, maxCycle, "cycles"));
        const json& ended = member(root, "ended");
        if (!ended.is_boolean()) throw TRefused("\"ended\" is not true or false");
        result.ended = ended.get<bool>();
        result.robotsLeft = static_cast<int>(whole(member(root, "left"), 0, kSlots - 1, "left"));

        // Every kind of the roster exactly once, nothing else.
        std::set<std::string> expected;
        // Being a set, it asks for one ranking entry when two roster entries share a dllname.
        for (const TScenarioEntry& e : scenario.roster) expected.insert(e.dllname);
        const json& ranking = member(root, "ranking");
        if (!ranking.is_array() || ranking.size() != expected.size()) throw TRefused("a ranking of the wrong size");
        for (const json& entry : ranking) {
            if (!entry.is_array() || entry.size() != 3 || !entry[0].is_string()) throw TRefused("a bad ranking entry");
            const std::string kind = entry[0].get<std::string>();
            // With kinds a and b, the ranking a, a has the right size, but its second a erases
            // nothing and is refused. Since the sizes match, a ranking that passes leaves no kind
            // out.
            if (expected.erase(kind) == 0) throw TRefused("a ranking entry of no kind of the roster, or one twice");
            const auto lastdeath = static_cast<int32_t>(whole(entry[1], 0, result.cycles, "a last death"));
            const auto alive = static_cast<int>(whole(entry[2], 0, result.robotsLeft, "robots alive"));
            result.ranking.push_back({kind, lastdeath, alive});
        }

        const json& messages = member(root, "messages");
        if (!messages.is_array()) throw TRefused("\"messages\" is not a list");
        for (const json& m : messages) {
            if (!m.is_string()) throw TRefused("a message that is not text");
            // Shown on the user's terminal: no control characters, one line.
            std::string text = clipped(m.get_ref<const std::string&>(), 300);
            // Without the cast, bytes of multi-byte UTF-8 characters could be negative as char and
            // would be replaced as well.
            for (char& c : text) {
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
            }
            result.messages.push_back(std::move(text));
        }

        const auto faults = root.find("faults");
        if (faults != root.end()) {
            if (!faults->is_array() || faults->size() > scenario.roster.size())
                throw TRefused("\"faults\" is not a list of at most one fault per plug-in");
            for (const json& f : *faults) {
                // One bad fault refuses the whole result, not just that fault.
                std::optional<TMindFault> fault = faultFromJson(f, result.cycles);
                if (!fault) throw TRefused("a malformed fault");
                result.faults.push_back(std::move(*fault));
            }
        }
        const auto printed = root.find("printed");
        if (printed != root.end()) {
            std::set<std::string> kinds;
            // Gathered afresh, because the ranking loop has emptied expected.
            for (const TScenarioEntry& e : scenario.roster) kinds.insert(e.dllname);
            if (!printed->is_array() || printed->size() > kinds.size())
                throw TRefused("\"printed\" is not a list of at most one entry per plug-in");
            for (const json& p : *printed) {
                if (!p.is_array() || p.size() != 2 || !p[0].is_string() || kinds.count(p[0].get<std::string>()) == 0)
                    throw TRefused("a \"printed\" entry of no kind of the roster");
                const auto lines = static_cast<uint64_t>(whole(p[1], 0, int64_t{1} << 40, "lines printed"));
                addPrintedLines(result.printed, {{p[0].get<std::string>(), lines}});
            }
        }
    } catch (const TRefused& e) {
        // Drops whatever was filled in before the refusal, so that no half-read result gets out.
        result = {};
        result.failure = std::string("its result could not be read: ") + e.what();
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace quarvex
