// Start-up settings of the reference service: command-line flags and an optional file of
// "key = value" lines with the same keys (flags given later override earlier ones; the file
// is read where --config stands).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Protocol.h"
#include "portal/Portal.h"

namespace jc::ref {

struct Config {
    std::string host = "127.0.0.1";  // where the session, submission and HTTP ports listen
    // 0 lets the system pick a free port (the ready line tells which).
    uint16_t sessionPort = 52000;
    uint16_t submitPort = 5200;
    uint16_t httpPort = 18080;
    uint16_t controlPort = 52100;  // always on 127.0.0.1
    std::string dataDir = "jc-refservice-data";
    // Empty: submissions in SQLite in dataDir, verdict and refused list in this process only.
    // "postgresql://..." (or "postgres://..."): all of them in that database, shared with every
    // node that names the same one.
    std::string store;
    std::string node;  // this node's name in the shared store (default: host name and pid)
    // Connections on the session, submission and HTTP ports begin with a PROXY protocol
    // (version 1) line naming the viewer's address, as HAProxy's "send-proxy" writes it.
    bool proxyProtocol = false;
    VerdictSetting verdict;            // the verdict a RESET returns to
    std::optional<std::string> cip;    // GBK; unset: the requesting peer's address
    std::string cname;                 // GB2312 bytes
    std::vector<std::string> refused;  // addresses answered "ip禁止" / "ip被封"
    size_t logLimit = 100000;          // records kept per in-memory log
    portal::PortalSettings portal = DefaultPortalSettings();

    // The folders of the build this executable belongs to (pages, sample content, hls.js).
    static portal::PortalSettings DefaultPortalSettings();
};

// Parses flags (argv without the program name) into config. On failure returns false with
// a message fit for the user in error.
bool ParseConfig(const std::vector<std::string>& args, Config& config, std::string& error);
std::string ConfigUsage();

}  // namespace jc::ref
