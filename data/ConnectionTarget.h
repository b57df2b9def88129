#pragma once
// Where a connection's server runs. An empty computer name runs the server
// in this process; otherwise the calls go over HTTP(S) to that computer.
//
// The computer name is "host", "host:port", "[ipv6]:port", optionally with
// "http://" or "https://" in front (the latter sets Tls). A port given in
// `port` wins over one in the name; with neither, kDefaultPort.

#include <chrono>
#include <string>

namespace data {

struct ConnectionTarget {
    static constexpr int kDefaultPort = 8211;

    std::string computerName;
    int port = 0;
    bool tls = false;
    std::string caFile;  // trusted certificates besides the system's (self-signed servers)
    // Bounded so that a server that is down or hung gives an error, not a
    // wait without end. The call limit covers the longest remote process.
    std::chrono::milliseconds connectTimeout{10'000};
    std::chrono::milliseconds callTimeout{600'000};

    bool InProcess() const;
    // "http://host:port" or "https://host:port"; raises plat::EConvertError
    // "Nombre de equipo inválido para el servidor de aplicaciones: X".
    std::string BaseUrl() const;
};

}  // namespace data
