#pragma once
// The saved queries of one hosting form: INI files "<name>.vqb" in
// ConsultasDir()/<owner's class name>, section "SQL" (field reference =
// value) and section "ORDER" (0, 1, ... = ordering entry).
//
// Nothing is cached: every call reads or writes the files. The folder is
// created by the first save. Failures to create, write or rename raise
// plat::EInOutError with the path; a failed deletion only returns false.

#include "qbe/TArCampos.h"

#include <string>
#include <string_view>
#include <vector>

class QbeConsultas {
public:
    explicit QbeConsultas(std::string_view nombreDueno);

    const std::string& Carpeta() const { return carpeta_; }
    std::string Archivo(std::string_view nombre) const;  // Carpeta() + "/" + nombre + ".vqb"

    // The names of the files, without ".vqb", in name order (ignoring
    // letter case); empty when the folder is missing.
    std::vector<std::string> Nombres() const;

    // "SQL" + the number of queries + 1 in three digits, or the next number
    // whose file does not exist yet: a new query never merges into an old one.
    std::string NombreNuevo() const;
    // Creates the folder and an empty query file under a new name.
    std::string Crear();

    // The trimmed values (line breaks made blanks) of the criteria that
    // have one, under their field references in "SQL".
    void GuardarExpresion(std::string_view nombre, const TArCamposList& criterios);
    // Entry i under key i in "ORDER".
    void GuardarOrdenamiento(std::string_view nombre, const std::vector<std::string>& orden);

    // One value per criterion, in list order, empty when the file has no
    // key for it. A date value still showing a placeholder other than
    // `formatoFecha` is stored again as `formatoFecha`; a value with line
    // breaks is stored again without them.
    std::vector<std::string> LeerExpresion(std::string_view nombre, const TArCamposList& criterios,
                                           std::string_view formatoFecha);
    // The "ORDER" entries in file order.
    std::vector<std::string> LeerOrdenamiento(std::string_view nombre) const;

    bool Borrar(std::string_view nombre);
    // Raises plat::EInOutError when the new name is blank, is no plain file
    // name, is already in use, or the file cannot be renamed.
    void Renombrar(std::string_view anterior, std::string_view nuevo);

private:
    std::string carpeta_;
};
