/*
 * Moves connections between the worker threads and the park. Accept takes a slot for the address
 * and calls serve, which answers requests while input is waiting and otherwise parks the
 * connection; when input comes, the park's callback queues serve again. Letting go of the last
 * shared_ptr ends the connection and frees its slot. NewTaskQueue must run before Accept, since it
 * creates the park.
 */
#include "server/rpc/HttpConnections.h"

#include <sys/socket.h>

namespace server {

namespace {

using Clock = std::chrono::steady_clock;

// Set only while serveRequest_ runs, so the static hooks reach the connection of their own worker;
// elsewhere they do nothing.
thread_local HttpConnection* current = nullptr;

// The most the 503 to an address over its count may wait to be sent.
constexpr std::chrono::milliseconds kBusyWrite{200};

}  // namespace

class HttpConnections::Queue : public httplib::TaskQueue {
public:
    Queue(HttpConnections& owner, unsigned threads) : owner_(owner), pool_(threads) {}

    void enqueue(std::function<void()> task) override { pool_.enqueue(std::move(task)); }

    // Parked connections go first: none may come back to a pool that is gone.
    void shutdown() override
    {
        owner_.park_->Stop();
        pool_.shutdown();
        owner_.queue_ = nullptr;
    }

private:
    HttpConnections& owner_;
    httplib::ThreadPool pool_;
};

HttpConnections::HttpConnections(Limits limits, ServeRequest serve, SSL_CTX* tls, std::function<bool()> running)
    : limits_(std::move(limits)), serveRequest_(std::move(serve)), tls_(tls), running_(std::move(running))
{
}

HttpConnections::~HttpConnections() = default;

httplib::TaskQueue* HttpConnections::NewTaskQueue(unsigned threads)
{
    park_ = std::make_unique<HttpConnectionPark>([this](std::shared_ptr<HttpConnection> connection) {
        // std::function needs a copyable callable, which a shared_ptr capture allows. With no
        // queue the connection is simply let go.
        if (Queue* queue = queue_)
            queue->enqueue([this, connection]() mutable { serve(std::move(connection)); });
    });
    auto* queue = new Queue(*this, threads);
    queue_ = queue;
    return queue;
}

void HttpConnections::Accept(int sock)
{
    auto connection = std::make_shared<HttpConnection>(sock, tls_);
    std::string address;
    int port = 0;
    connection->stream.get_remote_ip_and_port(address, port);
    connection->addressSlot = takeSlot(address);
    if (!connection->addressSlot) {
        refuseBusy(*connection);
        return;
    }
    serve(std::move(connection));
}

void HttpConnections::HeadersRead()
{
    if (current)
        current->stream.StartBody();
}

void HttpConnections::CloseAfterReply()
{
    if (current)
        current->closeAfterReply = true;
}

void HttpConnections::serve(std::shared_ptr<HttpConnection> connection)
{
    HttpSocketStream& stream = connection->stream;
    while (running_()) {
        // Buffered bytes have already left the socket, so epoll would not report them; a
        // connection parked with some left could sit until the idle timeout.
        if (!stream.HasBufferedInput() && !stream.ReadableNow()) {
            park_->Park(std::move(connection), Clock::now() + limits_.idleTimeout);
            return;
        }
        if (connection->tls && !connection->handshaken) {
            if (!stream.Handshake(Clock::now() + limits_.readTimeout))
                return;
            connection->handshaken = true;
            continue;
        }
        stream.StartRequest(Clock::now() + limits_.readTimeout, limits_.readTimeout);
        const bool last = ++connection->requests >= limits_.maxRequests;
        bool closed = false;
        current = connection.get();
        const bool served = serveRequest_(stream, last, closed);
        current = nullptr;
        if (connection->closeAfterReply) {
            // Closing a socket with unread input makes TCP reset the connection, which can destroy
            // the reply before the client reads it. Part of the body is therefore read off first,
            // bounded in size and time.
            stream.DrainAndClose(limits_.drainBytes, Clock::now() + limits_.readTimeout);
            return;
        }
        if (!served || closed || last || stream.TimedOut())
            return;
    }
}

// A slot of the address's count, given back when the last holder lets go;
// null when the address holds its limit already.
std::shared_ptr<void> HttpConnections::takeSlot(const std::string& address)
{
    std::lock_guard lock(addressesMutex_);
    unsigned& count = addresses_[address];
    // With a limit of 2, a third connection finds count at 2 and gets null until one of the others
    // ends. With a limit of 0 connections are still counted, but none is refused.
    if (limits_.maxPerAddress > 0 && count >= limits_.maxPerAddress)
        return nullptr;
    ++count;
    // The pointer is never dereferenced: this only makes it non-null for Accept's test, and the
    // deleter does the work. The deleter uses the mutex and the map, so this object must outlive
    // every slot.
    return std::shared_ptr<void>(static_cast<void*>(this), [this, address](void*) {
        std::lock_guard release(addressesMutex_);
        if (--addresses_[address] == 0)
            addresses_.erase(address);
    });
}

void HttpConnections::refuseBusy(HttpConnection& connection) const
{
    // A TLS client has not completed its handshake yet and could not read a plain reply, so it
    // gets none.
    if (!connection.tls) {
        const std::string reply = "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\n"
                                  "Connection: close\r\nContent-Length: " +
                                  std::to_string(limits_.busyReply.size()) + "\r\n\r\n" + limits_.busyReply;
        connection.stream.StartRequest(Clock::now() + kBusyWrite, kBusyWrite);
        for (std::size_t sent = 0; sent < reply.size();) {
            const ssize_t n = connection.stream.write(reply.data() + sent, reply.size() - sent);
            if (n <= 0)
                break;
            sent += static_cast<std::size_t>(n);
        }
    }
    // Nothing drained: a thread never waits on a client that is over its count.
    connection.stream.DrainAndClose(0, Clock::now());
}

}  // namespace server
