#pragma once
// Shows a finished document to the user (the workbook of a listing): the
// desktop's default program in the module, a recorder in tests. Not owned
// by its callers. Raises a plat exception when the document cannot be
// handed to anything; the document itself is left in place.

#include <string>

class IAbridorArchivo {
public:
    virtual ~IAbridorArchivo() = default;
    virtual void Abrir(const std::string& archivo) = 0;
};
