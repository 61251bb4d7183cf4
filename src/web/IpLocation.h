// The machine's public IP address and location, asked of the IP-location service whose host
// is a deployment setting (IpLocationHost).
#pragma once
#include <string>

namespace jc {

// Returns the address; location receives the location name. Both empty when the service
// cannot be reached or its reply lacks the fields.
std::string QueryPublicIpLocation(std::string& location);

}  // namespace jc
