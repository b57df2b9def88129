#include "server/rpc/HttpRpcServer.h"

#include "data/ERpcError.h"
#include "data/RpcFault.h"
#include "data/RpcWire.h"
#include "platform/Exception.h"
#include "platform/StrUtils.h"
#include "server/rpc/HttpConnections.h"

#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#include <httplib.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>
#include <type_traits>

namespace server {

using data::RpcFault;
namespace RpcStatus = data::RpcStatus;
using data::RpcWire;

namespace {

constexpr const char* kJson = "application/json";

std::string bearerToken(const std::string& authorization)
{
    constexpr std::string_view kBearer = "Bearer ";
    if (authorization.size() <= kBearer.size() || authorization.compare(0, kBearer.size(), kBearer) != 0)
        return {};
    return authorization.substr(kBearer.size());
}

void setJson(httplib::Response& res, std::string body)
{
    res.body = std::move(body);
    res.set_header("Content-Type", kJson);
}

void setFault(httplib::Response& res, const RpcFault& fault)
{
    res.status = fault.status;
    setJson(res, RpcWire::EncodeFault(fault));
}

unsigned poolSize(unsigned asked)
{
    // Threads serve calls under way only (waiting connections are parked);
    // each worker thread of a report run keeps one busy: room for several runs.
    return asked > 0 ? asked : std::max(8u, 2 * std::thread::hardware_concurrency());
}

// Replies up to this size keep their buffer on the thread for the next
// call; a larger one is given back, and the heap's free memory with it.
constexpr std::size_t kKeptReplyBytes = std::size_t{4} << 20;
// A call that ran this long most likely read or built much, answered or
// refused: the heap's free memory goes back to the system after it too.
constexpr std::chrono::milliseconds kLongCall{250};

bool isRpcPath(const std::string& path)
{
    constexpr std::string_view kPrefix = "/rpc/";
    if (path.size() <= kPrefix.size() || path.size() > kPrefix.size() + 128 || path.rfind(kPrefix, 0) != 0)
        return false;
    return std::all_of(path.begin() + kPrefix.size(), path.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

bool isDecimal(const std::string& text)
{
    return !text.empty() && text.size() <= 18 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// httplib's server whose accepted sockets are served by HttpConnections:
// bounded reads, parked idle connections, a count per address.
template <class Base>
class GuardedServer : public Base {
public:
    template <class... Args>
    GuardedServer(HttpConnections::Limits limits, unsigned threads, Args&&... args)
        : Base(std::forward<Args>(args)...),
          connections_(
              std::move(limits),
              [this](httplib::Stream& stream, bool last, bool& closed) {
                  return this->process_request(stream, last, closed, {});
              },
              tlsContext(), [this] { return this->svr_sock_ != INVALID_SOCKET; })
    {
        this->new_task_queue = [this, threads] { return connections_.NewTaskQueue(threads); };
    }

private:
    SSL_CTX* tlsContext() const
    {
        if constexpr (std::is_base_of_v<httplib::SSLServer, Base>)
            return this->ssl_context();
        else
            return nullptr;
    }

    bool process_and_close_socket(socket_t sock) override
    {
        connections_.Accept(sock);
        return true;
    }

    HttpConnections connections_;
};

}  // namespace

struct HttpRpcServer::Impl {
    std::shared_ptr<const RpcDispatcher> dispatcher;
    Options options;
    std::unique_ptr<httplib::Server> http;
    std::thread loop;
    int port = 0;
    // Calls between their start and the end of their reply: Stop waits for
    // them, since httplib cuts replies still being written when it stops.
    std::atomic<int> inFlight{0};
    std::atomic<bool> stopping{false};
    socket_t listening = INVALID_SOCKET;

    void log(const std::string& line) const
    {
        if (options.log)
            options.log(line);
        else
            std::fprintf(stderr, "%s\n", line.c_str());
    }

    RpcFault tooLarge() const
    {
        return {RpcStatus::TooLarge, "ERpcError",
                "La petición excede el tamaño máximo de " + std::to_string(options.maxBodyBytes) + " bytes"};
    }

    // Counts a call in; counts it out when it ends without a reply to send
    // (a reply counts it out when sent).
    struct InFlight {
        explicit InFlight(std::atomic<int>& n) : count(n) { ++count; }
        ~InFlight()
        {
            if (!handedOver)
                --count;
        }
        InFlight(const InFlight&) = delete;
        InFlight& operator=(const InFlight&) = delete;
        std::atomic<int>& count;
        bool handedOver = false;
    };

    // Framing that one reader could take one way and another the other
    // way, and bodies past the limit, refused before the body is read.
    std::optional<RpcFault> framingFault(const httplib::Request& req) const
    {
        auto bad = [](std::string message) { return RpcFault{RpcStatus::BadRequest, "ERpcError", std::move(message)}; };
        const std::size_t lengths = req.get_header_value_count("Content-Length");
        const std::size_t encodings = req.get_header_value_count("Transfer-Encoding");
        if (lengths > 1)
            return bad("Petición HTTP inválida: más de un Content-Length");
        if (lengths == 1 && encodings > 0)
            return bad("Petición HTTP inválida: Content-Length junto con Transfer-Encoding");
        if (encodings > 1 || (encodings == 1 && !plat::SameText(req.get_header_value("Transfer-Encoding"), "chunked")))
            return bad("Petición HTTP inválida: Transfer-Encoding no admitido");
        if (lengths == 1) {
            const std::string length = req.get_header_value("Content-Length");
            if (!isDecimal(length))
                return bad("Petición HTTP inválida: Content-Length no es un número");
            if (std::stoull(length) > options.maxBodyBytes)
                return tooLarge();
        }
        return std::nullopt;
    }

    // Every request is checked here, before httplib reads a body: only
    // our route reads one, and it reads it within the limit.
    httplib::Server::HandlerResponse checkRequest(const httplib::Request& req, httplib::Response& res) const
    {
        HttpConnections::HeadersRead();
        std::optional<RpcFault> fault = framingFault(req);
        if (!fault && (req.method != "POST" || !isRpcPath(req.path))) {
            res.status = RpcStatus::NotFound;
            fillError(req, res);
            res.set_header("Connection", "close");
            HttpConnections::CloseAfterReply();
            return httplib::Server::HandlerResponse::Handled;
        }
        if (!fault)
            return httplib::Server::HandlerResponse::Unhandled;
        refuse(res, *fault);
        return httplib::Server::HandlerResponse::Handled;
    }

    // A refusal before the body was read: the rest of the request is not
    // read either, so the connection ends with the reply.
    static void refuse(httplib::Response& res, const RpcFault& fault)
    {
        setFault(res, fault);
        res.set_header("Connection", "close");
        HttpConnections::CloseAfterReply();
    }

    // The body, chunked or not, stopped as soon as it passes the limit.
    std::optional<std::string> readBody(const httplib::ContentReader& reader, httplib::Response& res) const
    {
        std::string body;
        bool over = false;
        const bool read = reader([&](const char* data, std::size_t length) {
            over = body.size() + length > options.maxBodyBytes;
            if (!over)
                body.append(data, length);
            return !over;
        });
        if (read && !over)
            return body;
        refuse(res, over ? tooLarge() : RpcFault{RpcStatus::BadRequest, "ERpcError", "Petición HTTP inválida"});
        return std::nullopt;
    }

    void handle(const httplib::Request& req, const httplib::ContentReader& reader, httplib::Response& res)
    {
        InFlight call(inFlight);
        if (stopping) {
            setFault(res, {RpcStatus::Unavailable, "ERpcError", "El servidor de aplicaciones se está deteniendo"});
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        const std::optional<std::string> body = readBody(reader, res);
        if (!body)
            return;
        const std::string method = req.matches[1];
        RpcCallContext context;
        context.peer = req.remote_addr + ":" + std::to_string(req.remote_port);
        context.bearerToken = bearerToken(req.get_header_value("Authorization"));
        try {
            std::vector<plat::Variant> args = RpcWire::DecodeRequest(*body);
            const plat::Variant result = dispatcher->Dispatch(method, args, context);
            res.status = 200;
            sendReply(res, result, args, context.issuedToken, std::chrono::steady_clock::now() - start > kLongCall);
            call.handedOver = true;
        } catch (...) {
            setFault(res, RpcFault::FromCurrentException());
            if (std::chrono::steady_clock::now() - start > kLongCall)
                malloc_trim(0);
        }
        if (options.verbose) {
            const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);
            char line[256];
            std::snprintf(line, sizeof line, "RPC %s %d %.1f ms %s", method.c_str(), res.status, ms.count(),
                          context.peer.c_str());
            log(line);
        }
    }

    // The reply is written into a buffer that the thread keeps: replies of
    // megabytes would otherwise take fresh memory from the system (and give
    // it back) on every call. httplib sends it before the thread takes its
    // next request; the end of the reply counts the call out, and gives a
    // large buffer back.
    void sendReply(httplib::Response& res, const plat::Variant& result, const std::vector<plat::Variant>& args,
                   const std::string& token, bool longCall)
    {
        thread_local std::string buffer;
        RpcWire::EncodeReply(buffer, result, args, token);
        res.set_content_provider(
            buffer.size(), kJson,
            [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                return sink.write(buffer.data() + offset, length);
            },
            [this, longCall](bool) {
                const bool large = buffer.capacity() > kKeptReplyBytes;
                if (large)
                    std::string().swap(buffer);
                if (large || longCall)
                    malloc_trim(0);
                --inFlight;
            });
    }

    // Failures that httplib answers itself (no route, body too large, bad
    // request line) get the same JSON body as ours.
    httplib::Server::HandlerResponse fillError(const httplib::Request& req, httplib::Response& res) const
    {
        if (!res.body.empty())
            return httplib::Server::HandlerResponse::Unhandled;
        RpcFault fault{res.status, "ERpcError", "Error HTTP " + std::to_string(res.status)};
        if (res.status == RpcStatus::TooLarge)
            fault = tooLarge();
        else if (res.status == RpcStatus::NotFound && req.path.rfind("/rpc/", 0) == 0)
            fault.message = "Método remoto desconocido: " + req.path.substr(5);
        else if (res.status == RpcStatus::NotFound)
            fault.message = "Ruta desconocida: " + req.path;
        else if (res.status == RpcStatus::BadRequest)
            fault.message = "Petición HTTP inválida";
        setFault(res, fault);
        return httplib::Server::HandlerResponse::Handled;
    }

    HttpConnections::Limits connectionLimits() const
    {
        HttpConnections::Limits limits;
        limits.readTimeout = options.readTimeout;
        limits.idleTimeout = options.idleTimeout;
        limits.maxPerAddress = options.maxConnectionsPerAddress;
        limits.drainBytes = std::max(options.maxBodyBytes, std::size_t{1} << 20);
        limits.busyReply = RpcWire::EncodeFault(
            {RpcStatus::Unavailable, "ERpcError",
             "Demasiadas conexiones abiertas desde esta dirección (límite " +
                 std::to_string(options.maxConnectionsPerAddress) + ")"});
        return limits;
    }

    std::unique_ptr<httplib::Server> makeServer() const
    {
        const bool tls = !options.tlsCertFile.empty() || !options.tlsKeyFile.empty();
        const unsigned threads = poolSize(options.threads);
        if (!tls)
            return std::make_unique<GuardedServer<httplib::Server>>(connectionLimits(), threads);
        if (options.tlsCertFile.empty() || options.tlsKeyFile.empty())
            throw plat::EInOutError("HTTPS necesita el certificado y la clave privada");
        auto server = std::make_unique<GuardedServer<httplib::SSLServer>>(
            connectionLimits(), threads, options.tlsCertFile.c_str(), options.tlsKeyFile.c_str());
        if (!server->is_valid())
            throw plat::EInOutError("No fue posible cargar el certificado o la clave TLS: " + options.tlsCertFile);
        return server;
    }

    void configure(httplib::Server& s)
    {
        s.set_tcp_nodelay(true);
        // SO_REUSEADDR only: httplib's default also sets SO_REUSEPORT, which
        // would let a second server share the port without an error.
        s.set_socket_options([this](socket_t sock) {
            int yes = 1;
            setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
            listening = sock;
        });
        // What the replies' Keep-Alive header announces; HttpConnections keeps to it.
        s.set_keep_alive_max_count(1000);
        s.set_keep_alive_timeout(std::chrono::duration_cast<std::chrono::seconds>(options.idleTimeout).count());
        s.set_payload_max_length(options.maxBodyBytes);
        s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
            return checkRequest(req, res);
        });
        // A client that asks before sending its body hears the refusal first.
        s.set_expect_100_continue_handler([this](const httplib::Request& req, httplib::Response& res) {
            const std::optional<RpcFault> fault = framingFault(req);
            if (!fault)
                return 100;
            refuse(res, *fault);
            return fault->status;
        });
        s.Post(R"(/rpc/([A-Za-z0-9_]{1,128}))",
               [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
                   handle(req, reader, res);
               });
        s.set_error_handler(httplib::Server::HandlerWithResponse(
            [this](const httplib::Request& req, httplib::Response& res) { return fillError(req, res); }));
        s.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
            setFault(res, {RpcStatus::Failed, "Exception", "Error interno del servidor de aplicaciones"});
        });
    }
};

