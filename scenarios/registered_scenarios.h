// The check executable's scenarios: the fixed list that scenarios.cpp defines.
#ifndef SCENARIOS_REGISTERED_SCENARIOS_H_
#define SCENARIOS_REGISTERED_SCENARIOS_H_

#include <span>

#include "scenarios/registration.h"

namespace scenarios {

// Every scenario, sorted by registered name, each with the file and line of its definition. The
// list and the records it points to live as long as the program.
std::span<const ScenarioRecord> registered_scenarios();

}  // namespace scenarios

#endif  // SCENARIOS_REGISTERED_SCENARIOS_H_
