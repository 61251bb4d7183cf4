/*
 * Splits a control line into a command and its arguments, and runs the client end of the same
 * protocol over a blocking socket. Connect must succeed before Command, which sends one line and
 * then collects data lines until a closing line comes. Bytes received past the closing line stay
 * in in_ for the next Command. A transport failure closes the socket and empties in_, so a new
 * Connect is needed after it.
 */
#include "ControlCommand.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <sstream>

namespace jc::ref {

// Only the command word is upper-cased: "push 6162 - -" gives PUSH with the arguments "6162", "-"
// and "-". A blank line gives an empty command.
ControlRequest ParseControlLine(const std::string& line) {
    ControlRequest r;
    std::istringstream in(line);
    std::string word;
    if (in >> word) {
        for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        r.command = word;
    }
    while (in >> word) r.args.push_back(word);
    return r;
}

ControlClient::~ControlClient() { Close(); }

void ControlClient::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    in_.clear();
}

bool ControlClient::Connect(const std::string& host, unsigned short port, std::string& error, int timeoutMs) {
    Close();
    timeoutMs_ = timeoutMs;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    int rc = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list);
    if (rc != 0) {
        error = "cannot resolve " + host + ": " + gai_strerror(rc);
        return false;
    }
    // Set before the first try and extended by each refused address, so error holds text even
    // after a success; the return value decides.
    error = "cannot connect to " + host + ":" + std::to_string(port);
    for (addrinfo* ai = list; ai; ai = ai->ai_next) {
        int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
        if (fd < 0) continue;
        if (::connect(fd, ai->ai_addr, ai->ai_addrlen) == 0) {
            fd_ = fd;
            break;
        }
        error += std::string(": ") + std::strerror(errno);
        ::close(fd);
    }
    freeaddrinfo(list);
    return fd_ >= 0;
}

ControlResponse ControlClient::Command(const std::string& line) {
    ControlResponse r;
    if (fd_ < 0) {
        r.status = "not connected";
        return r;
    }
    // The line must hold no newline of its own: it would count as two commands, and the second
    // reply would be taken for that of the next Command.
    std::string out = line + "\n";
    for (size_t sent = 0; sent < out.size();) {
        ssize_t n = ::send(fd_, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            r.status = std::string("send failed: ") + std::strerror(errno);
            Close();
            return r;
        }
        sent += static_cast<size_t>(n);
    }
    char buf[65536];
    for (;;) {
        size_t nl;
        while ((nl = in_.find('\n')) != std::string::npos) {
            std::string l = in_.substr(0, nl);
            in_.erase(0, nl + 1);
            if (l.rfind("= ", 0) == 0) {
                r.data.push_back(l.substr(2));
            } else if (l == "OK" || l.rfind("OK ", 0) == 0) {
                r.ok = true;
                // "OK 12" gives the status "12", and a bare "OK" an empty one.
                r.status = l.size() > 3 ? l.substr(3) : std::string();
                return r;
            } else {
                r.status = l.rfind("ERR ", 0) == 0 ? l.substr(4) : "unexpected reply line: " + l;
                return r;
            }
        }
        pollfd p{fd_, POLLIN, 0};
        // The timeout covers each wait for bytes, not the whole reply.
        int ready = ::poll(&p, 1, timeoutMs_);
        if (ready <= 0) {
            r.status = ready == 0 ? "no reply in time" : std::string("poll failed: ") + std::strerror(errno);
            Close();
            return r;
        }
        ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n <= 0) {
            r.status = "connection closed";
            Close();
            return r;
        }
        in_.append(buf, static_cast<size_t>(n));
    }
}

}  // namespace jc::ref
