/*
 * Requests enter through atender on the HTTP library's worker threads. There leer checks and
 * parses the message, contar counts it and picks the fault in force, and responder carries out the
 * operation on the list of records and the folder and builds the SOAP answer. The test thread sets
 * faults and reads results through the public methods meanwhile, so mutex_ guards the list, the
 * faults, the counters and the stop flag. Iniciar must run before Url is of use, and Detener wakes
 * a waiting request before it joins the server thread.
 */
#pragma once
// A small attachment service for tests: speaks the SOAP contract of the
// attachment client (store, list, fetch, delete) on loopback and keeps the
// files in a folder it is given. Written apart from the client's own
// message code so that a contract fault on either side shows.
//
// It is strict where the client must be exact: the SOAPAction, the header
// record each operation needs and the namespace of every header field; a
// request that breaks the contract gets a SOAP fault. Fallar makes it
// misbehave on purpose (slow, HTTP 500, fault, broken or foreign answers,
// a download cut short, a refusal) until Restablecer.
//
// Iniciar binds (port 0: any free one) and serves on its own thread; it
// raises std::runtime_error when it cannot bind. The destructor stops it;
// a slow answer under way is cut short by the stop. Thread-safe.

// The packaged library was built with these; its classes must match.
#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#ifndef CPPHTTPLIB_ZLIB_SUPPORT
#define CPPHTTPLIB_ZLIB_SUPPORT
#endif
#ifndef CPPHTTPLIB_BROTLI_SUPPORT
#define CPPHTTPLIB_BROTLI_SUPPORT
#endif
#include <httplib.h>
#include <pugixml.hpp>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace services::prueba {

class ServicioAdjuntosPrueba {
public:
    // The values act at different points. Http500, FaultSoap, Malformada and SobreDesconocido
    // answer before the operation runs, so nothing is stored or deleted. Lenta and Cortada let it
    // run. Rechazo answers with a refusal instead of the result, and ListaInvalida replaces the
    // result of every operation answered through salida but leaves a download as it is.
    enum class Falla {
        Ninguna,
        Lenta,             // answers after the delay given to Fallar
        Http500,           // a plain-text HTTP 500
        FaultSoap,         // a SOAP fault (HTTP 500)
        Malformada,        // HTTP 200 whose body is not XML
        SobreDesconocido,  // HTTP 200 with XML that is no SOAP envelope
        Cortada,           // announces the whole answer, sends half and hangs up
        Rechazo,           // CODIGO_SALIDA 7 where the operation answers T_SALIDA
        ListaInvalida,     // a listing whose RAD_CONT is not a number
    };

    // empresa, radCont and adjCont together identify a record and name its file. guardar assigns
    // radCont, and adjCont stays 1. guid need not be unique, so one listing can return several
    // records.
    struct Adjunto {
        int32_t empresa = 0;
        int32_t radCont = 0;
        int32_t adjCont = 1;
        std::string nombre;
        int32_t tipo = 0;
        std::string guid;
        std::string programa;
        std::string tabla;
        std::string llave;
    };

    static constexpr const char* kRuta = "/SMTOMServiceManager.svc";
    static constexpr const char* kNs = "Norvandelle.MTOM.Documentation";

    explicit ServicioAdjuntosPrueba(std::filesystem::path carpeta) : carpeta_(std::move(carpeta))
    {
        std::filesystem::create_directories(carpeta_);
    }
    // The server thread uses this object, and destroying a std::thread that is still joinable ends
    // the process, so it must be joined before the members go.
    ~ServicioAdjuntosPrueba() { Detener(); }
    ServicioAdjuntosPrueba(const ServicioAdjuntosPrueba&) = delete;
    ServicioAdjuntosPrueba& operator=(const ServicioAdjuntosPrueba&) = delete;

