// The operator's commands on the control port, looked up by name in one table that HELP
// lists too.
#pragma once
#include <string>

namespace jc::ref {

struct ServiceState;

// Runs one control line against the state; the whole reply, data lines and closing line.
std::string RunOperatorCommand(ServiceState& state, const std::string& line);

}  // namespace jc::ref
