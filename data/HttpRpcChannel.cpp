/*
 * Sends each remote call as an HTTP POST through one libcurl handle, which is kept so that
 * connections can be reused. Call encodes the arguments, post performs the transfer into a reply
 * buffer, and Call decodes either the result or the fault. The handle and both buffers are shared
 * by all calls on the channel, so a mutex lets one run at a time. Transport failures become an
 * ERpcError with status NoAnswer and a Spanish cause.
 */
#include "data/HttpRpcChannel.h"

#include "data/ERpcError.h"
#include "data/RpcWire.h"

#include <curl/curl.h>

namespace data {

namespace {

struct CurlCause {
    CURLcode code;
    const char* text;
};

// What the user reads for libcurl's failures; libcurl's own texts are English.
constexpr CurlCause kCurlCauses[] = {
    {CURLE_COULDNT_CONNECT, "conexión rechazada o equipo inalcanzable"},
    {CURLE_COULDNT_RESOLVE_HOST, "no se encontró el nombre del equipo"},
    {CURLE_OPERATION_TIMEDOUT, "se agotó el tiempo de espera"},
    {CURLE_PEER_FAILED_VERIFICATION, "el certificado del servidor no es de confianza o no corresponde a su nombre"},
    {CURLE_SSL_CACERT_BADFILE, "no se pudo leer el archivo de certificados de confianza"},
    {CURLE_SSL_CONNECT_ERROR, "falló la negociación segura (TLS) con el servidor"},
    {CURLE_GOT_NOTHING, "el servidor cerró la conexión sin responder"},
    {CURLE_SEND_ERROR, "se perdió la conexión al enviar la llamada"},
    {CURLE_RECV_ERROR, "se perdió la conexión al recibir la respuesta"},
    {CURLE_PARTIAL_FILE, "la respuesta llegó incompleta"},
    {CURLE_WRITE_ERROR, "no hubo memoria para guardar la respuesta"},
    {CURLE_OUT_OF_MEMORY, "memoria insuficiente"},
    {CURLE_URL_MALFORMAT, "la dirección del servidor no es válida"},
    {CURLE_UNSUPPORTED_PROTOCOL, "protocolo no admitido"},
};

std::string curlCause(CURLcode code)
{
    for (const CurlCause& c : kCurlCauses)
        if (c.code == code)
            return c.text;
    // A code that isn't in the table still shows its number, so the failure can be looked up.
    return "error de comunicación " + std::to_string(static_cast<int>(code));
}

void initCurlOnce()
{
    // Runs once per process and its status is kept: after a failure, each later channel raises the
    // same error without trying again.
    static const CURLcode status = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (status != CURLE_OK)
        throw ERpcError(RpcStatus::NoAnswer, "No fue posible iniciar el cliente HTTP: " + curlCause(status),
                        curlCause(status));
}

// What the write callback needs: the handle to ask for the announced length, and the string to
// fill.
struct Body {
    CURL* handle;
    std::string* text;
};

// Sized once from the announced length: a reply of megabytes would
// otherwise be copied at every doubling. Nothing may be thrown through
// libcurl: a failure ends the transfer (CURLE_WRITE_ERROR).
size_t appendBody(char* data, size_t size, size_t count, void* target)
{
    auto* body = static_cast<Body*>(target);
    try {
        // Only the first piece finds the text empty, so the length is asked for once. A buffer
        // that already holds 64 MiB from earlier calls needs no sizing.
        if (body->text->empty() && body->text->capacity() < (std::size_t{64} << 20)) {
            curl_off_t length = -1;
            curl_easy_getinfo(body->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            // The length is -1 when the server announces none, and one of 4 GiB or more is not
            // reserved on its word alone; the text then grows as data arrives.
            if (length > 0 && length < (curl_off_t{1} << 32))
                body->text->reserve(static_cast<std::size_t>(length));
        }
        body->text->append(data, size * count);
    } catch (...) {
        // A count other than the one received tells libcurl to abort the transfer.
        return 0;
    }
    return size * count;
}

// The buffers kept between calls stay within a few ordinary replies.
void releaseIfHuge(std::string& buffer)
{
    // clear() would keep the memory; swapping with an empty string gives it back.
    if (buffer.capacity() > (std::size_t{64} << 20))
        std::string().swap(buffer);
}

}  // namespace

// Owns the handle, so it is released even when the channel's constructor throws after creating it.
// Not copyable, or two owners would clean up the same handle.
struct HttpRpcChannel::Curl {
    CURL* handle = nullptr;

