/*
 * Turns a JSON league file into a checked TLeague, and a TLeague into a text that identifies it.
 * In readLeague the text passes a size limit and a nesting limit, then the field names are
 * checked, then the numbers, the minds and the sources, and last the robot total, which needs all
 * of these. Absent optional fields keep the defaults of TLeague. The helpers report a refusal
 * through fail(), which throws TLeagueError, so no half-filled league is returned. leagueIdentity
 * opens the plug-ins again by the paths stored in the league, so its digests describe their bytes
 * at the time of that call.
 */
#include "league/league_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <type_traits>

#include "runner/clipped.h"
#include "runner/json_whole.h"
#include "runner/options.h"
#include "world/world.h"

namespace quarvex {

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Larger files are refused unread: a league names a few hundred minds.
constexpr std::uintmax_t kMaxFileBytes = 16u << 20;

// Being noreturn, this may end a function that has a result, as in wholeNumber, without a return
// after it.
[[noreturn]] void fail(const std::string& where, const std::string& what) { throw TLeagueError(where + ": " + what); }

std::string field(const std::string& file, const std::string& name) { return file + ": field \"" + name + "\""; }

int64_t wholeNumber(const json& value, int64_t lo, int64_t hi, const std::string& where) {
    if (const auto v = wholeInRange(value, lo, hi)) return *v;
    // The value itself is not printed: it may be nested without bound.
    fail(where, "expected a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) + ", got " +
                    (value.is_primitive() ? value.dump() : std::string("a ") + value.type_name()));
}

// A relative path counts from the league file's folder, not the working directory: "../m/x.so" in
// /a/b/league.json gives the path /a/m/x.so and the kind x.so. The path as written is kept for
// messages.
TLeagueMind mindAt(const json& value, const fs::path& folder, const std::string& where) {
    if (!value.is_string() || value.get<std::string>().empty())
        fail(where, std::string("expected the path of a plug-in file, got a ") + value.type_name());
    TLeagueMind mind;
    mind.plugin = value.get<std::string>();
    fs::path path(mind.plugin);
    if (path.is_relative()) path = folder / path;
    // This works on the text of the path and follows no links, so the kind is the name the league
    // uses, not the name of a link's target.
    path = fs::absolute(path).lexically_normal();
    mind.path = path.string();
    mind.kind = path.filename().string();
    struct stat st {};
    // A path that ends in a slash has an empty file name and is refused before stat is asked;
    // every kind needs a name.
    if (mind.kind.empty() || ::stat(mind.path.c_str(), &st) != 0)
        fail(where, "unknown mind \"" + mind.plugin + "\": no such file " + mind.path);
    // stat follows links, so a link to a regular file is accepted, while folders, pipes and
    // devices are not.
    if (!S_ISREG(st.st_mode)) fail(where, "unknown mind \"" + mind.plugin + "\": not a regular file: " + mind.path);
    return mind;
}

std::string readText(const std::string& file) {
    std::error_code error;
    // On Linux a folder can be opened as a stream and fails only when read, which would look like
    // an empty file; hence the check before opening.
    if (fs::is_directory(file, error)) fail(file, "is a folder, not a league file");
    const std::uintmax_t size = fs::file_size(file, error);
    // An error from file_size is passed over on purpose: for a missing file the open below fails
    // and gives the reason.
    if (!error && size > kMaxFileBytes) fail(file, "larger than 16 MiB; not a league file");
    std::ifstream in(file, std::ios::binary);
    if (!in) fail(file, "cannot read the file: " + std::string(std::strerror(errno)));
    std::string text;
    char buf[65536];
    // The last, short block makes read fail but still leaves its bytes in buf, so gcount decides
    // whether there is more to append. A file of 70000 bytes comes as 65536 and then 4464.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        text.append(buf, static_cast<std::size_t>(in.gcount()));
        // Counted again while reading, since the size may have been unavailable above or the file
        // may have grown since.
        if (text.size() > kMaxFileBytes) fail(file, "larger than 16 MiB; not a league file");
    }
    return text;
}

