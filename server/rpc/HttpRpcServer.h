#pragma once
// The application server's HTTP(S) front: POST /rpc/<Method> with
// RpcWire's messages, each call run through the dispatcher on a pool of
// threads. Statuses: 200 with the reply; 400 malformed request or wrong
// argument count; 401 refused session; 404 unknown method or path; 413
// body over the limit; 500 the method failed (its message and kind); 503
// the server is stopping; every failure with a body {"error": "...",
// "kind": "..."}.
//
// Verbose logging writes one line per call: method, status, duration and
// peer; never a header, an argument, a password or a token.
//
// Listen raises plat::EInOutError when the address cannot be bound or the
// certificate and key do not load. The destructor stops the server.

#include "data/ConnectionTarget.h"
#include "server/rpc/RpcDispatcher.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace server {

class HttpRpcServer {
public:
    struct Options {
        std::string host = "127.0.0.1";  // other interfaces only when asked
        int port = data::ConnectionTarget::kDefaultPort;  // 0: any free port (see Port())
        std::string tlsCertFile;         // PEM; with tlsKeyFile, HTTPS
        std::string tlsKeyFile;
        std::size_t maxBodyBytes = std::size_t{64} << 20;
        unsigned threads = 0;  // 0: from the machine's processors
        // A request's headers must arrive within readTimeout, and its body
        // may not fall silent for longer; a connection that waits longer
        // than idleTimeout for its next request is closed. Waiting
        // connections hold no thread.
        std::chrono::milliseconds readTimeout{10'000};
        std::chrono::milliseconds idleTimeout{30'000};
        unsigned maxConnectionsPerAddress = 128;  // 0: any number
        bool verbose = false;
        // How long Stop waits for the calls under way; new ones get 503.
        std::chrono::milliseconds stopGrace{30'000};
        std::function<void(const std::string&)> log;  // default: standard error
    };

    HttpRpcServer(std::shared_ptr<const RpcDispatcher> dispatcher, Options options);
    // Not owning: the dispatcher must outlive the server.
    HttpRpcServer(const RpcDispatcher& dispatcher, Options options);
    ~HttpRpcServer();
    HttpRpcServer(const HttpRpcServer&) = delete;
    HttpRpcServer& operator=(const HttpRpcServer&) = delete;

    // Binds and serves on background threads; returns the bound port.
    int Listen();
    // Refuses new calls, waits (up to stopGrace) for those under way to
    // finish their replies, then stops accepting and joins the threads.
    void Stop();
    int Port() const;
    bool Running() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace server
