/*
 * Turns an errno value into Spanish wording by walking a small fixed table, falling back to a text
 * that carries the number. The table uses the symbolic constants, so it follows the platform's own
 * numbering.
 */
#include "platform/SystemError.h"

#include <cerrno>

namespace plat {

namespace {

struct ErrorText {
    int number;
    const char* text;
};

constexpr ErrorText kErrorTexts[] = {
    {EACCES, "permiso denegado"},
    {EPERM, "operación no permitida"},
    {ENOENT, "no existe"},
    {ENOTDIR, "una parte de la ruta no es una carpeta"},
    {EISDIR, "es una carpeta"},
    {EEXIST, "ya existe"},
    {ENOSPC, "no queda espacio en el disco"},
    {EFBIG, "el archivo excede el tamaño permitido"},
    {EROFS, "el sistema de archivos es de solo lectura"},
    {ENAMETOOLONG, "el nombre es demasiado largo"},
    {ELOOP, "demasiados enlaces simbólicos"},
    {EIO, "error de entrada o salida"},
    {EMFILE, "demasiados archivos abiertos"},
};

}  // namespace

std::string SystemErrorText(int errorNumber)
{
    for (const ErrorText& e : kErrorTexts)
        if (e.number == errorNumber)
            return e.text;
    // The number stays in the message so that an unlisted error can still be identified.
    return "error del sistema " + std::to_string(errorNumber);
}

}  // namespace plat
