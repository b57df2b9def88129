/*
 * Reads the mail settings from an ini file and sends a note as an SMTP message through libcurl.
 * Enviar checks the attachments, configures a handle, builds the headers and MIME parts, and then
 * runs the whole exchange in one blocking call. Failures become exceptions with Spanish texts,
 * split into connection failures and failures during the exchange. The curl resources sit in smart
 * pointers, so they are released on every exit, including a throw.
 */
#include "notes/TCorreoNota.h"

#include "platform/StrUtils.h"
#include "platform/TIniFile.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>

namespace {

// Only the first letter after trimming matters: "S", "si" and " Sí" mean yes, while an empty
// value, "N" or "1" mean no.
bool esSi(const std::string& valor)
{
    const std::string t = plat::UpperCase(plat::Trim(valor));
    return !t.empty() && t[0] == 'S';
}

// What a libcurl failure means to the user, and whether it happened before
// the session was set up (a connection failure) or during the exchange.
struct FallaCurl {
    CURLcode codigo;
    bool conexion;
    const char* texto;
};

// Codes not listed here get a general text in lanzar and count as failures of the exchange.
constexpr FallaCurl kFallas[] = {
    {CURLE_COULDNT_RESOLVE_HOST, true, "No se encontró el servidor de correo"},
    {CURLE_COULDNT_CONNECT, true, "El servidor de correo rechazó la conexión o no responde"},
    {CURLE_OPERATION_TIMEDOUT, true, "El servidor de correo no respondió a tiempo"},
    {CURLE_SSL_CONNECT_ERROR, true, "No se pudo establecer la conexión segura con el servidor de correo"},
    {CURLE_PEER_FAILED_VERIFICATION, true,
     "El certificado del servidor de correo no es de confianza o no corresponde al servidor"},
    {CURLE_SSL_CACERT_BADFILE, true, "No se pudo leer el archivo de certificados de confianza (CAFILE)"},
    {CURLE_USE_SSL_FAILED, true, "El servidor de correo no ofrece la conexión segura (STARTTLS)"},
    {CURLE_URL_MALFORMAT, true, "La dirección del servidor de correo no es válida"},
    {CURLE_LOGIN_DENIED, false, "El servidor de correo rechazó el usuario o la clave del buzón"},
    {CURLE_AUTH_ERROR, false, "El servidor de correo rechazó el usuario o la clave del buzón"},
    {CURLE_GOT_NOTHING, false, "El servidor de correo cerró la conexión"},
    {CURLE_RECV_ERROR, false, "El servidor de correo cerró la conexión"},
    {CURLE_SEND_ERROR, false, "El servidor de correo cerró la conexión"},
    {CURLE_WEIRD_SERVER_REPLY, false, "El servidor de correo respondió algo inesperado o cerró la conexión"},
    {CURLE_READ_ERROR, false, "No se pudo leer un archivo adjunto"},
};

// Picks the text and the exception class for a curl code. conectado matters only for a time-out:
// without any server reply it raises EConexionCorreo, after one it raises EEnvioCorreo with the
// same text.
[[noreturn]] void lanzar(CURLcode codigo, const char* detalle, bool conectado)
{
    const auto* falla = std::find_if(std::begin(kFallas), std::end(kFallas),
                                     [codigo](const FallaCurl& f) { return f.codigo == codigo; });
    std::string texto = falla != std::end(kFallas) ? falla->texto : "Falló la comunicación con el servidor de correo";
    // A time limit after the greeting is no longer a connection failure.
    const bool conexion = falla != std::end(kFallas) && falla->conexion &&
                          !(codigo == CURLE_OPERATION_TIMEDOUT && conectado);
    // libcurl's own message is added in brackets when it wrote one.
    if (detalle && *detalle)
        texto += " (" + std::string(detalle) + ")";
    if (conexion)
        throw EConexionCorreo(texto);
    throw EEnvioCorreo(texto);
}

std::string base64(const std::string& bytes)
{
    static constexpr char kAlfabeto[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string salida;
    std::size_t i = 0;
    // Takes three bytes at a time as one 24-bit number and writes it as four 6-bit letters. The
    // casts to unsigned char keep bytes above 0x7F from being sign-extended into the neighbouring
    // bits.
    for (; i + 2 < bytes.size(); i += 3) {
        const auto n = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
        salida += {kAlfabeto[(n >> 18) & 63], kAlfabeto[(n >> 12) & 63], kAlfabeto[(n >> 6) & 63], kAlfabeto[n & 63]};
    }
    // One or two bytes left over are padded with "=" to four letters: the single byte "M" (77)
    // gives indexes 19 and 16, so "TQ==".
    if (i < bytes.size()) {
        const bool dos = i + 1 < bytes.size();
        const auto n = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (dos ? static_cast<unsigned char>(bytes[i + 1]) << 8 : 0);
        salida += {kAlfabeto[(n >> 18) & 63], kAlfabeto[(n >> 12) & 63], dos ? kAlfabeto[(n >> 6) & 63] : '=', '='};
    }
    return salida;
}

// Header text outside ASCII goes as an encoded word.
std::string encabezado(const std::string& texto)
{
    // Control characters count as outside the range too, so a line break in a subject is encoded
    // and cannot end the header early. An empty text passes unchanged.
    const bool ascii = std::all_of(texto.begin(), texto.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7f;
    });
    return ascii ? texto : "=?UTF-8?B?" + base64(texto) + "?=";
}

// The names come from fixed English tables because mail dates require them whatever the locale.
// The time is taken in UTC, which is why the offset is a constant +0000.
std::string fechaCorreo()
{
    const std::time_t ahora = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&ahora, &utc);
    static constexpr const char* kDias[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMeses[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char texto[64];
    std::snprintf(texto, sizeof texto, "%s, %02d %s %04d %02d:%02d:%02d +0000", kDias[utc.tm_wday], utc.tm_mday,
                  kMeses[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return texto;
}

struct CurlLibre {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct MimeLibre {
    void operator()(curl_mime* m) const { curl_mime_free(m); }
};
struct ListaLibre {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using Lista = std::unique_ptr<curl_slist, ListaLibre>;

// curl_slist_append returns the head of the list, normally the same pointer once the list has an
// element. The old pointer is therefore released before the reset; otherwise reset would free the
// list it is about to keep. On failure the list stays owned and unchanged.
void agregar(Lista& lista, const std::string& linea)
{
    curl_slist* nueva = curl_slist_append(lista.get(), linea.c_str());
    if (!nueva)
        throw plat::Exception("Sin memoria para el correo");
    (void)lista.release();
    lista.reset(nueva);
}

// The password is wiped from the handle's copy when the call ends.
struct ClaveEnHandle {
    CURL* curl;
    ~ClaveEnHandle() { curl_easy_setopt(curl, CURLOPT_PASSWORD, ""); }
};

}  // namespace

TConfigCorreo TConfigCorreo::Leer(const plat::TIniFile& ini)
{
    TConfigCorreo c;
    c.Servidor = plat::Trim(ini.ReadString("CORREO", "SERVIDOR", ""));
    c.Puerto = static_cast<uint16_t>(ini.ReadInteger("CORREO", "PORT", 0));
    c.UsaSsl = esSi(ini.ReadString("CORREO", "USEASSL", "N"));
    c.SinAutenticacion = esSi(ini.ReadString("CORREO", "USEAEXCHANGE", "N"));
    c.UsaTls = esSi(ini.ReadString("CORREO", "USETLS", "N"));
    c.ArchivoCA = plat::Trim(ini.ReadString("CORREO", "CAFILE", ""));
    // At least one second, because libcurl reads a zero time limit as no limit at all.
    c.Segundos = std::max(1, ini.ReadInteger("CORREO", "TIEMPO", 30));
    return c;
}

std::string TCorreoNota::Direccion() const
{
    // The scheme decides the kind of session: smtps starts encrypted, smtp starts in clear. Port 0
    // means not configured and is left out, so libcurl uses the scheme's default.
    std::string url = (config_.UsaSsl ? "smtps://" : "smtp://") + config_.Servidor;
    if (config_.Puerto != 0)
        url += ":" + std::to_string(config_.Puerto);
    return url;
}

// Gives the exception's class name as text, testing in this order; anything unlisted is reported
// as "Exception".
std::string TCorreoNota::Clase(const std::exception& e)
{
    if (dynamic_cast<const EConexionCorreo*>(&e))
        return "EConexionCorreo";
    if (dynamic_cast<const EEnvioCorreo*>(&e))
        return "EEnvioCorreo";
    if (dynamic_cast<const plat::EInOutError*>(&e))
        return "EInOutError";
    return "Exception";
}

void TCorreoNota::Enviar(const TMensajeCorreo& mensaje, const std::string& usuario, const std::string& clave) const
{
    // A missing attachment is found here, before any connection is made, and not halfway through
    // the sending.
    for (const std::string& ruta : mensaje.Adjuntos) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(ruta, error))
            throw plat::EInOutError("No se encontró el archivo adjunto: " + ruta);
    }
    std::unique_ptr<CURL, CurlLibre> curl(curl_easy_init());
    if (!curl)
        throw EConexionCorreo("No se pudo preparar la conexión con el servidor de correo");
    CURL* c = curl.get();
    char detalle[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detalle);
    curl_easy_setopt(c, CURLOPT_URL, Direccion().c_str());
    // Keeps libcurl from using signals for its time limits, which would disturb a program with
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // Connecting gets at most 15 seconds of the total: with 30 configured the limits are 15 and
    // 30, with 10 both are 10.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(std::min(config_.Segundos, 15)));
    curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(config_.Segundos));
    // The two options check different things: that the certificate chain leads to a trusted
    // authority, and that the certificate belongs to this host name.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!config_.ArchivoCA.empty())
        curl_easy_setopt(c, CURLOPT_CAINFO, config_.ArchivoCA.c_str());
    // Requires the STARTTLS upgrade: a server without it ends in CURLE_USE_SSL_FAILED, not in a
    // session in clear. It is skipped for smtps, which is encrypted from the start.
    if (config_.UsaTls && !config_.UsaSsl)
        curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    // Declared after curl, so it is destroyed first and still has a live handle to work on, also
    // when something below throws.
    ClaveEnHandle limpiar{c};
    // Without authentication the usuario and clave arguments are ignored.
    if (!config_.SinAutenticacion) {
        curl_easy_setopt(c, CURLOPT_USERNAME, usuario.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, clave.c_str());
    }
    const std::string desde = "<" + mensaje.Remitente + ">";
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, desde.c_str());
    // libcurl keeps only the pointer to a list, so destinos and encabezados must stay alive until
    // curl_easy_perform has returned.
    Lista destinos;
    if (!mensaje.Destino.empty())
        agregar(destinos, "<" + mensaje.Destino + ">");
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, destinos.get());

