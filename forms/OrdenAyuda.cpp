/*
 * Turns a help link's command line into a checked argument vector. Partir splits it into words;
 * Argumentos then looks at the first word to choose between opening a page, whose target Pagina
 * resolves, and running an installed program. Nothing is started here: the caller gets the vector
 * or an exception.
 */
#include "forms/OrdenAyuda.h"

#include "platform/Exception.h"
#include "platform/StrUtils.h"

#include <unistd.h>

#include <sys/stat.h>

namespace {

const char* const kAbridor = "xdg-open";

// True only for a regular file, so a folder is refused; stat follows symbolic links, so a link to
// a file counts.
bool EsArchivo(const std::string& ruta)
{
    struct stat info {};
    return ::stat(ruta.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool EsDireccionWeb(const std::string& destino)
{
    // Compared in upper case so that the scheme matches in any mix of cases; rfind with position 0
    // tests the start only.
    const std::string mayusculas = plat::UpperCase(destino);
    return mayusculas.rfind("HTTP://", 0) == 0 || mayusculas.rfind("HTTPS://", 0) == 0;
}

std::string Pagina(const std::string& destino, const std::vector<std::string>& carpetas)
{
    if (EsDireccionWeb(destino))
        return destino;
    // Two dots are refused wherever they stand, which also rules out a name such as "a..b.html".
    if (destino.empty() || destino.find("..") != std::string::npos)
        throw plat::Exception("La ayuda no indica una página válida: '" + destino + "'");
    if (destino.front() == '/') {
        if (EsArchivo(destino))
            return destino;
    } else {
        // Folder order matters: the first one holding the page wins.
        for (const std::string& carpeta : carpetas)
            if (EsArchivo(carpeta + "/" + destino))
                return carpeta + "/" + destino;
    }
    throw plat::Exception("No se encontró la página de ayuda '" + destino + "'");
}

}  // namespace

std::vector<std::string> OrdenAyuda::Argumentos(const std::string& lineaComando,
                                                const std::vector<std::string>& carpetas)
{
    std::vector<std::string> palabras = Partir(lineaComando);
    if (palabras.empty())
        throw plat::Exception("Este campo no tiene un programa de ayuda registrado");
    const std::string& programa = palabras.front();
    if (programa == kAbridor) {
        if (palabras.size() < 2)
            throw plat::Exception("La ayuda no indica qué página abrir con " + programa);
        return {programa, Pagina(palabras[1], carpetas)};
    }
    if (programa.front() != '/' || !EsArchivo(programa) || ::access(programa.c_str(), X_OK) != 0)
        throw plat::Exception("No se puede iniciar el programa de ayuda '" + programa +
                              "': debe ser xdg-open o la ruta completa de un programa instalado");
    return palabras;
}

std::vector<std::string> OrdenAyuda::Partir(const std::string& lineaComando)
{
    std::vector<std::string> palabras;
    std::string palabra;
    bool hayPalabra = false, comillas = false;
    for (std::size_t i = 0; i < lineaComando.size(); ++i) {
        const char c = lineaComando[i];
        // Tested before the plain quote, so an escaped quote joins the word without opening or
        // closing a group. A backslash before another character is kept as it is.
        if (c == '\\' && i + 1 < lineaComando.size() && lineaComando[i + 1] == '"') {
            palabra += '"';
            hayPalabra = true;
            ++i;
        } else if (c == '"') {
            comillas = !comillas;
            // Marks a word even when nothing lies between the quotes, so "" after a program name
            // passes on an empty argument. For example, prog "a b" "" gives three words: prog, a b
            // and an empty one.
            hayPalabra = true;
        } else if (!comillas && (c == ' ' || c == '\t')) {
            if (hayPalabra)
                palabras.push_back(palabra);
            palabra.clear();
            hayPalabra = false;
        } else {
            palabra += c;
            hayPalabra = true;
        }
    }
    // The last word has no blank after it to end it. An unclosed quote runs to the end of the line
    // and still gives a word.
    if (hayPalabra)
        palabras.push_back(palabra);
    return palabras;
}