    Curl() : handle(curl_easy_init()) {}
    ~Curl() { curl_easy_cleanup(handle); }
    Curl(const Curl&) = delete;
    Curl& operator=(const Curl&) = delete;
};

HttpRpcChannel::HttpRpcChannel(ConnectionTarget target) : target_(std::move(target))
{
    // First, so that an invalid computer name raises its own error before libcurl is involved.
    baseUrl_ = target_.BaseUrl();
    initCurlOnce();  // thread-safe: a function-local static
    curl_ = std::make_unique<Curl>();
    if (curl_->handle == nullptr)
        throw ERpcError(RpcStatus::NoAnswer, "No fue posible crear la conexión HTTP");
    CURL* h = curl_->handle;
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);  // worker threads: no SIGALRM for name look-ups
    // An empty proxy also overrides the proxy environment variables, so calls go straight to the
    // server.
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(target_.connectTimeout.count()));
    // Covers the whole call, connecting included, and not just silence on the line.
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(target_.callTimeout.count()));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 requires the certificate to match the host name; the option above checks the chain of
    // trust, and neither replaces the other.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!target_.caFile.empty())
        curl_easy_setopt(h, CURLOPT_CAINFO, target_.caFile.c_str());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, appendBody);
    // A larger receive buffer means fewer callbacks for replies of megabytes.
    curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 512L * 1024);
}

HttpRpcChannel::~HttpRpcChannel() = default;

// The arguments travel both ways: the reply's values replace those in args. That happens after
// every check has passed, so a failed call doesn't assign them.
plat::Variant HttpRpcChannel::Call(const std::string& method, std::vector<plat::Variant>& args)
{
    // Held until the reply is decoded, because the next call would overwrite reply_ and scratch_.
    std::lock_guard lock(mutex_);
    // The name becomes part of the URL, so it is checked before being appended.
    if (!RpcWire::IsMethodName(method))
        throw ERpcError(RpcStatus::NotFound, "Método remoto desconocido: " + method);
    const std::string body = RpcWire::EncodeRequest(args);  // refuses what cannot travel before sending
    const int status = post(baseUrl_ + "/rpc/" + method, body);
    // Any other status means that the body describes a fault, which is raised here as an
    // exception.
    if (status != 200)
        RpcWire::DecodeFault(status, reply_).Raise();
    RpcWire::Reply answer = RpcWire::DecodeReply(reply_, &scratch_);
    // Only after decoding, which reads from these buffers.
    releaseIfHuge(reply_);
    releaseIfHuge(scratch_);
    // Callers read their results by position, so a reply with another number of arguments is
    // refused before the token or args change.
    if (answer.args.size() != args.size())
        throw ERpcError(RpcStatus::NoAnswer, "Respuesta inválida del servidor de aplicaciones: " +
                                                 std::to_string(answer.args.size()) + " argumentos para " + method +
                                                 ", se enviaron " + std::to_string(args.size()));
    KeepSessionToken(answer.token);
    args = std::move(answer.args);
    return std::move(answer.result);
}

int HttpRpcChannel::post(const std::string& url, const std::string& body)
{
    // Keeps the capacity, so an ordinary reply reuses the memory of the one before.
    reply_.clear();
    CURL* h = curl_->handle;
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    headers = curl_slist_append(headers, "Accept: application/json");
    // Before a session exists the call goes without the header; afterwards it carries the token
    // kept from an earlier reply.
    if (HasSession())
        headers = curl_slist_append(headers, ("Authorization: Bearer " + SessionToken()).c_str());
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    // libcurl keeps the pointer and doesn't copy the body, which must therefore live until the
    // transfer ends. The explicit size spares it from looking for a terminating zero.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    // Lives on this stack frame, so the pointer must be set again on every post.
    Body sink{h, &reply_};
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    const CURLcode code = curl_easy_perform(h);
    // The handle outlives the list, so it must forget it before the list is freed. Both steps come
    // before the error check, so that a throw doesn't leak the list.
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);
    if (code != CURLE_OK) {
        const std::string cause = curlCause(code);
        throw ERpcError(RpcStatus::NoAnswer,
                        "No fue posible comunicarse con el servidor de aplicaciones " + baseUrl_ + ": " + cause, cause);
    }
    // libcurl writes a long through this pointer, so an int here would be overrun where long is
    // wider.
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    return static_cast<int>(status);
}

}  // namespace data