    Lista encabezados;
    agregar(encabezados, "Date: " + fechaCorreo());
    agregar(encabezados, "From: " + encabezado(mensaje.NombreRemitente) + " <" + mensaje.Remitente + ">");
    if (!mensaje.Destino.empty())
        agregar(encabezados, "To: <" + mensaje.Destino + ">");
    agregar(encabezados, "Subject: " + encabezado(mensaje.Asunto));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, encabezados.get());

    // Declared after curl, so the MIME structure is freed before its handle is cleaned up.
    std::unique_ptr<curl_mime, MimeLibre> mime(curl_mime_init(c));
    std::string cuerpo;
    for (const std::string& linea : mensaje.Lineas)
        cuerpo += linea + "\r\n";
    curl_mimepart* texto = curl_mime_addpart(mime.get());
    curl_mime_data(texto, cuerpo.c_str(), cuerpo.size());
    curl_mime_type(texto, "text/plain; charset=UTF-8");
    // Quoted-printable keeps accented text in plain ASCII and breaks long lines, so the body
    // survives servers limited to 7 bits.
    curl_mime_encoder(texto, "quoted-printable");
    for (const std::string& ruta : mensaje.Adjuntos) {
        curl_mimepart* parte = curl_mime_addpart(mime.get());
        // Only the path is recorded here; the file is read during the transfer, so one that
        // disappears meanwhile surfaces as a curl error.
        curl_mime_filedata(parte, ruta.c_str());
        curl_mime_encoder(parte, "base64");
    }
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());

    // The steps above skip an empty recipient, and it is refused here, before curl_easy_perform
    // opens any connection.
    if (mensaje.Destino.empty())
        throw EEnvioCorreo("El correo no tiene destinatario: el usuario alterno no tiene buzón");
    const CURLcode resultado = curl_easy_perform(c);
    if (resultado == CURLE_OK)
        return;
    // The code stays 0 until the server has answered something, which tells lanzar whether a
    // time-out came before or after the first reply.
    long respuesta = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &respuesta);
    lanzar(resultado, detalle, respuesta != 0);
}
