/*
 * Splits CSV text into numbered rows in one forward pass. Leer drops the byte-order mark, checks
 * the encoding of the whole text, picks the separator from the first line and hands both to
 * Analizador, whose position i_ and line counter linea_ are shared by its methods. Each field
 * reader stops on the separator or line ending without consuming it; Filas does that and decides
 * whether the row goes on.
 */
#include "calc/LectorCsv.h"

#include "platform/Exception.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <string>

namespace {

[[noreturn]] void rechazar(int linea, const std::string& porque)
{
    throw plat::EConvertError("El archivo CSV no es válido en la línea " + std::to_string(linea) + ": " + porque);
}

void comprobarUtf8(std::string_view texto)
{
    const std::size_t at = plat::utf8::FirstInvalid(texto);
    if (at != std::string_view::npos)
        rechazar(1 + static_cast<int>(std::count(texto.begin(), texto.begin() + static_cast<std::ptrdiff_t>(at), '\n')),
                 "no está escrito en UTF-8");
}

// Spanish spreadsheets write `;` because `,` is their decimal mark.
char separadorDe(std::string_view texto)
{
    // A doubled quote flips citado twice and so changes nothing, and a line break inside quotes
    // does not end the count. A tie, including no separator at all, gives the comma.
    int comas = 0, puntosYComa = 0;
    bool citado = false;
    for (const char c : texto) {
        if (c == '"')
            citado = !citado;
        else if (!citado && (c == '\n' || c == '\r'))
            break;
        else if (!citado)
            comas += c == ',', puntosYComa += c == ';';
    }
    return puntosYComa > comas ? ';' : ',';
}

class Analizador {
public:
    Analizador(std::string_view texto, char separador) : t_(texto), sep_(separador) {}

    std::vector<FilaTexto> Filas()
    {
        std::vector<FilaTexto> filas;
        while (i_ < t_.size()) {
            // The line number is taken before the cells are read, because a quoted field with line
            // breaks advances linea_.
            FilaTexto fila{linea_, {}};
            bool finDeLinea = false;
            while (!finDeLinea) {
                fila.Celdas.push_back(campo());
                // After a separator the loop reads one more field even at the end of the text, so
                // "a;" gives two cells, the second empty.
                finDeLinea = i_ >= t_.size() || t_[i_] != sep_;
                if (!finDeLinea)
                    ++i_;
            }
            saltarFinDeLinea();
            filas.push_back(std::move(fila));
        }
        return filas;
    }

private:
    bool finDeCampo() const { return i_ >= t_.size() || t_[i_] == sep_ || t_[i_] == '\n' || t_[i_] == '\r'; }

    std::string campo() { return i_ < t_.size() && t_[i_] == '"' ? citado() : simple(); }

    std::string simple()
    {
        const std::size_t inicio = i_;
        for (; !finDeCampo(); ++i_)
            if (t_[i_] == '"')
                rechazar(linea_, "hay una comilla dentro de un campo sin comillas");
        return std::string(t_.substr(inicio, i_ - inicio));
    }

    std::string citado()
    {
        // An unclosed quote runs to the end of the text, so the error names the line where it was
        // opened.
        const int abierta = linea_;
        std::string valor;
        for (++i_;; ++i_) {
            if (i_ >= t_.size())
                rechazar(abierta, "las comillas abiertas no se cierran");
            if (t_[i_] == '"') {
                // A doubled quote stands for one: the field "a""b" gives a"b.
                if (i_ + 1 < t_.size() && t_[i_ + 1] == '"') {
                    valor += '"';
                    ++i_;
                    continue;
                }
                ++i_;
                break;
            }
            if (t_[i_] == '\n')
                ++linea_;
            valor += t_[i_];
        }
        if (!finDeCampo())
            rechazar(linea_, "hay texto después de la comilla que cierra un campo");
        return valor;
    }

    void saltarFinDeLinea()
    {
        // CR LF, a lone LF and a lone CR each count as one ending.
        if (i_ < t_.size() && t_[i_] == '\r')
            ++i_;
        if (i_ < t_.size() && t_[i_] == '\n')
            ++i_;
        ++linea_;
    }

    std::string_view t_;
    char sep_;
    std::size_t i_ = 0;
    int linea_ = 1;
};

}  // namespace

std::vector<FilaTexto> LectorCsv::Leer(std::string_view texto)
{
    // The mark must go before parsing, or it would join the first cell and make a quoted first
    // field look like a quote inside an unquoted one.
    if (texto.substr(0, 3) == "\xEF\xBB\xBF")
        texto.remove_prefix(3);
    comprobarUtf8(texto);
    return Analizador(texto, separadorDe(texto)).Filas();
}
