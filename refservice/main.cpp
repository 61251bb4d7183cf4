// jc-refservice: serves the client's protocol and pages (default), or, as "jc-refservice ctl",
// sends one command to a running service's control port and prints the reply.
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "Config.h"
#include "ControlCommand.h"
#include "RefService.h"
#include "Text.h"

namespace {

// Each client holds up to two connections and a test may start hundreds of them.
void RaiseDescriptorLimit() {
    rlimit r{};
    if (getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur < r.rlim_max) {
        r.rlim_cur = r.rlim_max;
        setrlimit(RLIMIT_NOFILE, &r);
    }
}

int Serve(const std::vector<std::string>& args) {
    jc::ref::Config config;
    std::string error;
    if (!jc::ref::ParseConfig(args, config, error)) {
        std::fprintf(stderr, "jc-refservice: %s\n%s", error.c_str(), jc::ref::ConfigUsage().c_str());
        return 2;
    }
    RaiseDescriptorLimit();
    // Signals are taken by sigwait below; the service's thread inherits the mask.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    signal(SIGPIPE, SIG_IGN);

    jc::ref::RefService service(config);
    if (!service.Start(error)) {
        std::fprintf(stderr, "jc-refservice: %s\n", error.c_str());
        return 1;
    }
    auto p = service.BoundPorts();
    std::printf("jc-refservice ready session=%u submit=%u http=%u control=%u data=%s\n", p.session, p.submit,
                p.http, p.control, config.dataDir.c_str());
    std::fflush(stdout);
    int sig = 0;
    sigwait(&stop, &sig);
    service.Stop();
    return 0;
}

// Words written "gbk:TEXT" are turned into the hex of TEXT's GBK bytes, so an operator can
// type "jc-refservice ctl PUSH gbk:标题 gbk:内容 gbk:http://example.org/".
int Control(const std::vector<std::string>& args) {
    std::string host = "127.0.0.1";
    unsigned port = 52100;
    size_t i = 0;
    for (; i < args.size(); ++i) {
        if (args[i] == "--host" && i + 1 < args.size()) {
            host = args[++i];
        } else if (args[i] == "--control-port" && i + 1 < args.size()) {
            std::string v = args[++i];
            if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos || v.size() > 5 ||
                std::stoul(v) == 0 || std::stoul(v) > 65535) {
                std::fprintf(stderr, "jc-refservice ctl: bad control port '%s'\n", v.c_str());
                return 2;
            }
            port = static_cast<unsigned>(std::stoul(v));
        } else {
            break;
        }
    }
    if (i == args.size()) {
        std::fprintf(stderr, "jc-refservice ctl: no command given (try HELP)\n");
        return 2;
    }
    std::string line;
    for (; i < args.size(); ++i) {
        std::string word = args[i];
        if (word.rfind("gbk:", 0) == 0) {
            auto gbk = jc::ref::Convert(word.substr(4), "GBK", "UTF-8");
            if (!gbk) {
                std::fprintf(stderr, "jc-refservice ctl: '%s' has no GBK form\n", word.c_str());
                return 2;
            }
            word = jc::ref::HexPayload(*gbk);
        }
        if (!line.empty()) line += ' ';
        line += word;
    }
    jc::ref::ControlClient client;
    std::string error;
    if (!client.Connect(host, static_cast<unsigned short>(port), error, 10000)) {
        std::fprintf(stderr, "jc-refservice ctl: %s\n", error.c_str());
        return 3;
    }
    auto r = client.Command(line);
    for (const auto& d : r.data) std::cout << d << '\n';
    if (r.ok) {
        std::cout << (r.status.empty() ? "OK" : "OK " + r.status) << '\n';
        return 0;
    }
    std::cerr << "ERR " << r.status << '\n';
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(jc::ref::ConfigUsage().c_str(), stdout);
        return 0;
    }
    if (!args.empty() && args[0] == "ctl") return Control({args.begin() + 1, args.end()});
    return Serve(args);
}
