#pragma once
// The wait box that a long export shows ("Procesando", with its running
// clock): the Qt form on screen, nothing in the server and the batch
// command. The export does not own it; it must outlive the export.
// Implementations do not raise: the export calls Cerrar while unwinding.

#include <string>

class IVentanaEspera {
public:
    virtual ~IVentanaEspera() = default;
    virtual void SetTexto(const std::string& texto) = 0;
    virtual void Mostrar() = 0;  // without waiting
    virtual void Cerrar() = 0;
    // Lets the user interface paint between records.
    virtual void ProcesarMensajes() {}
};
