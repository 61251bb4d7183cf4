/*
 * Runs the service on one event loop and one thread. Start opens the store, loads the portal,
 * binds four ports, arms an accept on each and then launches the thread; every accepted socket
 * becomes a connection object working on the one shared ServiceState. Stop hands the teardown to
 * the loop, waits for the thread and closes the store last. Start and Stop take no lock, so they
 * must not overlap.
 */
#include "RefService.h"

#include <asio.hpp>

#include <chrono>
#include <thread>
#include <type_traits>

#include "ControlConnection.h"
#include "HttpConnection.h"
#include "ServiceState.h"
#include "SessionConnection.h"
#include "SubmissionConnection.h"

namespace jc::ref {

using asio::ip::tcp;

struct RefService::Impl {
    explicit Impl(Config c) : state(std::move(c)) {}

    bool Listen(tcp::acceptor& a, const std::string& host, uint16_t port, const char* what, uint16_t& bound,
                std::string& error);
    template <typename Kind>
    void Accept(tcp::acceptor& a);
    void CloseAll();

    ServiceState state;
    // Members are destroyed in reverse order: the acceptors go while io exists, and handlers still
    // held by io go while state exists.
    asio::io_context io;
    tcp::acceptor sessionAcceptor{io}, submitAcceptor{io}, httpAcceptor{io}, controlAcceptor{io};
    std::thread thread;
    bool running = false;
};

bool RefService::Impl::Listen(tcp::acceptor& a, const std::string& host, uint16_t port, const char* what,
                              uint16_t& bound, std::string& error) {
    asio::error_code ec;
    // Only numeric addresses pass, as make_address resolves no names: "localhost" ends in the
    // error below.
    auto address = asio::ip::make_address(host, ec);
    if (ec) {
        error = "bad listen address '" + host + "' for the " + what + " port";
        return false;
    }
    tcp::endpoint ep(address, port);
    std::string where = host + ":" + std::to_string(port) + " (" + what + ")";
    a.open(ep.protocol(), ec);
    // Each step runs only if the one before succeeded, so ec keeps the first failure. The option
    // has to be set before bind to have an effect.
    if (!ec) a.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) a.bind(ep, ec);
    if (!ec) a.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        error = "cannot listen on " + where + ": " + ec.message();
        asio::error_code ignored;
        a.close(ignored);
        return false;
    }
    // Read back from the socket because with port 0 the system picks the number.
    bound = a.local_endpoint(ec).port();
    return true;
}

// Keeps one accept pending per acceptor: the handler starts the next one itself, directly or
// through the timer, until the acceptor is closed.
template <typename Kind>
void RefService::Impl::Accept(tcp::acceptor& a) {
    a.async_accept([this, &a](const asio::error_code& ec, tcp::socket s) {
        // Closing the acceptor completes the pending accept too; returning here ends the chain.
        if (!a.is_open()) return;
        if (ec) {
            // Out of descriptors and the like: try again shortly instead of spinning.
            auto t = std::make_shared<asio::steady_timer>(io, std::chrono::milliseconds(100));
            // The handler holds the timer's shared_ptr; without it the timer would be destroyed at
            // once and its wait cancelled.
            t->async_wait([this, &a, t](const asio::error_code&) {
                if (a.is_open()) Accept<Kind>(a);
            });
            return;
        }
        auto c = std::make_shared<Kind>(state, std::move(s), state.connections.NextId());
        state.connections.Add(c);
        // The operator's port is never behind the balancer.
        if (state.config.proxyProtocol && !std::is_same_v<Kind, ControlConnection>)
            c->BeginAfterProxyHeader();
        else
            c->Begin();
        Accept<Kind>(a);
    });
}

// Called on the loop's thread by Stop, or by Start before that thread exists. The acceptors close
// first, so no connection is added after the others are closed.
void RefService::Impl::CloseAll() {
    asio::error_code ec;
    for (auto* a : {&sessionAcceptor, &submitAcceptor, &httpAcceptor, &controlAcceptor}) a->close(ec);
    state.connections.CloseAll();
    // Stalled sessions are held only by the state, which outlives the event loop: they go now,
    // while their sockets' loop still exists.
    state.parkedSessions.clear();
}

RefService::RefService(Config config) : impl_(std::make_unique<Impl>(std::move(config))) {}

RefService::~RefService() { Stop(); }

bool RefService::Start(std::string& error) {
    Impl& s = *impl_;
    // A stopped io stays stopped, since nothing here restarts it, so one object serves a single
    // run.
    if (s.running || s.io.stopped()) {
        error = "the service is already running or has been stopped";
        return false;
    }
    const Config& c = s.state.config;
    Ports& p = s.state.ports;
    // Whatever is posted to this executor before the thread starts waits in io until run.
    s.state.store = s.state.MakeStore(s.io.get_executor());
    if (!s.state.store->Open(error)) {
        s.state.store.reset();
        return false;
    }
    // A playlist that cannot be read leaves the portal empty; the service runs all the same.
    std::string playlistMessage;
    s.state.portal.Load(playlistMessage);
    s.state.portalLoaded = true;
    // The chain stops at the first port that fails, and CloseAll also copes with acceptors that
    // were never opened. The control port listens on loopback only.
    if (!s.Listen(s.controlAcceptor, "127.0.0.1", c.controlPort, "control", p.control, error) ||
        !s.Listen(s.sessionAcceptor, c.host, c.sessionPort, "session", p.session, error) ||
        !s.Listen(s.submitAcceptor, c.host, c.submitPort, "submission", p.submit, error) ||
        !s.Listen(s.httpAcceptor, c.host, c.httpPort, "HTTP", p.http, error)) {
        s.CloseAll();
        s.state.store->Close();
        return false;
    }
    // These accepts come before run, which would return at once if it found no work.
    s.Accept<SessionConnection>(s.sessionAcceptor);
    s.Accept<SubmissionConnection>(s.submitAcceptor);
    s.Accept<HttpConnection>(s.httpAcceptor);
    s.Accept<ControlConnection>(s.controlAcceptor);
    s.running = true;
    s.thread = std::thread([&s] { s.io.run(); });
    return true;
}

// Must not be called from a loop handler, because the thread would then join itself.
void RefService::Stop() {
    Impl& s = *impl_;
    if (!s.running) return;
    // Sockets and acceptors are in use on the loop's thread, so they are closed there and not from
    // the caller's.
    asio::post(s.io, [&s] {
        s.CloseAll();
        s.io.stop();
    });
    s.thread.join();
    s.running = false;
    // After the join no handler can still be using the store.
    s.state.store->Close();
}

Ports RefService::BoundPorts() const { return impl_->state.ports; }

}  // namespace jc::ref
