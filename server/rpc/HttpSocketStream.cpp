/*
 * Carries the bytes of one connection over a non-blocking socket, through OpenSSL when there is a
 * session and with recv and send otherwise. Each transfer is tried first, and only when it would
 * block does waitFor poll the socket until a time limit. StartRequest and StartBody set the state
 * from which readDeadline works out that limit for receive, so they must be called as a request
 * moves from headers to body. Small reads pass through buffer_, which outlives a request and so
 * keeps the start of a pipelined one.
 */
#include "server/rpc/HttpSocketStream.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace server {

namespace {

constexpr std::size_t kBufferBytes = 16 * 1024;
// The slowest body still served once its grace is over: far below any real
// link, far above a client that trickles bytes to hold a thread.
constexpr std::size_t kMinBodyBytesPerSecond = 8 * 1024;

// Any other address family gives an empty ip and leaves port as the caller set it.
void addressOf(const sockaddr_storage& a, std::string& ip, int& port)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (a.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(a);
        inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        port = ntohs(v4.sin_port);
    } else if (a.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(a);
        inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
    }
    ip = text;
}

}  // namespace

HttpSocketStream::HttpSocketStream(int sock, SSL_CTX* tls) : sock_(sock), buffer_(kBufferBytes)
{
    const int flags = fcntl(sock_, F_GETFL, 0);
    fcntl(sock_, F_SETFL, flags | O_NONBLOCK);
    if (tls) {
        ssl_ = SSL_new(tls);
        if (ssl_) {
            SSL_set_fd(ssl_, sock_);
            SSL_set_accept_state(ssl_);
            // A write may take only part of the data, and a retry after a wait may pass another
            // address for the same bytes; without these modes OpenSSL would refuse such a retry.
            SSL_set_mode(ssl_, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
        }
    }
    deadline_ = Clock::now() + idle_;
}

HttpSocketStream::~HttpSocketStream()
{
    close();
}

bool HttpSocketStream::Handshake(Clock::time_point deadline)
{
    if (!ssl_)
        return true;
    for (;;) {
        const int r = SSL_do_handshake(ssl_);
        if (r == 1)
            return true;
        const int error = SSL_get_error(ssl_, r);
        // TLS may need either direction at any step, so the wait follows what OpenSSL asks for;
        // any other error ends the handshake at once.
        if (error == SSL_ERROR_WANT_READ ? !waitFor(POLLIN, deadline)
            : error == SSL_ERROR_WANT_WRITE ? !waitFor(POLLOUT, deadline)
                                            : true)
            return false;
    }
}

bool HttpSocketStream::HasBufferedInput() const
{
    // Both places must be checked, since poll sees only the socket: bytes already taken into
    // buffer_ or decrypted by OpenSSL would not wake it.
    return begin_ < end_ || (ssl_ && SSL_pending(ssl_) > 0);
}

bool HttpSocketStream::ReadableNow() const
{
    // A zero timeout makes this a glance without waiting. A hangup or socket error also counts as
    // readable, and the next read reports it.
    pollfd p{sock_, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
}

void HttpSocketStream::StartRequest(Clock::time_point deadline, std::chrono::milliseconds idle)
{
    deadline_ = deadline;
    idle_ = idle;
    inBody_ = false;
    timedOut_ = false;
}

void HttpSocketStream::StartBody()
{
    inBody_ = true;
    bodyStart_ = Clock::now();
    bodyBytes_ = 0;
}

void HttpSocketStream::DrainAndClose(std::size_t bytes, Clock::time_point deadline)
{
    if (sock_ < 0)
        return;
    if (ssl_)
        SSL_shutdown(ssl_);
    // Ends the sending side after the reply while receiving stays possible.
    shutdown(sock_, SHUT_WR);
    char scrap[kBufferBytes];
    while (bytes > 0 && waitFor(POLLIN, deadline)) {
        // Reads the raw socket even under TLS: the bytes are dropped, so they need no decrypting,
        // and `bytes` then counts encrypted ones.
        const ssize_t n = recv(sock_, scrap, std::min(bytes, sizeof scrap), 0);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
            break;
        if (n > 0)
            bytes -= static_cast<std::size_t>(n);
    }
    close();
}

bool HttpSocketStream::is_readable() const
{
    return HasBufferedInput() || waitFor(POLLIN, readDeadline());
}

bool HttpSocketStream::is_writable() const
{
    return waitFor(POLLOUT, Clock::now() + idle_);
}

ssize_t HttpSocketStream::read(char* ptr, size_t size)
{
    // The socket is read only once the buffer is empty, which keeps the bytes in order. The result
    // may be shorter than `size`.
    if (begin_ == end_) {
        // Large reads (a body) go straight to the caller.
        if (size >= buffer_.size())
            return receive(ptr, size);
        const ssize_t n = receive(buffer_.data(), buffer_.size());
        if (n <= 0)
            return n;
        begin_ = 0;
        end_ = static_cast<std::size_t>(n);
    }
    const std::size_t n = std::min(size, end_ - begin_);
    std::memcpy(ptr, buffer_.data() + begin_, n);
    begin_ += n;
    return static_cast<ssize_t>(n);
}

ssize_t HttpSocketStream::write(const char* ptr, size_t size)
{
    for (;;) {
        // Taken anew on each pass, so the limit applies to each wait. A partial write returns its
        // count and the caller sends the rest.
        const auto until = Clock::now() + idle_;
        if (ssl_) {
            const int n = SSL_write(ssl_, ptr, static_cast<int>(std::min<std::size_t>(size, 1 << 30)));
            if (n > 0)
                return n;
            const int error = SSL_get_error(ssl_, n);
            if (error == SSL_ERROR_WANT_READ ? !waitFor(POLLIN, until)
                : error == SSL_ERROR_WANT_WRITE ? !waitFor(POLLOUT, until)
                                                : true)
                return -1;
            continue;
        }
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE, which
        // would by default end the process.
        const ssize_t n = send(sock_, ptr, size, MSG_NOSIGNAL);
        if (n >= 0)
            return n;
        if ((errno != EAGAIN && errno != EINTR) || !waitFor(POLLOUT, until))
            return -1;
    }
}

void HttpSocketStream::get_remote_ip_and_port(std::string& ip, int& port) const
{
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    if (getpeername(sock_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        addressOf(a, ip, port);
}

void HttpSocketStream::get_local_ip_and_port(std::string& ip, int& port) const
{
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    if (getsockname(sock_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        addressOf(a, ip, port);
}

HttpSocketStream::Clock::time_point HttpSocketStream::readDeadline() const
{
    const Clock::time_point silence = Clock::now() + idle_;
    if (!inBody_)
        return std::min(deadline_, silence);
    // Each 8 KiB received earns one second on top of the grace. With idle_ at 10 s and 80 KiB
    // received, the body has until 20 s after its start, though a silence of 10 s still ends it
    // sooner. Body bytes that arrived in the buffer along with the headers earn nothing.
    const auto earned = std::chrono::milliseconds(bodyBytes_ * 1000 / kMinBodyBytesPerSecond);
    return std::min(bodyStart_ + idle_ + earned, silence);
}

bool HttpSocketStream::waitFor(short events, Clock::time_point until) const
{
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        // A remainder under one millisecond is truncated to zero and counts as expired. Only this
        // path sets timedOut_, so a poll failure is not taken for a timeout.
        if (left <= 0) {
            timedOut_ = true;
            return false;
        }
        pollfd p{sock_, events, 0};
        // Waits in slices of at most a second, which also keeps the value within poll's int; the
        // loop then measures the time left again.
        const int r = poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000)));
        if (r > 0)
            return true;
        if (r < 0 && errno != EINTR)
            return false;
    }
}

ssize_t HttpSocketStream::receive(char* ptr, std::size_t size)
{
    for (;;) {
        const auto until = readDeadline();
        ssize_t n = 0;
        if (ssl_) {
            const int r = SSL_read(ssl_, ptr, static_cast<int>(std::min<std::size_t>(size, 1 << 30)));
            if (r <= 0) {
                const int error = SSL_get_error(ssl_, r);
                // The peer closed its TLS side in order: reported as 0, just as recv reports the
                // end of a plain connection.
                if (error == SSL_ERROR_ZERO_RETURN)
                    return 0;
                if (error == SSL_ERROR_WANT_READ ? !waitFor(POLLIN, until)
                    : error == SSL_ERROR_WANT_WRITE ? !waitFor(POLLOUT, until)
                                                    : true)
                    return -1;
                continue;
            }
            n = r;
        } else {
            n = recv(sock_, ptr, size, 0);
            if (n < 0) {
                if ((errno != EAGAIN && errno != EINTR) || !waitFor(POLLIN, until))
                    return -1;
                continue;
            }
        }
        if (inBody_)
            bodyBytes_ += static_cast<std::size_t>(n);
        return n;
    }
}

void HttpSocketStream::close()
{
    // The session is freed first, while its descriptor is still open; SSL_set_fd leaves the
    // closing of the socket to this class. Resetting both members makes a second call harmless, as
    // when the destructor follows DrainAndClose.
    if (ssl_) {
        SSL_free(ssl_);
        ssl_ = nullptr;
    }
    if (sock_ >= 0) {
        ::close(sock_);
        sock_ = -1;
    }
}

}  // namespace server