    int Iniciar(const std::string& host = "127.0.0.1", int puerto = 0)
    {
        http_ = std::make_unique<httplib::Server>();
        http_->Post(kRuta, [this](const httplib::Request& req, httplib::Response& res) { atender(req, res); });
        // Binding happens before the thread starts, so the real port is known on return and a
        // failure can be thrown to the caller. Either way of binding yields -1 when it fails.
        puerto_ = puerto == 0 ? http_->bind_to_any_port(host) : (http_->bind_to_port(host, puerto) ? puerto : -1);
        if (puerto_ <= 0)
            throw std::runtime_error("No fue posible escuchar en " + host + ":" + std::to_string(puerto));
        host_ = host;
        deteniendo_ = false;
        auto terminado = std::make_shared<std::atomic<bool>>(false);
        hilo_ = std::thread([this, terminado] {
            http_->listen_after_bind();
            *terminado = true;
        });
        // stop acts only on a running server, so returning before this point would let an
        // immediate Detener miss it and then wait in join for good. The flag ends the loop if
        // listening stops early.
        while (!http_->is_running() && !*terminado)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return puerto_;
    }

    void Detener()
    {
        if (!http_)
            return;
        {
            // Changing the flag under the mutex means that a request which has just tested it and
            // is about to wait cannot miss the notification.
            std::lock_guard lock(mutex_);
            deteniendo_ = true;
        }
        // Slow answers are woken first: the server thread ends only once its workers are done, so
        // join would otherwise last as long as the delay.
        despertar_.notify_all();
        http_->stop();
        // After a failed bind there is a server but no thread.
        if (hilo_.joinable())
            hilo_.join();
        http_.reset();
    }

    int Puerto() const { return puerto_; }
    std::string Url() const { return "http://" + host_ + ":" + std::to_string(puerto_) + kRuta; }

    // Empty operation: every operation.
    void Fallar(const std::string& operacion, Falla falla,
                std::chrono::milliseconds demora = std::chrono::milliseconds(5000))
    {
        std::lock_guard lock(mutex_);
        fallas_[operacion] = falla;
        // There is one delay for all operations, so the latest call decides it even for a fault
        // set earlier.
        demora_ = demora;
    }
    void Restablecer()
    {
        std::lock_guard lock(mutex_);
        fallas_.clear();
    }

    // Requests that reached the service, per operation ("" counts all).
    int Llamadas(const std::string& operacion = "") const
    {
        std::lock_guard lock(mutex_);
        // A request refused by leer is not in these counts, because contar runs after the checks.
        const auto it = llamadas_.find(operacion);
        return it == llamadas_.end() ? 0 : it->second;
    }

    // Stores a file directly, as the application server does with its
    // reports; answers its record.
    Adjunto Guardar(int32_t empresa, const std::string& guid, const std::string& nombre, const std::string& bytes)
    {
        // guardar expects the lock to be held; std::mutex is not recursive, so it could not take
        // it again.
        std::lock_guard lock(mutex_);
        Adjunto a;
        a.empresa = empresa;
        a.guid = guid;
        a.nombre = nombre;
        return guardar(a, bytes);
    }

    std::vector<Adjunto> Adjuntos() const
    {
        std::lock_guard lock(mutex_);
        return adjuntos_;
    }

private:
    using Campos = std::map<std::string, std::string>;

    struct Peticion {
        std::string operacion;
        Campos encabezado;
        Campos parametros;
    };

    // A request that breaks the contract: answered as a SOAP fault.
    struct Rechazada : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    // pugixml keeps the namespace prefix in the name: s:Body gives Body, and a name without a
    // colon comes back whole.
    static std::string local(const char* name)
    {
        const std::string n = name;
        const auto colon = n.find(':');
        return colon == std::string::npos ? n : n.substr(colon + 1);
    }

    // Without a match the result is a null node, which has no children, so calls can be nested
    // without a check in between.
    static pugi::xml_node hijo(const pugi::xml_node& parent, const std::string& name)
    {
        for (pugi::xml_node c : parent.children())
            if (c.type() == pugi::node_element && local(c.name()) == name)
                return c;
        return {};
    }

    static pugi::xml_node primerElemento(const pugi::xml_node& parent)
    {
        for (pugi::xml_node c : parent.children())
            if (c.type() == pugi::node_element)
                return c;
        return {};
    }

    // Also the gate for unknown operations: past this point only these four exist, which is why
    // responder can treat the last one as the remainder.
    static const char* encabezadoDe(const std::string& operacion)
    {
        static const std::map<std::string, const char*> kEncabezados = {
            {"ViewListOfAttachments", "T_KEY_HEADER_ATACHMENT"},
            {"GetFileFromNativeStorage", "T_KEY_DETAIL_ATACHMENT"},
            {"DropFileOnNativeStorage", "T_KEY_DETAIL_ATACHMENT"},
            {"LoadFileOnNativeStorageLunavex", "T_KEY_ATACHINFO"},
        };
        const auto it = kEncabezados.find(operacion);
        if (it == kEncabezados.end())
            throw Rechazada("Operación desconocida: " + operacion);
        return it->second;
    }

