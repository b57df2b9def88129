/*
 * Sends one SOAP envelope as an HTTP POST and hands back whatever status and body arrive. PostSoap
 * prepares libcurl once per process, fills a handle of its own, and collects the body through
 * appendBody while the transfer runs. Handle frees the libcurl resources on every way out,
 * including the throws.
 */
#include "services/MTOMHttp.h"

#include "platform/Exception.h"

#include <curl/curl.h>

#include <memory>

namespace services {

namespace {

void initCurlOnce()
{
    // A static local is initialised once even when several threads arrive together. A failed
    // status is kept too, so later calls raise the same error.
    static const CURLcode status = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (status != CURLE_OK)
        throw plat::EInOutError(std::string("No fue posible iniciar el cliente HTTP: ") + curl_easy_strerror(status));
}

// Nothing may be thrown through libcurl: a failure ends the transfer.
size_t appendBody(char* data, size_t size, size_t count, void* target)
{
    try {
        static_cast<std::string*>(target)->append(data, size * count);
    } catch (...) {
        // A count other than the one received makes libcurl stop with a write error, which
        // PostSoap then raises.
        return 0;
    }
    return size * count;
}

struct Handle {
    CURL* curl = curl_easy_init();
    curl_slist* headers = nullptr;
    ~Handle()
    {
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
    }
};

}  // namespace

MTOMHttpRespuesta PostSoap(const std::string& url, const std::string& soapAction, const std::string& envelope,
                           const MTOMHttpOpciones& opciones)
{
    const std::string who = "No fue posible comunicarse con el servicio de adjuntos " + url + ": ";
    initCurlOnce();
    Handle h;
    if (h.curl == nullptr)
        throw plat::EInOutError(who + "no se pudo crear la conexión HTTP");
    // Zeroed so that the first byte tells whether libcurl wrote a detail; if not, the generic text
    // of the code is used.
    char error[CURL_ERROR_SIZE] = {};
    MTOMHttpRespuesta answer;
    h.headers = curl_slist_append(h.headers, "Content-Type: text/xml; charset=utf-8");
    h.headers = curl_slist_append(h.headers, ("SOAPAction: \"" + soapAction + "\"").c_str());
    h.headers = curl_slist_append(h.headers, "Expect:");  // no 100-continue round trip for large uploads
    CURL* c = h.curl;
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // worker threads: no SIGALRM for name look-ups
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(opciones.conexion.count()));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(opciones.llamada.count()));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!opciones.caFile.empty())
        curl_easy_setopt(c, CURLOPT_CAINFO, opciones.caFile.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, h.headers);
    // libcurl keeps this pointer without copying, so the envelope must stay unchanged until the
    // transfer ends. The explicit size below spares it from searching for a terminating zero.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, envelope.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(envelope.size()));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &answer.cuerpo);
    const CURLcode code = curl_easy_perform(c);
    // Only transport failures raise here. A 404 or 500 still counts as CURLE_OK, so the caller has
    // to look at estado.
    if (code != CURLE_OK)
        throw plat::EInOutError(who + (error[0] != '\0' ? error : curl_easy_strerror(code)));
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &answer.estado);
    return answer;
}

}  // namespace services
