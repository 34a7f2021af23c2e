// What a tournament keeps of one run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <optional>

#include "runner/battle.h"

namespace quarvex {

struct TRankEntry {
    std::string kind;
    int32_t lastdeath = 0;
    int alive = 0;             // thinking robots left when the run stopped
    int32_t fault = kNoFault;  // the cycle the kind's library faulted in
    bool operator==(const TRankEntry&) const = default;
};

struct TRunRecord {
    int run = 0;
    uint32_t seed = 0;
    bool finished = false;  // the run ended, well or not, before the tournament did
    bool ok = false;
    std::string failure;  // why the run failed, when it did
    // The run failed because the host could not run a library (no result
    // of the minds at all): a league keeps nothing of it.
    bool hostFailed = false;
    int rotation = 0;  // the roster's entry that started in the first row
    int32_t cycles = 0;
    bool ended = false;
    int robotsLeft = 0;
    std::vector<TRankEntry> ranking;    // the kinds of the roster, best first
    std::vector<TMindFault> faults;     // plug-ins that stopped working in the run
    std::vector<std::string> messages;  // what the run's plug-ins had the program say
};

// The named entries of a battle's ranking, in order.
std::vector<TRankEntry> rankedKinds(const TBattleOutcome& outcome);

// Marks each entry with its kind's fault and moves the faulted ones behind
// the rest (engine/fault_rank.h), for a ranking read back from elsewhere.
// A ranking that already stands so is left as it is.
void rankFaultsLast(std::vector<TRankEntry>& ranking, const std::vector<TMindFault>& faults);

// A fault as the results file and a tournament's run channel write it:
// {"plugin", "cycle", "slot", "cause"} and "worker_report" when there is one.
nlohmann::json faultJson(const TMindFault& fault);
// The fault read back; nothing when the value is not one (wrong keys or
// types, texts over 4 KiB, a cycle outside 0 .. maxCycle, a slot outside
// the table).
std::optional<TMindFault> faultFromJson(const nlohmann::json& value, int64_t maxCycle);

TRunRecord recordOf(int run, uint32_t seed, const TBattleOutcome& outcome);

}  // namespace quarvex
