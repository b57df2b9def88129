/*
 * Runs an HTTP server on its own thread and answers each POST through one handler, which records
 * the request, waits out the configured delay, then replies with a fault, a stored translation set
 * or an echo. The test thread prepares answers and reads back what arrived through methods that
 * share one mutex with the handler. The constructor returns once the server is running, and the
 * destructor wakes delayed answers before it joins the thread.
 */
#pragma once
// A translation service for the tests: speaks the IVWsIxtol SOAP contract
// on a free loopback port from construction to destruction. Translation sets
// are set per language and program; Diccionario and Translate echo their
// pDataIN back as pDataOUT. Header-only: every test program includes it.

#include <httplib.h>
#include <pugixml.hpp>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

class TraduccionPeer {
public:
    TraduccionPeer()
    {
        // Binding here, on the constructing thread, fixes the port before the listener starts, so
        // Url() is valid at once and a failure can be thrown from the constructor.
        port_ = http_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0)
            throw std::runtime_error("TraduccionPeer: no free port");
        // The pattern matches any path; the operation is picked from the request body, not from
        // the URL.
        http_.Post(".*", [this](const httplib::Request& req, httplib::Response& res) { atender(req, res); });
        hilo_ = std::thread([this] { http_.listen_after_bind(); });
        // stop() only reaches a loop that has started
        while (!http_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The order matters: the flag is set under the mutex so that a handler about to wait cannot
    // miss the wake-up, and delayed handlers are released before the join, which would otherwise
    // last as long as their delay.
    ~TraduccionPeer()
    {
        {
            std::lock_guard lock(mutex_);
            cerrando_ = true;
        }
        despertar_.notify_all();
        http_.stop();
        hilo_.join();
    }
    TraduccionPeer(const TraduccionPeer&) = delete;
    TraduccionPeer& operator=(const TraduccionPeer&) = delete;

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/VWsIxtol.svc"; }

    // A second call with the same language and program replaces the first. Both keys are compared
    // as text, exactly as the client wrote them.
    void Poner(const std::string& langId, const std::string& programId, std::string traducciones,
               int exitCode = 0)
    {
        std::lock_guard lock(mutex_);
        traducciones_[{langId, programId}] = {std::move(traducciones), exitCode};
    }
    // Every answer waits this long first (the wait ends when the peer stops).
    void Demorar(std::chrono::milliseconds demora)
    {
        std::lock_guard lock(mutex_);
        demora_ = demora;
    }
    // Every answer is a SOAP fault with this text (empty: normal answers).
    void Fallar(std::string texto)
    {
        std::lock_guard lock(mutex_);
        falla_ = std::move(texto);
    }
    std::string UltimaAccion() const
    {
        std::lock_guard lock(mutex_);
        return accion_;
    }
    std::string UltimaPeticion() const
    {
        std::lock_guard lock(mutex_);
        return peticion_;
    }
    // Counted on arrival, before the delay, so calls that end in a fault or that the client gave
    // up on are included.
    int Llamadas() const
    {
        std::lock_guard lock(mutex_);
        return llamadas_;
    }

private:
    // Echoed nodes are printed without the declarations of their ancestors, so the xsi and xsd
    // prefixes are declared here for copied attributes that use them.
    static constexpr const char* kSobre =
        "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><s:Body>";
    static constexpr const char* kFin = "</s:Body></s:Envelope>";

    // "s:Body" gives "Body"; a name without a colon comes back whole. The view points into the
    // argument's characters and must not outlive them.
    static std::string_view local(std::string_view nombre)
    {
        const auto dos = nombre.find(':');
        return dos == std::string_view::npos ? nombre : nombre.substr(dos + 1);
    }
    // Compares local names because the client chooses its own prefixes. A missing child gives a
    // null node, on which pugixml lookups yield null nodes and empty text, so calls can be chained
    // unchecked.
    static pugi::xml_node hijo(pugi::xml_node nodo, std::string_view nombre)
    {
        for (pugi::xml_node n : nodo.children())
            if (n.type() == pugi::node_element && local(n.name()) == nombre)
                return n;
        return {};
    }
    // Lets pugixml print a text node, which escapes it: "<&>" becomes "&lt;&amp;&gt;".
    static std::string escapar(const std::string& texto)
    {
        pugi::xml_document doc;
        doc.append_child("x").text().set(texto.c_str());
        std::ostringstream salida;
        doc.document_element().first_child().print(salida, "", pugi::format_raw);
        return salida.str();
    }

    void atender(const httplib::Request& req, httplib::Response& res)
    {
        std::string falla;
        {
            std::unique_lock lock(mutex_);
            ++llamadas_;
            accion_ = req.get_header_value("SOAPAction");
            peticion_ = req.body;
            // The wait releases the mutex, so tests can still call the other methods meanwhile.
            // The fault text is copied afterwards, so a Fallar made during the delay already
            // counts.
            despertar_.wait_for(lock, demora_, [this] { return cerrando_; });
            falla = falla_;
        }
        if (!falla.empty()) {
            res.status = 500;
            res.set_content(std::string(kSobre) + "<s:Fault><faultcode>s:Server</faultcode><faultstring>" +
                                escapar(falla) + "</faultstring></s:Fault>" + kFin,
                            "text/xml; charset=utf-8");
            return;
        }
        pugi::xml_document doc;
        doc.load_buffer(req.body.data(), req.body.size());
        const pugi::xml_node operacion = hijo(hijo(doc, "Envelope"), "Body").first_child();
        const std::string nombre(local(operacion.name()));
        std::string respuesta;
        if (nombre == "GetEspecificactionByLenguage")
            respuesta = traducciones(hijo(operacion, "LangId").text().get(), hijo(operacion, "ProgramId").text().get());
        else
            respuesta = eco(nombre, operacion);
        res.set_content(std::string(kSobre) + respuesta + kFin, "text/xml; charset=utf-8");
    }

    std::string traducciones(const std::string& langId, const std::string& programId)
    {
        // A pair that was never set answers with an empty text and exit code 1.
        std::pair<std::string, int> hallada{"", 1};
        {
            std::lock_guard lock(mutex_);
            const auto it = traducciones_.find({langId, programId});
            if (it != traducciones_.end())
                hallada = it->second;
        }
        return "<GetEspecificactionByLenguageResponse xmlns=\"http://tempuri.org/\">"
               "<GetEspecificactionByLenguageResult "
               "xmlns:a=\"http://schemas.datacontract.org/2004/07/Varuno.Ixtol\">"
               "<a:Especification>" +
               escapar(hallada.first) + "</a:Especification><a:ExitCode>" + std::to_string(hallada.second) +
               "</a:ExitCode></GetEspecificactionByLenguageResult></GetEspecificactionByLenguageResponse>";
    }

    static std::string eco(const std::string& nombre, pugi::xml_node operacion)
    {
        std::ostringstream datos;
        // Printing the children raw returns their attributes and nesting unchanged, so the client
        // reads back the types it sent.
        for (pugi::xml_node n : hijo(operacion, "pDataIN").children())
            n.print(datos, "", pugi::format_raw);
        return "<" + nombre + "Response xmlns=\"http://tempuri.org/\"><" + nombre + "Result>0</" + nombre +
               "Result><pDataOUT>" + datos.str() + "</pDataOUT><pStError/></" + nombre + "Response>";
    }

    httplib::Server http_;
    std::thread hilo_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable despertar_;
    bool cerrando_ = false;
    std::chrono::milliseconds demora_{0};
    std::string falla_;
    std::map<std::pair<std::string, std::string>, std::pair<std::string, int>> traducciones_;
    std::string accion_;
    std::string peticion_;
    int llamadas_ = 0;
};
