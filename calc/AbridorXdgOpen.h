#pragma once
// Opens a document with the desktop's default program: the opener program
// (xdg-open unless told otherwise) started detached, without a shell, so it
// outlives neither a wait nor a zombie of ours.
//
// Raises plat::EInOutError "No se puede abrir el archivo <file>: <reason>"
// when the program is not found or cannot be started; what the program
// later does with the file is not reported.

#include "calc/IAbridorArchivo.h"

#include <string>

class AbridorXdgOpen final : public IAbridorArchivo {
public:
    explicit AbridorXdgOpen(std::string programa = "xdg-open");
    void Abrir(const std::string& archivo) override;

private:
    std::string FPrograma;
};
