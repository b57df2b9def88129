/*
 * Waits on idle sockets with epoll from a single thread. Park registers a socket and its deadline
 * under mutex_; run takes out those with input, passes them to resume_ outside the lock, and drops
 * those past their deadline. Stop sets stopped_, wakes the thread through the eventfd, joins it
 * and lets go of the rest.
 */
#include "server/rpc/HttpConnectionPark.h"

#include "platform/Exception.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <vector>

namespace server {

namespace {

constexpr int kTickMs = 100;  // how late a silent connection may be closed

}  // namespace

HttpConnectionPark::HttpConnectionPark(Resume resume)
    : resume_(std::move(resume)), epoll_(epoll_create1(EPOLL_CLOEXEC)), wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.fd = wake_;
    // The destructor does not run when a constructor throws, so both descriptors are closed by
    // hand here.
    if (epoll_ < 0 || wake_ < 0 || epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &e) != 0) {
        if (epoll_ >= 0)
            close(epoll_);
        if (wake_ >= 0)
            close(wake_);
        throw plat::EInOutError("No fue posible preparar la espera de las conexiones HTTP");
    }
    thread_ = std::thread([this] { run(); });
}

HttpConnectionPark::~HttpConnectionPark()
{
    Stop();
    close(epoll_);
    close(wake_);
}

void HttpConnectionPark::Park(std::shared_ptr<HttpConnection> connection,
                              std::chrono::steady_clock::time_point deadline)
{
    std::lock_guard lock(mutex_);
    if (stopped_)
        return;
    const int fd = connection->stream.socket();
    epoll_event e{};
    e.events = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
    e.data.fd = fd;
    if (epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &e) != 0)
        return;
    // run looks sockets up under the same mutex, so an event that fires right after the
    // registration still finds this entry.
    parked_[fd] = {std::move(connection), deadline};
}

void HttpConnectionPark::Stop()
{
    {
        std::lock_guard lock(mutex_);
        if (stopped_)
            return;
        stopped_ = true;
    }
    // stopped_ is set before this write, so the woken thread sees it and returns. Resume must not
    // call Stop: it runs on the thread joined below.
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(wake_, &one, sizeof one);
    thread_.join();
    std::lock_guard lock(mutex_);
    parked_.clear();
}

void HttpConnectionPark::run()
{
    std::vector<epoll_event> events(256);
    for (;;) {
        const int n = epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), kTickMs);
        std::vector<std::shared_ptr<HttpConnection>> ready;
        {
            std::lock_guard lock(mutex_);
            if (stopped_)
                return;
            for (int i = 0; i < n; ++i) {
                const auto it = parked_.find(events[static_cast<std::size_t>(i)].data.fd);
                if (it == parked_.end())
                    continue;
                // Unregistered before it is handed on, because a later Park adds the same
                // descriptor again and epoll refuses one it already holds.
                epoll_ctl(epoll_, EPOLL_CTL_DEL, it->first, nullptr);
                ready.push_back(std::move(it->second.connection));
                parked_.erase(it);
            }
            closeExpired();
        }
        for (auto& connection : ready)
            resume_(std::move(connection));
    }
}

// Needs mutex_ held. run calls it after taking out the ready sockets, so input already reported
// wins over an expired deadline.
void HttpConnectionPark::closeExpired()
{
    const auto now = std::chrono::steady_clock::now();
    for (auto it = parked_.begin(); it != parked_.end();) {
        if (it->second.deadline > now) {
            ++it;
            continue;
        }
        epoll_ctl(epoll_, EPOLL_CTL_DEL, it->first, nullptr);
        it = parked_.erase(it);
    }
}

}  // namespace server
