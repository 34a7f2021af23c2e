/*
 * Turns a battle's outcome into the record a tournament keeps, and carries plug-in faults to JSON
 * and back. Reading is strict: a value with a wrong shape yields nothing instead of a half-filled
 * fault. Faults that arrive apart from their ranking can be merged into it afterwards, which also
 * reorders it.
 */
#include "runner/run_record.h"

namespace quarvex {

std::vector<TRankEntry> rankedKinds(const TBattleOutcome& outcome) {
    std::vector<TRankEntry> kinds;
    for (int k = 0; k < kKinds; ++k) {
        // Free entries name no kind.
        if (!outcome.ranking.kind[k].empty()) {
            kinds.push_back(
                {outcome.ranking.kind[k], outcome.ranking.lastdeath[k], outcome.alive[k], outcome.faultCycle[k]});
        }
    }
    return kinds;
}

void rankFaultsLast(std::vector<TRankEntry>& ranking, const std::vector<TMindFault>& faults) {
    const std::vector<TFaultedKind> faulted = faultedKinds(faults);
    std::vector<int32_t> cycles;
    // One cycle per entry, in ranking order, so the indices computed from this list below also
    // index the ranking.
    for (TRankEntry& e : ranking) cycles.push_back(e.fault = faultCycleOf(e.kind, faulted));
    std::vector<TRankEntry> sorted;
    // Entries are moved out, so each index must come up exactly once.
    for (const int k : faultRankedOrder(cycles)) sorted.push_back(std::move(ranking[static_cast<std::size_t>(k)]));
    ranking = std::move(sorted);
}

nlohmann::json faultJson(const TMindFault& fault) {
    nlohmann::json j = {{"plugin", fault.plugin}, {"cycle", fault.cycle}, {"slot", fault.slot}, {"cause", fault.cause}};
    if (!fault.workerReport.empty()) j["worker_report"] = fault.workerReport;
    return j;
}

std::optional<TMindFault> faultFromJson(const nlohmann::json& value, int64_t maxCycle) {
    constexpr std::size_t kMaxText = 4096;
    if (!value.is_object()) return std::nullopt;
    for (const auto& [key, unused] : value.items()) {
        if (key != "plugin" && key != "cycle" && key != "slot" && key != "cause" && key != "worker_report")
            return std::nullopt;
    }
    // False means refuse the value. An absent optional key passes and leaves the text empty,
    // matching the writer, which omits an empty worker_report.
    auto text = [&](const char* key, bool required, std::string& into) {
        if (!value.contains(key)) return !required;
        const auto& v = value[key];
        if (!v.is_string() || v.get_ref<const std::string&>().size() > kMaxText) return false;
        into = v.get<std::string>();
        return true;
    };
    TMindFault fault;
    if (!text("plugin", true, fault.plugin) || !text("cause", true, fault.cause) ||
        !text("worker_report", false, fault.workerReport))
        return std::nullopt;
    const auto cycle = value.find("cycle");
    const auto slot = value.find("slot");
    // A float is refused even when whole: 3 passes, 3.0 does not.
    if (cycle == value.end() || !cycle->is_number_integer() || slot == value.end() || !slot->is_number_integer())
        return std::nullopt;
    const int64_t c = cycle->get<int64_t>(), s = slot->get<int64_t>();
    // Checked in 64 bits before narrowing, so maxCycle itself must fit int32_t. Slot -1 is
    // accepted.
    if (c < 0 || c > maxCycle || s < -1 || s >= kSlots) return std::nullopt;
    fault.cycle = static_cast<int32_t>(c);
    fault.slot = static_cast<int>(s);
    return fault;
}

TRunRecord recordOf(int run, uint32_t seed, const TBattleOutcome& outcome) {
    TRunRecord record;
    record.run = run;
    record.seed = seed;
    record.finished = true;
    record.ok = true;
    record.cycles = outcome.cycles;
    record.ended = outcome.ended;
    record.robotsLeft = outcome.robotsLeft;
    record.ranking = rankedKinds(outcome);
    record.faults = outcome.faults;
    // Only a host failure clears ok; a run with mind faults alone stays ok. The first failure
    // supplies the text.
    if (!outcome.hostFailures.empty()) {
        record.ok = false;
        record.hostFailed = true;
        record.failure = describeHostFailure(outcome.hostFailures.front());
    }
    return record;
}

}  // namespace quarvex