    static Peticion leer(const httplib::Request& req)
    {
        pugi::xml_document doc;
        if (!doc.load_buffer(req.body.data(), req.body.size()))
            throw Rechazada("La petición no es XML");
        const pugi::xml_node envelope = doc.document_element();
        if (local(envelope.name()) != "Envelope")
            throw Rechazada("La petición no es un sobre SOAP");
        Peticion p;
        const pugi::xml_node call = primerElemento(hijo(envelope, "Body"));
        // Only an xmlns attribute on the element itself counts; a namespace inherited from a
        // parent or given by prefix is refused.
        if (!call || std::string(call.attribute("xmlns").value()) != kNs)
            throw Rechazada("Cuerpo SOAP sin operación del servicio");
        p.operacion = local(call.name());
        const std::string accion = std::string(kNs) + "/IMTOMServiceManager/" + p.operacion;
        // The quotation marks are part of the header value, so the bare action does not match.
        if (req.get_header_value("SOAPAction") != "\"" + accion + "\"")
            throw Rechazada("Acción SOAP inválida: " + req.get_header_value("SOAPAction"));
        const char* nombre = encabezadoDe(p.operacion);
        const pugi::xml_node record = hijo(hijo(envelope, "Header"), nombre);
        if (!record)
            throw Rechazada(std::string("Falta el encabezado ") + nombre);
        for (pugi::xml_node field : record.children()) {
            if (field.type() != pugi::node_element)
                continue;
            // A declaration on the record around the fields is not enough; each field must carry
            // its own.
            if (std::string(field.attribute("xmlns").value()) != kNs)
                throw Rechazada(std::string("El campo ") + field.name() + " no lleva el espacio de nombres del servicio");
            p.encabezado[field.name()] = field.text().get();
        }
        for (pugi::xml_node param : call.children())
            if (param.type() == pugi::node_element)
                p.parametros[local(param.name())] = param.text().get();
        return p;
    }

    void atender(const httplib::Request& req, httplib::Response& res)
    {
        Peticion p;
        try {
            p = leer(req);
        } catch (const Rechazada& e) {
            return fault(res, e.what());
        }
        const Falla falla = contar(p.operacion);
        if (falla == Falla::Lenta) {
            std::unique_lock lock(mutex_);
            // The wait releases the mutex, so other requests go on meanwhile. It ends after the
            // delay, or at once when Detener sets the flag, and the request is then answered as
            // usual.
            despertar_.wait_for(lock, demora_, [this] { return deteniendo_; });
        } else if (falla == Falla::Http500 || falla == Falla::FaultSoap || falla == Falla::Malformada ||
                   falla == Falla::SobreDesconocido) {
            return fallar(res, falla);
        }
        try {
            // Held for the whole operation, because buscar hands out a reference into the list
            // that another request could invalidate.
            std::lock_guard lock(mutex_);
            responder(p, falla, res);
        } catch (const std::exception& e) {
            fault(res, e.what());
        }
        // The operation has been done by now, so a cut upload is stored and a cut deletion has
        // removed its file.
        if (falla == Falla::Cortada)
            cortar(res);
    }

    Falla contar(const std::string& operacion)
    {
        std::lock_guard lock(mutex_);
        ++llamadas_[operacion];
        ++llamadas_[""];
        // The operation's own fault goes before the general one: with Http500 under the empty name
        // and Lenta for ViewListOfAttachments, a listing is slow and an upload gets the 500.
        for (const std::string& key : {operacion, std::string()})
            if (const auto it = fallas_.find(key); it != fallas_.end())
                return it->second;
        return Falla::Ninguna;
    }

    static void fallar(httplib::Response& res, Falla falla)
    {
        switch (falla) {
        case Falla::Http500:
            res.status = 500;
            return res.set_content("Error interno del servidor", "text/plain");
        case Falla::FaultSoap:
            return fault(res, "Adjunto no disponible");
        case Falla::Malformada:
            return res.set_content("<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><Trunc",
                                   "text/xml; charset=utf-8");
        case Falla::SobreDesconocido:
            return res.set_content("<html><body>Servicio en mantenimiento</body></html>", "text/html");
        default:
            return;
        }
    }

