#pragma once
// The byte stream of one accepted HTTP connection, plain or TLS, on a
// non-blocking socket. Every read waits at most until the request's
// deadline and every write at most `idle`: a client that trickles its
// headers, stalls its body or stops reading is cut off instead of holding a
// worker thread. A body must also keep up a minimum rate once its grace
// (the read timeout) is over.
//
// Owns the socket and the TLS session: the destructor closes both.
// Reads and writes answer -1 on a timeout or an error (TimedOut tells which).

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace server {

class HttpSocketStream : public httplib::Stream {
public:
    using Clock = std::chrono::steady_clock;

    // tls: the server's context, null for plain HTTP.
    HttpSocketStream(int sock, SSL_CTX* tls);
    ~HttpSocketStream() override;
    HttpSocketStream(const HttpSocketStream&) = delete;
    HttpSocketStream& operator=(const HttpSocketStream&) = delete;

    // TLS: completes the handshake by `deadline`; false when it fails (plain: true).
    bool Handshake(Clock::time_point deadline);
    // Bytes received and not yet read: a pipelined request, a TLS record.
    bool HasBufferedInput() const;
    bool ReadableNow() const;

    // A new request: its headers must be in by `deadline`.
    void StartRequest(Clock::time_point deadline, std::chrono::milliseconds idle);
    // Its headers are in: the body may take as long as it keeps its rate.
    void StartBody();
    bool TimedOut() const { return timedOut_; }

    // Closes after a reply whose request was not read to its end: the
    // client still sending would otherwise get a reset in place of the
    // reply. Reads and drops up to `bytes` until `deadline`.
    void DrainAndClose(std::size_t bytes, Clock::time_point deadline);

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return sock_; }

private:
    Clock::time_point readDeadline() const;
    bool waitFor(short events, Clock::time_point until) const;
    ssize_t receive(char* ptr, std::size_t size);
    void close();

    int sock_;
    SSL* ssl_ = nullptr;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    Clock::time_point deadline_;
    std::chrono::milliseconds idle_{5000};
    bool inBody_ = false;
    Clock::time_point bodyStart_;
    std::size_t bodyBytes_ = 0;
    mutable bool timedOut_ = false;
};

}  // namespace server