HttpRpcServer::HttpRpcServer(std::shared_ptr<const RpcDispatcher> dispatcher, Options options)
    : impl_(std::make_unique<Impl>())
{
    if (!dispatcher)
        throw plat::Exception("Servidor HTTP sin despachador de métodos remotos");
    impl_->dispatcher = std::move(dispatcher);
    impl_->options = std::move(options);
}

HttpRpcServer::HttpRpcServer(const RpcDispatcher& dispatcher, Options options)
    : HttpRpcServer(std::shared_ptr<const RpcDispatcher>(std::shared_ptr<const RpcDispatcher>(), &dispatcher),
                    std::move(options))
{
}

HttpRpcServer::~HttpRpcServer()
{
    Stop();
}

int HttpRpcServer::Listen()
{
    if (impl_->http)
        throw plat::EInOutError("El servidor HTTP ya está escuchando en el puerto " + std::to_string(impl_->port));
    auto http = impl_->makeServer();
    impl_->configure(*http);
    const Options& o = impl_->options;
    const int port = o.port == 0 ? http->bind_to_any_port(o.host) : (http->bind_to_port(o.host, o.port) ? o.port : -1);
    if (port <= 0)
        throw plat::EInOutError("No fue posible escuchar en " + o.host + ":" + std::to_string(o.port));
    // httplib listens with a backlog of 5: a burst of clients connecting at
    // once would wait seconds for their connections to be taken.
    if (impl_->listening != INVALID_SOCKET)
        ::listen(impl_->listening, SOMAXCONN);
    impl_->port = port;
    httplib::Server* raw = http.get();
    impl_->http = std::move(http);
    auto ended = std::make_shared<std::atomic<bool>>(false);
    impl_->loop = std::thread([raw, ended] {
        raw->listen_after_bind();
        *ended = true;
    });
    // Stop only reaches a loop that has started: wait for it.
    while (!raw->is_running() && !*ended)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!raw->is_running()) {
        Stop();
        throw plat::EInOutError("No fue posible atender en " + o.host + ":" + std::to_string(port));
    }
    if (o.verbose)
        impl_->log("Servidor de aplicaciones escuchando en " + o.host + ":" + std::to_string(port));
    return port;
}

void HttpRpcServer::Stop()
{
    if (!impl_ || !impl_->http)
        return;
    impl_->stopping = true;
    const auto deadline = std::chrono::steady_clock::now() + impl_->options.stopGrace;
    while (impl_->inFlight > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    impl_->http->stop();
    if (impl_->loop.joinable())
        impl_->loop.join();
    impl_->http.reset();
    impl_->stopping = false;
}

int HttpRpcServer::Port() const
{
    return impl_->port;
}

bool HttpRpcServer::Running() const
{
    return impl_->http && impl_->http->is_running();
}

}  // namespace server
