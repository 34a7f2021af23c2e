#include "runner/scenario.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <utility>

#include "runner/clipped.h"
#include "runner/json_whole.h"
#include "runner/scenario_file.h"
#include "setup/colours.h"
#include "world/classifica.h"

namespace quarvex {

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

[[noreturn]] void fail(const std::string& where, const std::string& what) { throw TScenarioError(where + ": " + what); }

// A value as a message shows it: never the whole of a long text or a list.
std::string describe(const json& value) {
    std::string text;
    if (value.is_array()) {
        text = "a list of " + std::to_string(value.size()) + " values";
    } else if (value.is_object()) {
        text = "an object of " + std::to_string(value.size()) + " fields";
    } else if (value.is_string()) {
        // Cut where it may split a character: dump replaces what is left of it.
        text =
            json(clipped(value.get_ref<const std::string&>(), 40)).dump(-1, ' ', false, json::error_handler_t::replace);
    } else {
        text = value.dump();
    }
    return text + " (" + value.type_name() + ")";
}

// A whole number in [lo, hi]; JSON floats are refused even when whole, so
// that 1e3 cannot pass for a count.
int64_t wholeNumber(const json& value, int64_t lo, int64_t hi, const std::string& where) {
    const std::string expected = "expected a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
    if (const auto v = wholeInRange(value, lo, hi)) return *v;
    fail(where, expected + ", got " + describe(value));
}

// What a user would have typed: a string as it is, a JSON number as its
// decimal text (a fractional one keeps its point, so the dialog refuses it).
std::string typedText(const json& value, const std::string& where) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number_integer()) return value.dump();
    if (value.is_number_float()) return value.dump();
    // Booleans, null, lists and objects end here.
    fail(where, "expected a text or a number, got " + describe(value));
}

// Refusing a key nobody reads keeps a misspelt "enrgy" from passing silently as an entry without
// energy. The set is sorted, so the message lists the known fields alphabetically, not in the
// order written at the call.
void refuseUnknownKeys(const json& object, const std::set<std::string>& known, const std::string& where) {
    for (const auto& item : object.items()) {
        if (known.count(item.key()) == 0) {
            std::string list;
            for (const auto& k : known) list += (list.empty() ? "" : ", ") + k;
            fail(where, "unknown field \"" + clipped(item.key(), 40) + "\" (known fields: " + list + ")");
        }
    }
}

std::string field(const std::string& prefix, const char* name) { return prefix + ": field \"" + name + "\""; }

TScenarioEntry readEntry(const json& object, const fs::path& folder, std::string where) {
    if (!object.is_object()) fail(where, "expected an object, got " + describe(object));
    refuseUnknownKeys(object, {"plugin", "number", "colour", "energy", "source"}, where);

    TScenarioEntry entry;
    const auto plugin = object.find("plugin");
    if (plugin == object.end()) fail(where, "field \"plugin\" is missing");
    if (!plugin->is_string() || plugin->get<std::string>().empty()) {
        fail(field(where, "plugin"), "expected the path of a plug-in file, got " + describe(*plugin));
    }
    entry.plugin = plugin->get<std::string>();
    // The system would see only the path up to the first NUL.
    if (entry.plugin.find('\0') != std::string::npos) {
        fail(field(where, "plugin"), "the path holds a NUL character");
    }
    where += " (\"" + clipped(entry.plugin) + "\")";
    fs::path path(entry.plugin);
    if (path.is_relative()) path = folder / path;
    path = fs::absolute(path).lexically_normal();
    entry.dllpath = path.string();
    entry.dllname = path.filename().string();
    if (entry.dllname.empty())
        fail(field(where, "plugin"), "\"" + clipped(entry.plugin, 300) + "\" names a folder, not a file");

    if (const auto it = object.find("number"); it != object.end())
        entry.numtext = typedText(*it, field(where, "number"));
    if (const auto it = object.find("colour"); it != object.end()) {
        if (!it->is_string()) fail(field(where, "colour"), "expected a colour name, got " + describe(*it));
        entry.coltext = it->get<std::string>();
        // The dialog offers only the eight names; any other text would paint
        // the robots white without a word, as if the name had been right.
        bool named = false;
        std::string names;
        for (const TColourName& c : kColours) {
            named = named || entry.coltext == c.name;
            names += std::string(names.empty() ? "" : ", ") + c.name;
        }
        if (!named)
            fail(field(where, "colour"),
                 "\"" + clipped(entry.coltext) + "\" is not a colour; the colours are " + names);
    }
    if (const auto it = object.find("energy"); it != object.end())
        entry.nrgtext = typedText(*it, field(where, "energy"));
    if (const auto it = object.find("source"); it != object.end()) {
        if (!it->is_boolean()) fail(field(where, "source"), "expected true or false, got " + describe(*it));
        entry.source = it->get<bool>();
    }
    return entry;
}

