#pragma once
// Message boxes that answer at once and keep what they were shown, and a
// session on the seeded in-process server for the report forms' tests.

#include "forms/FormaMensajes.h"
#include "lib/VariablesSesion.h"
#include "platform/FormatSettings.h"

#include <string>
#include <vector>

struct MensajesPrueba : IFormaMensajes {
    struct Caja {
        TTipoMensaje tipo;
        std::string titulo;
        std::string texto;
    };
    std::vector<Caja> cajas;
    bool respuesta = true;

    void Mostrar(QWidget*, TTipoMensaje tipo, const std::string& titulo, const std::string& texto) override
    {
        cajas.push_back({tipo, titulo, texto});
    }
    bool Preguntar(QWidget*, const std::string& titulo, const std::string& texto) override
    {
        cajas.push_back({TTipoMensaje::Advertencia, titulo, texto});
        return respuesta;
    }
    std::string Ultimo() const { return cajas.empty() ? std::string() : cajas.back().texto; }
};

// DEMO of company 1 through the classic server in this process.
inline lib::VariablesSesion SesionDemo()
{
    lib::VariablesSesion s;
    lib::VariablesSesion::ArgumentosCarga a;
    a.protocolo = "DCOM";
    a.alias = "ALIAS";
    a.usuario = "DEMO";
    a.clave = "clave-demo";
    a.empresa = "1D";
    a.versionFecha = "14.0;01/06/2026";
    s.Cargar(a);
    s.gStNomProg = "NMQOLBA";
    return s;
}

// The short date format is process-wide; the login changes it.
struct RestaurarFormato {
    ~RestaurarFormato() { plat::SetDefaultFormatSettings(plat::FormatSettings::EsCo()); }
};
