#pragma once
// The alert mail of a note over SMTP (libcurl): plain, explicit TLS
// (STARTTLS) or implicit TLS, with the mailbox's login or none. The
// server's certificate is always verified, against the system's
// authorities or the CA file of the settings. Every wait is bounded by the
// settings' time limit.
//
// The password is used for the login only: it is never written to a log,
// a message or a file. Nothing here keeps it after Enviar returns.
//
// Failures: EConexionCorreo when the server cannot be reached or the
// secure layer cannot be set up (name, port, refused, certificate, time
// limit), EEnvioCorreo for everything after (login refused, recipient or
// message refused, connection dropped); both with a Spanish text.
// A missing attachment raises plat::EInOutError before anything is sent.

#include "platform/Exception.h"

#include <cstdint>
#include <string>
#include <vector>

namespace plat {
class TIniFile;
}

class EConexionCorreo : public plat::Exception {
public:
    using plat::Exception::Exception;
};

class EEnvioCorreo : public plat::Exception {
public:
    using plat::Exception::Exception;
};

// Section "CORREO" of the settings file.
struct TConfigCorreo {
    std::string Servidor;           // SERVIDOR
    uint16_t Puerto = 0;            // PORT; 0: the protocol's own
    bool UsaSsl = false;            // USEASSL "S": implicit TLS
    bool SinAutenticacion = false;  // USEAEXCHANGE "S": no login
    bool UsaTls = false;            // USETLS "S": STARTTLS
    std::string ArchivoCA;          // CAFILE: trusted authorities besides the system's
    int Segundos = 30;              // TIEMPO: limit of the whole exchange

    static TConfigCorreo Leer(const plat::TIniFile& ini);
};

struct TMensajeCorreo {
    std::string Remitente;        // address
    std::string NombreRemitente;  // shown name
    std::string Destino;          // address; empty: no recipient
    std::string Asunto;
    std::vector<std::string> Lineas;  // the body, each line ended by CR LF
    std::vector<std::string> Adjuntos;
};

class TCorreoNota {
public:
    explicit TCorreoNota(TConfigCorreo config) : config_(std::move(config)) {}

    void Enviar(const TMensajeCorreo& mensaje, const std::string& usuario, const std::string& clave) const;

    // The name users see for a failure's kind.
    static std::string Clase(const std::exception& e);
    // "smtp://host:port" or "smtps://..." (no port when 0).
    std::string Direccion() const;

private:
    TConfigCorreo config_;
};
