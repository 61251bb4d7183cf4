// The answers of the HTTP port, tried in a fixed order: the operator's test routes, the
// IP-location reply, the pages, and 404 for anything else.
#pragma once
#include <string>

#include "HttpRequestReader.h"

namespace jc::ref {

struct ServiceState;

// The whole response to one request, from the status line on. closeAfter comes in true when
// the request asks for the connection to end (or was malformed); a route may set it.
std::string AnswerHttp(ServiceState& state, const HttpRequest& r, const std::string& peer,
                       bool& closeAfter);

}  // namespace jc::ref