    // Half the answer, then the connection drops: the client sees a short body.
    static void cortar(httplib::Response& res)
    {
        // The provider runs after this function has returned, so the lambda shares ownership of
        // the text.
        auto body = std::make_shared<std::string>(std::move(res.body));
        res.body.clear();
        const std::string type = res.get_header_value("Content-Type");
        // The length announced is that of the whole body. With 400 bytes, the first call sends
        // 200; the next arrives with offset 200 and returns false, which makes the library drop
        // the connection.
        res.set_content_provider(body->size(), type.c_str(),
                                 [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                     if (offset > 0)
                                         return false;
                                     sink.write(body->data(), body->size() / 2);
                                     return true;
                                 });
    }

    // The caller holds mutex_. Work goes to salida as a lambda so that a refusal or an invalid
    // list is answered without doing it.
    void responder(const Peticion& p, Falla falla, httplib::Response& res)
    {
        const Campos& h = p.encabezado;
        if (p.operacion == "LoadFileOnNativeStorageLunavex")
            return salida(res, p.operacion, falla, [&] { return subir(p); });
        if (p.operacion == "ViewListOfAttachments")
            return salida(res, p.operacion, falla, [&] { return listar(entero(h, "EMPRESA"), h.at("GUID")); });
        // Looked up before a refusal is considered, so fetching or deleting an unknown record
        // gives a SOAP fault even under Rechazo.
        Adjunto& a = buscar(entero(h, "EMPRESA"), entero(h, "KEY"), entero(h, "CURRENT"));
        if (p.operacion == "GetFileFromNativeStorage")
            return bytes(res, p.operacion, falla, leerArchivo(ruta(a)));
        salida(res, p.operacion, falla, [&] {
            // The file goes first, since erasing the record invalidates the reference that ruta
            // needs.
            std::filesystem::remove(ruta(a));
            adjuntos_.erase(adjuntos_.begin() + (&a - adjuntos_.data()));
            return std::string();
        });
    }

