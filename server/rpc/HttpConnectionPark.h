#pragma once
// Keeps the connections that wait for a request off the worker threads:
// one thread polls them all and hands each back (Resume) as soon as it has
// something to read, or closes it once it stays silent past its deadline.
// Idle keep-alive connections and clients that connect and send nothing
// then cost a socket, never a thread.
//
// Thread-safe. After Stop, parked connections are closed and Park closes
// what it is given.

#include "server/rpc/HttpConnection.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace server {

class HttpConnectionPark {
public:
    using Resume = std::function<void(std::shared_ptr<HttpConnection>)>;

    // Raises plat::EInOutError when the system gives no poller.
    explicit HttpConnectionPark(Resume resume);
    ~HttpConnectionPark();
    HttpConnectionPark(const HttpConnectionPark&) = delete;
    HttpConnectionPark& operator=(const HttpConnectionPark&) = delete;

    void Park(std::shared_ptr<HttpConnection> connection, std::chrono::steady_clock::time_point deadline);
    void Stop();

private:
    struct Parked {
        std::shared_ptr<HttpConnection> connection;
        std::chrono::steady_clock::time_point deadline;
    };

    void run();
    void closeExpired();

    Resume resume_;
    int epoll_ = -1;
    int wake_ = -1;
    std::mutex mutex_;
    std::map<int, Parked> parked_;
    bool stopped_ = false;
    std::thread thread_;
};

}  // namespace server
