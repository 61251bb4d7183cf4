// The machine's public IP address and location, asked of the IP-location service.
#pragma once
#include <string>

namespace jc {

// Asks the service at host ("host[:port]", the deployment's IpLocationHost) and returns the
// address; location receives the location name. Both empty when the service cannot be reached
// or its reply lacks the fields.
std::string QueryPublicIpLocation(const std::string& host, std::string& location);

}  // namespace jc