    std::string subir(const Peticion& p)
    {
        const Campos& h = p.encabezado;
        static const char* const kOrden[] = {"EMPRESA", "TABLA", "PROGRAMA", "LLAVE", "FILE", "TIPO", "GUID"};
        // Presence is checked before the values are read, so the fault names the missing field; an
        // empty value passes here.
        for (const char* campo : kOrden)
            if (!h.contains(campo))
                throw Rechazada(std::string("T_KEY_ATACHINFO sin ") + campo);
        std::string decoded;
        // An absent parameter counts as an empty file, not as an error.
        if (!base64(p.parametros.count("P_ObjectFileSOAP") ? p.parametros.at("P_ObjectFileSOAP") : "", decoded))
            throw Rechazada("P_ObjectFileSOAP no está en base64");
        Adjunto a;
        a.empresa = entero(h, "EMPRESA");
        a.tabla = h.at("TABLA");
        a.programa = h.at("PROGRAMA");
        a.llave = h.at("LLAVE");
        a.nombre = h.at("FILE");
        a.tipo = entero(h, "TIPO");
        a.guid = h.at("GUID");
        // Spelt otherwise than sent: the client must trim and upper-case it.
        std::string answer = guardar(a, decoded).guid;
        // Only the answer is altered; the stored record keeps the identifier as sent.
        std::transform(answer.begin(), answer.end(), answer.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return " " + answer + "\n";
    }

    // The result is XML carried as text inside DESCRIPCION_SALIDA, where pugixml escapes it. An
    // empty string, not an empty ADJUNTOS element, means no match.
    std::string listar(int32_t empresa, const std::string& guid) const
    {
        pugi::xml_document doc;
        pugi::xml_node lista = doc.append_child("ADJUNTOS");
        for (const Adjunto& a : adjuntos_) {
            if (a.empresa != empresa || !igualSinMayusculas(a.guid, guid))
                continue;
            pugi::xml_node item = lista.append_child("ADJUNTO");
            const std::pair<const char*, std::string> campos[] = {
                {"COD_EMPR", std::to_string(a.empresa)}, {"RAD_CONT", std::to_string(a.radCont)},
                {"ADJ_CONT", std::to_string(a.adjCont)}, {"ADJ_NOMB", a.nombre},
                {"TIP_DOCU", std::to_string(a.tipo)},    {"ADJ_GUID", a.guid},
                {"UPL_INTF", a.programa}};
            for (const auto& [name, text] : campos)
                item.append_child(name).text().set(text.c_str());
        }
        if (!lista.first_child())
            return {};
        std::ostringstream out;
        doc.save(out, "", pugi::format_raw | pugi::format_no_declaration);
        return out.str();
    }

    // The reference points into adjuntos_, so it holds only until a record is added or removed.
    Adjunto& buscar(int32_t empresa, int32_t key, int32_t current)
    {
        for (Adjunto& a : adjuntos_)
            if (a.empresa == empresa && a.radCont == key && a.adjCont == current)
                return a;
        throw std::runtime_error("No existe el adjunto " + std::to_string(key) + "/" + std::to_string(current));
    }

    Adjunto guardar(Adjunto a, const std::string& bytes)
    {
        // Must come before ruta, which builds the file name from it. The counter is shared by all
        // companies and deletion does not lower it, so a deleted record's key is not given out
        // again.
        a.radCont = ++ultimaLlave_;
        std::ofstream(ruta(a), std::ios::binary) << bytes;
        adjuntos_.push_back(a);
        return a;
    }

    // Company 7 with key 3 gives 7-3-1.dat. The client's file name plays no part, so equal names
    // do not collide.
    std::filesystem::path ruta(const Adjunto& a) const
    {
        return carpeta_ / (std::to_string(a.empresa) + "-" + std::to_string(a.radCont) + "-" +
                           std::to_string(a.adjCont) + ".dat");
    }

    // ---- answers -----------------------------------------------------------

    template <class Hacer>
    static void salida(httplib::Response& res, const std::string& operacion, Falla falla, Hacer hacer)
    {
        int codigo = 0;
        std::string descripcion;
        if (falla == Falla::Rechazo) {
            codigo = 7;
            descripcion = "Adjunto bloqueado por otro proceso";
        } else if (falla == Falla::ListaInvalida) {
            descripcion = "<ADJUNTOS><ADJUNTO><RAD_CONT>uno</RAD_CONT></ADJUNTO></ADJUNTOS>";
        } else {
            // An exception from the work passes through to atender before this answer is written
            // to res.
            descripcion = hacer();
        }
        pugi::xml_document doc;
        pugi::xml_node result = respuesta(doc, operacion);
        result.append_attribute("xmlns:a") = "http://schemas.datacontract.org/2004/07/MTOMServiceManager";
        result.append_child("a:CODIGO_SALIDA").text().set(codigo);
        result.append_child("a:DESCRIPCION_SALIDA").text().set(descripcion.c_str());
        enviar(res, 200, doc);
    }

    static void bytes(httplib::Response& res, const std::string& operacion, Falla falla, const std::string& data)
    {
        // A download has no CODIGO_SALIDA to carry the refusal, so it becomes a fault.
        if (falla == Falla::Rechazo)
            return fault(res, "Adjunto bloqueado por otro proceso");
        pugi::xml_document doc;
        respuesta(doc, operacion).text().set(aBase64(data).c_str());
        enviar(res, 200, doc);
    }

    static void fault(httplib::Response& res, const std::string& texto)
    {
        pugi::xml_document doc;
        pugi::xml_node f = sobre(doc).append_child("s:Fault");
        f.append_child("faultcode").text().set("s:Client");
        f.append_child("faultstring").text().set(texto.c_str());
        enviar(res, 500, doc);
    }

    static pugi::xml_node sobre(pugi::xml_document& doc)
    {
        pugi::xml_node envelope = doc.append_child("s:Envelope");
        envelope.append_attribute("xmlns:s") = "http://schemas.xmlsoap.org/soap/envelope/";
        return envelope.append_child("s:Body");
    }

    // For ViewListOfAttachments this gives ViewListOfAttachmentsResponse with
    // ViewListOfAttachmentsResult inside. The namespace set on the outer element also covers the
    // inner one.
    static pugi::xml_node respuesta(pugi::xml_document& doc, const std::string& operacion)
    {
        pugi::xml_node response = sobre(doc).append_child((operacion + "Response").c_str());
        response.append_attribute("xmlns") = kNs;
        return response.append_child((operacion + "Result").c_str());
    }

    static void enviar(httplib::Response& res, int status, const pugi::xml_document& doc)
    {
        std::ostringstream out;
        doc.save(out, "", pugi::format_raw);
        res.status = status;
        res.set_content(out.str(), "text/xml; charset=utf-8");
    }

    // ---- small helpers -----------------------------------------------------

    static int32_t entero(const Campos& campos, const char* nombre)
    {
        const auto it = campos.find(nombre);
        if (it == campos.end())
            throw Rechazada(std::string("Falta el campo ") + nombre);
        // stoll throws for text that does not start with a number and for a number too large for
        // long long; both become a fault that names the field.
        try {
            return static_cast<int32_t>(std::stoll(it->second));
        } catch (const std::exception&) {
            throw Rechazada(std::string("El campo ") + nombre + " no es entero: " + it->second);
        }
    }

    static bool igualSinMayusculas(const std::string& a, const std::string& b)
    {
        // The lengths are compared first, since std::equal reads as many characters of b as a has.
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
               });
    }

    static std::string leerArchivo(const std::filesystem::path& ruta)
    {
        std::ifstream in(ruta, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    static constexpr const char* kAlfabeto = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

    static std::string aBase64(const std::string& data)
    {
        std::string out;
        std::size_t i = 0;
        // Three bytes become four characters: Man is 0x4D616E, whose 6-bit groups 19, 22, 5 and 46
        // give TWFu.
        for (; i + 2 < data.size(); i += 3) {
            const uint32_t n = (static_cast<uint8_t>(data[i]) << 16) | (static_cast<uint8_t>(data[i + 1]) << 8) |
                               static_cast<uint8_t>(data[i + 2]);
            for (int s = 18; s >= 0; s -= 6)
                out += kAlfabeto[(n >> s) & 63];
        }
        // One byte left gives two characters and two equals signs (M becomes TQ==); two bytes give
        // three and one (Ma becomes TWE=).
        if (i < data.size()) {
            uint32_t n = static_cast<uint32_t>(static_cast<uint8_t>(data[i]) << 16);
            if (i + 1 < data.size())
                n |= static_cast<uint32_t>(static_cast<uint8_t>(data[i + 1]) << 8);
            out += kAlfabeto[(n >> 18) & 63];
            out += kAlfabeto[(n >> 12) & 63];
            out += i + 1 < data.size() ? kAlfabeto[(n >> 6) & 63] : '=';
            out += '=';
        }
        return out;
    }

    // Appends to out, which must be empty at the start; on false it may already hold part of the
    // bytes.
    static bool base64(const std::string& text, std::string& out)
    {
        uint32_t acc = 0;
        int bits = 0;
        for (char c : text) {
            if (c == '=' || std::isspace(static_cast<unsigned char>(c)))
                continue;
            const char* p = std::strchr(kAlfabeto, c);
            // strchr also finds the closing zero of the table, so a zero character in the text
            // needs its own test.
            if (p == nullptr || c == '\0')
                return false;
            // Old bits shifted out at the top do no harm, as at most the lowest twelve are still
            // wanted. TQ gives 19 and 16, so acc is 1232 with 12 bits; shifted right by 4 that is
            // 77, the letter M, and the 4 bits left over are dropped.
            acc = (acc << 6) | static_cast<uint32_t>(p - kAlfabeto);
            bits += 6;
            if (bits >= 8) {
                bits -= 8;
                out += static_cast<char>((acc >> bits) & 0xFF);
            }
        }
        return true;
    }

    std::filesystem::path carpeta_;
    std::string host_ = "127.0.0.1";
    int puerto_ = 0;
    std::unique_ptr<httplib::Server> http_;
    std::thread hilo_;
    // Guards the data members below it, and is mutable so that the const readers can lock it.
    mutable std::mutex mutex_;
    std::condition_variable despertar_;
    bool deteniendo_ = false;
    std::map<std::string, Falla> fallas_;
    std::chrono::milliseconds demora_{5000};
    std::map<std::string, int> llamadas_;
    std::vector<Adjunto> adjuntos_;
    int32_t ultimaLlave_ = 0;
};

}  // namespace services::prueba