// FNV-1a over the file's bytes: enough to tell two builds of a plug-in apart.
std::string digestOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    uint64_t h = 1469598103934665603ull;
    char buf[65536];
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        for (std::streamsize i = 0; i < in.gcount(); ++i) {
            // Plain char may be signed; without the cast a byte from 0x80 up would be
            // sign-extended and change the upper bits of the hash too.
            h ^= static_cast<unsigned char>(buf[i]);
            h *= 1099511628211ull;
        }
    }
    // Sixteen hex digits, padded with zeros, and the terminator.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

}  // namespace

TLeague readLeague(const std::string& file) {
    TLeague league;
    league.file = file;
    const std::string text = readText(file);
    json root;
    try {
        // Nesting is bounded by the parser's callback: deeper is not a league.
        int depth = 0;
        // The callback gets depth 0 for the outermost container, so 17 nested levels pass and the
        // 18th throws. Returning true keeps every value.
        root = json::parse(text, [&depth](int d, json::parse_event_t event, json&) {
            if (event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) {
                depth = d;
                if (d > 16) throw TLeagueError("nested too deeply");
            }
            return true;
        });
    } catch (const json::exception& e) {
        fail(file, std::string("not valid JSON: ") + e.what());
    } catch (const TLeagueError& e) {
        // The depth error is no json::exception and knows no file name, so it is caught apart and
        // thrown again with the name in front.
        fail(file, std::string("not a league file: ") + e.what());
    }
    if (!root.is_object()) fail(file, std::string("expected a JSON object at the top, got a ") + root.type_name());

    // A misspelt optional field would otherwise go unnoticed and leave its default in force. The
    // set is sorted, so the message lists the names alphabetically.
    const std::set<std::string> known = {"minds",      "kinds_per_battle", "robots_per_kind", "energy", "sources",
                                         "width",      "height",           "ticks",           "rounds", "seed",
                                         "mind_budget"};
    for (const auto& item : root.items()) {
        if (known.count(item.key()) == 0) {
            std::string list;
            for (const auto& k : known) list += (list.empty() ? "" : ", ") + k;
            fail(file, "unknown field \"" + item.key() + "\" (known fields: " + list + ")");
        }
    }
    // Leaves target alone when the field is absent. The cast takes target's own type, so lo and hi
    // must lie within that type, or a value that passed the check could change here.
    const auto number = [&](const char* name, int64_t lo, int64_t hi, auto& target) {
        if (const auto it = root.find(name); it != root.end())
            target =
                static_cast<std::remove_reference_t<decltype(target)>>(wholeNumber(*it, lo, hi, field(file, name)));
    };
    const int64_t int32Max = std::numeric_limits<int32_t>::max();
    // This bound and the next hold for each number alone; their product is checked at the end,
    // once the sources are known.
    number("kinds_per_battle", 2, kMaxRobots, league.kindsPerBattle);
    number("robots_per_kind", 1, kMaxRobots, league.robotsPerKind);
    number("energy", 0, int32Max, league.energy);
    number("width", 1, int32Max, league.width);
    number("height", 1, int32Max, league.height);
    number("ticks", 1, int32Max, league.ticks);
    number("rounds", 1, 1000000, league.rounds);
    number("seed", 0, std::numeric_limits<uint32_t>::max(), league.seed);
    if (const auto it = root.find("mind_budget"); it != root.end()) {
        // Checked as a double: NaN and infinities are no JSON numbers.
        if (!it->is_number() || !(it->get<double>() >= kMinMindBudget && it->get<double>() <= kMaxMindBudget)) {
            char bounds[64];
            std::snprintf(bounds, sizeof bounds, "%g to %g", kMinMindBudget, kMaxMindBudget);
            fail(field(file, "mind_budget"),
                 std::string("expected seconds from ") + bounds + ", got " + clipped(it->dump()));
        }
        league.mindBudget = it->get<double>();
    }

    // For a bare file name the folder is empty, and mindAt then ends up at the working directory.
    const fs::path folder = fs::path(file).parent_path();
    const auto minds = root.find("minds");
    if (minds == root.end()) fail(file, "field \"minds\" is missing");
    if (!minds->is_array())
        fail(field(file, "minds"), std::string("expected an array of plug-in paths, got a ") + minds->type_name());
    // File name to the index of the mind that uses it. With "a/x.so" and "b/x.so" the second
    // emplace inserts nothing and returns the first entry, so the message can point to minds[0].
    std::map<std::string, std::size_t> kinds;
    for (std::size_t i = 0; i < minds->size(); ++i) {
        league.minds.push_back(mindAt((*minds)[i], folder, field(file, "minds") + "[" + std::to_string(i) + "]"));
        const auto [it, fresh] = kinds.emplace(league.minds.back().kind, i);
        if (!fresh) {
            fail(field(file, "minds") + "[" + std::to_string(i) + "]",
                 "file name \"" + it->first + "\" is already used by minds[" + std::to_string(it->second) +
                     "]; the ranking tells kinds apart by file name");
        }
    }
    // Holds for the default too: a file without kinds_per_battle still needs two minds.
    if (static_cast<int>(league.minds.size()) < league.kindsPerBattle) {
        fail(field(file, "minds"), std::to_string(league.minds.size()) + " minds, fewer than the " +
                                       std::to_string(league.kindsPerBattle) + " kinds per battle");
    }

    if (const auto it = root.find("sources"); it != root.end()) {
        const std::string where = field(file, "sources");
        if (!it->is_object()) fail(where, std::string("expected an object, got a ") + it->type_name());
        for (const auto& item : it->items()) {
            if (item.key() != "plugin" && item.key() != "number" && item.key() != "energy")
                fail(where, "unknown field \"" + item.key() + "\" (known fields: energy, number, plugin)");
        }
        // Both must be present before at() is used below, which throws a json exception for a
        // missing key.
        if (!it->contains("plugin") || !it->contains("number"))
            fail(where, "needs \"plugin\" (the kind of the sources) and \"number\"");
        TLeagueSources sources;
        sources.plugin = mindAt(it->at("plugin"), folder, where + ": \"plugin\"");
        // The ranking is matched to minds by kind, and leaguePlaces leaves the sources out because
        // their kind is no mind's. A shared name would count them as that mind.
        if (kinds.count(sources.plugin.kind))
            fail(where,
                 "plug-in file name \"" + sources.plugin.kind + "\" is also a mind's; give the sources their own file");
        sources.number = static_cast<int>(wholeNumber(it->at("number"), 1, kMaxRobots, where + ": \"number\""));
        if (it->contains("energy")) sources.energy = wholeNumber(it->at("energy"), 0, int32Max, where + ": \"energy\"");
        league.sources = sources;
    }

    // Widened before multiplying, so the product is formed in 64 bits. Four kinds of 50 robots
    // make 200, which fits; 10 sources more make 210 and are refused.
    const int64_t robots =
        int64_t{league.kindsPerBattle} * league.robotsPerKind + (league.sources ? league.sources->number : 0);
    if (robots > kMaxRobots) {
        fail(file, "too many robots: " + std::to_string(league.kindsPerBattle) + " kinds of " +
                       std::to_string(league.robotsPerKind) + " robots" +
                       (league.sources ? " and " + std::to_string(league.sources->number) + " sources" : "") +
                       " make " + std::to_string(robots) + " per battle; the arena holds " +
                       std::to_string(kMaxRobots));
    }
    return league;
}

std::string leagueIdentity(const TLeague& league) {
    json minds = json::array();
    // The order of the minds is part of the identity: swapping two of them in the file gives a
    // different text.
    for (const TLeagueMind& m : league.minds) minds.push_back({m.kind, digestOf(m.path)});
    json identity = {{"minds", minds},
                     {"kinds_per_battle", league.kindsPerBattle},
                     {"robots_per_kind", league.robotsPerKind},
                     {"energy", league.energy},
                     {"width", league.width},
                     {"height", league.height},
                     {"ticks", league.ticks},
                     {"rounds", league.rounds},
                     {"seed", league.seed}};
    if (league.sources) {
        identity["sources"] = {{"plugin", {league.sources->plugin.kind, digestOf(league.sources->plugin.path)}},
                               {"number", league.sources->number},
                               {"energy", league.sources->energy}};
    }
    // The JSON object keeps its keys sorted, so equal leagues give equal text whatever order the
    // fields have in the file or above.
    return identity.dump();
}

}  // namespace quarvex
