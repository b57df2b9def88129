#include "server/HttpRpcServer.h"

#include "data/ERpcError.h"
#include "data/RpcFault.h"
#include "data/RpcWire.h"
#include "platform/Exception.h"

#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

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
    // Every open keep-alive connection holds a thread while it waits, and
    // each worker thread of a report run keeps one: room for several runs.
    return asked > 0 ? asked : std::max(8u, 2 * std::thread::hardware_concurrency());
}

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

    void handle(const httplib::Request& req, httplib::Response& res)
    {
        InFlight call(inFlight);
        if (stopping) {
            setFault(res, {RpcStatus::Unavailable, "ERpcError", "El servidor de aplicaciones se está deteniendo"});
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        const std::string method = req.matches[1];
        RpcCallContext context;
        context.peer = req.remote_addr + ":" + std::to_string(req.remote_port);
        context.bearerToken = bearerToken(req.get_header_value("Authorization"));
        try {
            std::vector<plat::Variant> args = RpcWire::DecodeRequest(req.body);
            const plat::Variant result = dispatcher->Dispatch(method, args, context);
            res.status = 200;
            sendReply(res, result, args, context.issuedToken);
            call.handedOver = true;
        } catch (...) {
            setFault(res, RpcFault::FromCurrentException());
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
    // next request; the end of the reply counts the call out.
    void sendReply(httplib::Response& res, const plat::Variant& result, const std::vector<plat::Variant>& args,
                   const std::string& token)
    {
        thread_local std::string buffer;
        if (buffer.capacity() > (std::size_t{64} << 20))
            std::string().swap(buffer);
        RpcWire::EncodeReply(buffer, result, args, token);
        res.set_content_provider(
            buffer.size(), kJson,
            [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                return sink.write(buffer.data() + offset, length);
            },
            [this](bool) { --inFlight; });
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

    std::unique_ptr<httplib::Server> makeServer() const
    {
        const bool tls = !options.tlsCertFile.empty() || !options.tlsKeyFile.empty();
        if (!tls)
            return std::make_unique<httplib::Server>();
        if (options.tlsCertFile.empty() || options.tlsKeyFile.empty())
            throw plat::EInOutError("HTTPS necesita el certificado y la clave privada");
        auto server = std::make_unique<httplib::SSLServer>(options.tlsCertFile.c_str(), options.tlsKeyFile.c_str());
        if (!server->is_valid())
            throw plat::EInOutError("No fue posible cargar el certificado o la clave TLS: " + options.tlsCertFile);
        return server;
    }

    void configure(httplib::Server& s)
    {
        const unsigned threads = poolSize(options.threads);
        s.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
        s.set_tcp_nodelay(true);
        // SO_REUSEADDR only: httplib's default also sets SO_REUSEPORT, which
        // would let a second server share the port without an error.
        s.set_socket_options([](socket_t sock) {
            int yes = 1;
            setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        });
        s.set_keep_alive_max_count(1000);
        s.set_payload_max_length(options.maxBodyBytes);
        s.Post(R"(/rpc/([A-Za-z0-9_]{1,128}))",
               [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); });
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
