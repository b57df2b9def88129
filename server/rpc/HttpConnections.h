#pragma once
// How the HTTP server holds its connections: a worker thread serves a
// connection only while it has a request to read; between requests the
// connection waits in a park that costs no thread. Each request's headers
// must arrive within the read timeout, a connection silent for the idle
// timeout is closed, and one address holds at most so many connections at
// once (one more is answered 503 and closed).
//
// The server (a subclass of httplib's) hands every accepted socket to
// Accept on its task queue, which NewTaskQueue makes, and serves one
// request with ServeRequest. Its handlers speak to the connection they run
// on through the static hooks below.

#include "server/rpc/HttpConnection.h"
#include "server/rpc/HttpConnectionPark.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace server {

class HttpConnections {
public:
    struct Limits {
        std::chrono::milliseconds readTimeout{10'000};
        std::chrono::milliseconds idleTimeout{30'000};
        unsigned maxPerAddress = 0;    // 0: any number
        std::size_t maxRequests = 1000;  // on one connection, then it is closed
        std::size_t drainBytes = std::size_t{1} << 20;  // read and dropped after a refusal
        std::string busyReply;  // the 503's body (JSON) past maxPerAddress
    };
    // Serves one request from the stream: httplib's process_request.
    using ServeRequest = std::function<bool(httplib::Stream& stream, bool lastRequest, bool& connectionClosed)>;

    // tls: the server's context, null for plain HTTP. running: false once
    // the server stops, and connections end after their current request.
    HttpConnections(Limits limits, ServeRequest serve, SSL_CTX* tls, std::function<bool()> running);
    ~HttpConnections();
    HttpConnections(const HttpConnections&) = delete;
    HttpConnections& operator=(const HttpConnections&) = delete;

    // The server's queue of `threads` workers; it stops the park when it shuts down.
    httplib::TaskQueue* NewTaskQueue(unsigned threads);
    // On a worker: takes over the socket, served now or parked.
    void Accept(int sock);

    // From a handler: the request's headers are in, its body may follow.
    static void HeadersRead();
    // From a handler: the request's body will not be read; the connection
    // ends after the reply.
    static void CloseAfterReply();

private:
    class Queue;

    void serve(std::shared_ptr<HttpConnection> connection);
    std::shared_ptr<void> takeSlot(const std::string& address);
    void refuseBusy(HttpConnection& connection) const;

    Limits limits_;
    ServeRequest serveRequest_;
    SSL_CTX* tls_;
    std::function<bool()> running_;
    std::atomic<Queue*> queue_{nullptr};
    std::unique_ptr<HttpConnectionPark> park_;
    std::mutex addressesMutex_;
    std::map<std::string, unsigned> addresses_;
};

}  // namespace server
