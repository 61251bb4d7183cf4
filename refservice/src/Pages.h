// The pages the client's panes load: the live-TV page on the partner's address, the players
// and the parking page on the vendor's. Each is a small page of its own in GBK.
#pragma once
#include <optional>
#include <string>

namespace jc::ref {

// The page for a request target: matched on the whole target, or on its path alone (the
// query is the pane's business); nothing when no page has that path.
std::optional<std::string> PageFor(const std::string& target);

}  // namespace jc::ref
