#pragma once
// The notes of the base report form through its notes button: the form's
// button asks TieneNotas to set its glyph and Mostrar to open the window
// (form-level notes of the session's user on the form).
//
// Owns its TVNotas (never shown: the form has its own button); the connection is not owned and
// must outlive this object. Both calls raise what the server raises.

#include "notes/FormaNotas.h"
#include "notes/TVNotas.h"

#include <memory>
#include <string>

class NotasForma : public IFormaNotas {
public:
    NotasForma(data::SDCOMConnection* servidor, std::string usuario, std::string forma, std::string tituloForma);

    bool TieneNotas() override;
    void Mostrar() override;

    TVNotas& Boton() { return *boton_; }

private:
    std::unique_ptr<TVNotas> boton_;
};