// The dialog lists files that exist, one entry per file; a kind is known by
// its file name alone. So a missing file, the same file twice (under any
// name) and two files of one name are all refused.
void checkPluginFiles(const TScenario& scenario) {
    // Both maps lead to the index of the entry that came first, so a message can point back at it.
    // Files are keyed by device and inode, which identify a file whatever its path.
    std::map<std::pair<dev_t, ino_t>, std::size_t> files;
    std::map<std::string, std::size_t> names;
    for (std::size_t i = 0; i < scenario.roster.size(); ++i) {
        const TScenarioEntry& entry = scenario.roster[i];
        const std::string where = field(entryLabel(scenario, i), "plugin");
        // stat follows symbolic links, so a link and its target give the same key, as do two hard
        // links.
        struct stat st {};
        if (::stat(entry.dllpath.c_str(), &st) != 0) fail(where, "no such file: " + clipped(entry.dllpath, 300));
        if (!S_ISREG(st.st_mode)) fail(where, "not a regular file: " + clipped(entry.dllpath, 300));
        const auto [file, newFile] = files.emplace(std::make_pair(st.st_dev, st.st_ino), i);
        // Tested before the name: an entry repeated word for word clashes on both counts and is
        // reported as the same file.
        if (!newFile) {
            fail(where, "the same file as roster[" + std::to_string(file->second) +
                            "]; the New dialog keeps one entry per file, so give each entry its own file");
        }
        const auto [name, newName] = names.emplace(entry.dllname, i);
        if (!newName) {
            fail(where, "file name \"" + clipped(entry.dllname) + "\" is already used by roster[" +
                            std::to_string(name->second) + "]; the ranking tells kinds apart by file name");
        }
    }
}

}  // namespace

TScenario rotatedScenario(const TScenario& scenario, int rotation) {
    TScenario turned = scenario;
    const auto n = static_cast<std::ptrdiff_t>(turned.roster.size());
    if (n > 0) std::rotate(turned.roster.begin(), turned.roster.begin() + rotation % n, turned.roster.end());
    return turned;
}

// An index past the end of the roster gives the label without a plug-in name.
std::string entryLabel(const TScenario& scenario, std::size_t index) {
    std::string label = scenario.file + ": roster[" + std::to_string(index) + "]";
    if (index < scenario.roster.size()) label += " (\"" + clipped(scenario.roster[index].plugin) + "\")";
    return label;
}

TScenario readScenario(const std::string& file) {
    TScenario scenario;
    scenario.file = file;

    const json root = parseScenarioJson(readScenarioText(file), file);
    if (!root.is_object()) fail(file, "expected a JSON object at the top, got " + describe(root));
    refuseUnknownKeys(root, {"width", "height", "seed", "ticks", "roster"}, file);

    const auto int32Max = std::numeric_limits<int32_t>::max();
    if (const auto it = root.find("width"); it != root.end()) {
        scenario.width = static_cast<int32_t>(wholeNumber(*it, 1, int32Max, field(file, "width")));
    }
    if (const auto it = root.find("height"); it != root.end()) {
        scenario.height = static_cast<int32_t>(wholeNumber(*it, 1, int32Max, field(file, "height")));
    }
    if (const auto it = root.find("seed"); it != root.end()) {
        scenario.seed =
            static_cast<uint32_t>(wholeNumber(*it, 0, std::numeric_limits<uint32_t>::max(), field(file, "seed")));
    }
    if (const auto it = root.find("ticks"); it != root.end()) {
        scenario.ticks = wholeNumber(*it, 0, int32Max, field(file, "ticks"));
    }

    const auto roster = root.find("roster");
    if (roster == root.end()) fail(file, "field \"roster\" is missing");
    if (!roster->is_array()) fail(field(file, "roster"), "expected an array of entries, got " + describe(*roster));
    if (roster->empty()) fail(field(file, "roster"), "Nulla da creare! (the roster has no entry)");
    if (roster->size() > static_cast<std::size_t>(kKinds)) {
        fail(field(file, "roster"), std::to_string(roster->size()) + " entries; the ranking holds " +
                                        std::to_string(kKinds) + " kinds at most");
    }

    const fs::path folder = fs::path(file).parent_path();
    for (std::size_t i = 0; i < roster->size(); ++i) {
        // Labelled by position only until the entry's plug-in is known.
        const std::string where = file + ": roster[" + std::to_string(i) + "]";
        scenario.roster.push_back(readEntry((*roster)[i], folder, where));
    }
    checkPluginFiles(scenario);
    return scenario;
}

}  // namespace quarvex
