// The operator's commands on the control port, looked up by name in one table that HELP
// lists too.
#pragma once
#include <functional>
#include <string>

namespace jc::ref {

struct ServiceState;

// Runs one control line against the state and gives answer the whole reply, data lines and
// closing line: before it returns, or later when the command waits for the store.
void RunOperatorCommand(ServiceState& state, const std::string& line, std::function<void(std::string)> answer);

}  // namespace jc::ref
