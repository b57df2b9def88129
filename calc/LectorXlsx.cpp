/*
 * Reads the first sheet of an .xlsx workbook held in memory into numbered rows of text cells. Zip
 * unpacks the parts through minizip, with Memoria standing in for the file; primeraHoja finds the
 * sheet's part and compartidas loads the shared texts, which must be ready before any row because
 * cells refer to them by index. Hoja then turns the row elements into FilaTexto, filling gaps so
 * that positions match the sheet. A fault at any stage ends the reading with plat::EConvertError,
 * and part size and cell count are bounded on the way.
 */
#include "calc/LectorXlsx.h"

#include "platform/Exception.h"
#include "platform/Utf8.h"

#include <pugixml.hpp>
#include <unzip.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

[[noreturn]] void rechazar(const std::string& porque)
{
    throw plat::EConvertError("El libro .xlsx no es válido: " + porque);
}

// --- The zip, read from memory through minizip's I/O hooks ----------------------

struct Memoria {
    // A view, not a copy: the caller's bytes must outlive the Zip that reads them.
    std::string_view datos;
    ZPOS64_T posicion = 0;
};

// The opaque pointer doubles as the stream, so the other hooks receive the Memoria itself as
// flujo. The file name is ignored.
voidpf ZCALLBACK abrir(voidpf opaco, const void*, int) { return opaco; }

uLong ZCALLBACK leer(voidpf, voidpf flujo, void* destino, uLong n)
{
    auto* m = static_cast<Memoria*>(flujo);
    const ZPOS64_T quedan = m->datos.size() - m->posicion;
    // A read past the end is cut to what remains, and the short count tells minizip so. The
    // subtraction above cannot wrap, because buscar keeps the position within the data.
    const uLong copiar = n < quedan ? n : static_cast<uLong>(quedan);
    std::memcpy(destino, m->datos.data() + m->posicion, copiar);
    m->posicion += copiar;
    return copiar;
}

// Reporting zero bytes written makes any write fail; the archive is only read.
uLong ZCALLBACK escribir(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK posicion(voidpf, voidpf flujo) { return static_cast<Memoria*>(flujo)->posicion; }

long ZCALLBACK buscar(voidpf, voidpf flujo, ZPOS64_T desplazamiento, int origen)
{
    auto* m = static_cast<Memoria*>(flujo);
    ZPOS64_T base = 0;
    if (origen == ZLIB_FILEFUNC_SEEK_CUR)
        base = m->posicion;
    else if (origen == ZLIB_FILEFUNC_SEEK_END)
        base = m->datos.size();
    // Comparing with the room left avoids an addition that could wrap. With 100 bytes and the
    // position at 90, a relative move of 10 is accepted and one of 11 refused; a negative offset
    // arrives as a huge unsigned value and is refused too.
    if (desplazamiento > m->datos.size() - base)
        return -1;
    m->posicion = base + desplazamiento;
    return 0;
}

int ZCALLBACK cerrar(voidpf, voidpf) { return 0; }
int ZCALLBACK error(voidpf, voidpf) { return 0; }

class Zip {
public:
    explicit Zip(std::string_view datos) : memoria_{datos}
    {
        // The initializers follow the field order of minizip's struct. The last one is the address
        // of memoria_, which minizip keeps for later calls: a copied Zip would still read through
        // the first object and close the same handle twice.
        zlib_filefunc64_def funciones{abrir, leer, escribir, posicion, buscar, cerrar, error, &memoria_};
        zip_ = unzOpen2_64("libro", &funciones);
        if (!zip_)
            rechazar("no es un archivo comprimido de hoja de cálculo");
    }
    ~Zip() { unzClose(zip_); }
    Zip(const Zip&) = delete;
    Zip& operator=(const Zip&) = delete;

    // Besides answering, a successful search makes the part minizip's current file, which Leer
    // then opens. The 1 asks for a case-sensitive match.
    bool Existe(const std::string& parte) { return unzLocateFile(zip_, parte.c_str(), 1) == UNZ_OK; }

    // The part unpacked; "" when it is absent and optional.
    std::string Leer(const std::string& parte, bool obligatoria = true)
    {
        if (!Existe(parte)) {
            if (obligatoria)
                rechazar("falta la parte " + parte);
            return {};
        }
        if (unzOpenCurrentFile(zip_) != UNZ_OK)
            rechazar("no se puede abrir la parte " + parte);
        std::string texto;
        char bloque[65536];
        int n = 0;
        // The size is tested after each block, so a small compressed part that unpacks to
        // something huge is stopped at most one block past the limit. A negative n ends the loop
        // as well and is told apart from a normal end after the close.
        while ((n = unzReadCurrentFile(zip_, bloque, sizeof bloque)) > 0) {
            texto.append(bloque, static_cast<std::size_t>(n));
            if (texto.size() > LectorXlsx::kMaxBytesParte) {
                unzCloseCurrentFile(zip_);
                rechazar("la parte " + parte + " pasa de " + std::to_string(LectorXlsx::kMaxBytesParte >> 20) + " MB");
            }
        }
        // A bad checksum shows only at the close.
        if (unzCloseCurrentFile(zip_) != UNZ_OK || n < 0)
            rechazar("la parte " + parte + " está dañada");
        return texto;
    }

private:
    Memoria memoria_;
    unzFile zip_ = nullptr;
};

// --- The parts -------------------------------------------------------------------

pugi::xml_document xml(const std::string& texto, const std::string& parte)
{
    // load_buffer works on its own copy, so the document stays valid after the unpacked text,
    // often a temporary, is gone.
    pugi::xml_document doc;
    if (!doc.load_buffer(texto.data(), texto.size()))
        rechazar("la parte " + parte + " no es XML");
    return doc;
}

// Elements are matched by local name: writers differ in namespace prefixes.
const char* local(const pugi::xml_node& n)
{
    // "x:row" and "row" both give "row". The result points into the node's name and lives as long
    // as the document.
    const char* nombre = n.name();
    const char* dosPuntos = std::strrchr(nombre, ':');
    return dosPuntos ? dosPuntos + 1 : nombre;
}

pugi::xml_node hijo(const pugi::xml_node& n, const char* nombre)
{
    // Without a match the result is a null node, which pugixml treats as having no children and
    // empty text. Nested calls therefore need no check between them.
    for (pugi::xml_node h : n.children())
        if (std::strcmp(local(h), nombre) == 0)
            return h;
    return {};
}

// The text of <t> elements below n, rich-text runs joined, phonetic runs left out.
void textoDe(const pugi::xml_node& n, std::string& texto)
{
    for (pugi::xml_node h : n.children()) {
        if (std::strcmp(local(h), "t") == 0)
            texto += h.child_value();
        else if (std::strcmp(local(h), "r") == 0)
            textoDe(h, texto);
    }
}

// The first sheet's part, through the workbook's relationships.
std::string primeraHoja(Zip& zip)
{
    const pugi::xml_document libro = xml(zip.Leer("xl/workbook.xml"), "xl/workbook.xml");
    const pugi::xml_node hoja = hijo(hijo(libro.document_element(), "sheets"), "sheet");
    std::string id;
    // The relationship id is the attribute named "id" under any prefix, such as "r:id". The plain
    // "sheetId" has no colon and is not mistaken for it.
    for (pugi::xml_attribute a : hoja.attributes())
        if (const char* n = std::strrchr(a.name(), ':'); n && std::strcmp(n, ":id") == 0)
            id = a.value();
    if (id.empty())
        rechazar("el libro no tiene hojas");
    const std::string relaciones = "xl/_rels/workbook.xml.rels";
    const pugi::xml_document rels = xml(zip.Leer(relaciones), relaciones);
    for (pugi::xml_node r : rels.document_element().children()) {
        if (id != r.attribute("Id").value())
            continue;
        const std::string destino = r.attribute("Target").value();
        // A target is relative to the workbook's folder unless it starts with a slash:
        // "worksheets/sheet1.xml" and "/xl/worksheets/sheet1.xml" both give
        // "xl/worksheets/sheet1.xml".
        return destino.starts_with('/') ? destino.substr(1) : "xl/" + destino;
    }
    rechazar("no se encuentra la primera hoja del libro");
}

std::vector<std::string> compartidas(Zip& zip)
{
    const std::string parte = "xl/sharedStrings.xml";
    const std::string texto = zip.Leer(parte, false);
    std::vector<std::string> cadenas;
    // The part is optional: a workbook with just numbers or inline texts may lack it, and the list
    // stays empty.
    if (texto.empty())
        return cadenas;
    const pugi::xml_document sst = xml(texto, parte);
    for (pugi::xml_node si : sst.document_element().children()) {
        if (std::strcmp(local(si), "si") != 0)
            continue;
        // The entry is added before its text is read, so an empty item still takes its place and
        // later indexes stay right.
        textoDe(si, cadenas.emplace_back());
    }
    return cadenas;
}

// "C12" → column 2 (0-based); -1 when the reference is not one.
int columnaDe(const char* referencia)
{
    // Bijective base 26: for "AB7", A gives 1 and B gives 1 * 26 + 2 = 28, so the result is 27.
    // The limit 16384 is column XFD, the last one a sheet has.
    int columna = 0, letras = 0;
    for (; *referencia >= 'A' && *referencia <= 'Z'; ++referencia, ++letras)
        columna = columna * 26 + (*referencia - 'A' + 1);
    if (letras == 0 || letras > 3 || columna > 16384)
        return -1;
    return columna - 1;
}

std::string numero(const char* texto)
{
    const char* fin = texto + std::strlen(texto);
    double valor = 0;
    // from_chars ignores the locale, so the point is the decimal mark on every machine. An empty
    // value fails here and comes back as empty text.
    const auto [resto, ec] = std::from_chars(texto, fin, valor);
    if (ec != std::errc() || resto != fin)
        return texto;  // not a number after all: as written
    char salida[64];
    // Fifteen significant digits drop the noise of binary fractions: 0.30000000000000004 becomes
    // "0.3", and "1.5E3" becomes "1500".
    const auto escrito = std::to_chars(salida, salida + sizeof salida, valor, std::chars_format::general, 15);
    return std::string(salida, escrito.ptr);
}

std::string valorCelda(const pugi::xml_node& c, const std::vector<std::string>& cadenas)
{
    const std::string tipo = c.attribute("t").value();
    if (tipo == "inlineStr") {
        std::string texto;
        textoDe(hijo(c, "is"), texto);
        return texto;
    }
    const char* v = hijo(c, "v").child_value();
    if (tipo == "s") {
        char* fin = nullptr;
        const unsigned long i = std::strtoul(v, &fin, 10);
        // Three cases are refused: no digits at all, something after the digits, and an index past
        // the end of the list.
        if (fin == v || *fin != '\0' || i >= cadenas.size())
            rechazar("una celda nombra un texto compartido que no existe");
        return cadenas[i];
    }
    if (tipo.empty() || tipo == "n")
        return numero(v);
    return v;  // formula strings, booleans and error values as written
}

// pugixml passes bytes through; the answers and the grid need UTF-8.
void comprobarUtf8(std::string_view texto, int fila)
{
    if (plat::utf8::FirstInvalid(texto) != std::string_view::npos)
        rechazar("la fila " + std::to_string(fila) + " tiene texto que no está en UTF-8");
}

// Appends the sheet's rows to the caller's vector, keeping element i at row number i + 1.
// siguiente_ is the lowest row number still accepted and celdas_ the running count held against
// kMaxCeldas.
class Hoja {
public:
    explicit Hoja(std::vector<FilaTexto>& filas) : filas_(filas) {}

    void Fila(const pugi::xml_node& row, const std::vector<std::string>& cadenas)
    {
        const int numero = row.attribute("r").as_int(siguiente_);
        // A row without a number takes the next one. A repeated or lower number would break the
        // match between position and row, so it is refused.
        if (numero < siguiente_ || numero > 1048576)
            rechazar("las filas de la hoja no van en orden");
        // Rows the file leaves out are added empty: after row 1, a row 4 first brings in 2 and 3.
        while (siguiente_ < numero)
            agregar({siguiente_, {}});
        FilaTexto fila{numero, {}};
        for (pugi::xml_node c : row.children()) {
            if (std::strcmp(local(c), "c") != 0)
                continue;
            const char* referencia = c.attribute("r").value();
            const int columna = *referencia ? columnaDe(referencia) : static_cast<int>(fila.Celdas.size());
            // This also catches an unreadable reference, since -1 is below any size. A cell
            // without a reference goes right after the last one.
            if (columna < static_cast<int>(fila.Celdas.size()))
                rechazar("la celda " + std::string(referencia) + " está fuera de orden");
            // The cell and the gap before it are counted before resize allocates them, so a far
            // reference meets the limit first. With two cells held, a cell in column E (index 4)
            // adds 4 + 1 - 2 = 3.
            celdas_ += static_cast<std::size_t>(columna) + 1 - fila.Celdas.size();
            limitar();
            fila.Celdas.resize(static_cast<std::size_t>(columna));
            fila.Celdas.push_back(valorCelda(c, cadenas));
            comprobarUtf8(fila.Celdas.back(), numero);
        }
        agregar(std::move(fila));
    }

private:
    void agregar(FilaTexto fila)
    {
        // The row itself counts as one, so a long run of empty rows reaches the limit too.
        ++celdas_;
        limitar();
        filas_.push_back(std::move(fila));
        // Read from the stored row, because fila has just been moved from.
        siguiente_ = filas_.back().Linea + 1;
    }

    void limitar() const
    {
        if (celdas_ > LectorXlsx::kMaxCeldas)
            rechazar("la hoja pasa de " + std::to_string(LectorXlsx::kMaxCeldas) + " celdas");
    }

    std::vector<FilaTexto>& filas_;
    int siguiente_ = 1;
    std::size_t celdas_ = 0;
};

}  // namespace

std::vector<FilaTexto> LectorXlsx::Leer(std::string_view libro)
{
    Zip zip(libro);
    const std::string parte = primeraHoja(zip);
    const std::vector<std::string> cadenas = compartidas(zip);
    const pugi::xml_document hoja = xml(zip.Leer(parte), parte);
    std::vector<FilaTexto> filas;
    Hoja lector(filas);
    // A sheet without sheetData gives a null node here, no iterations and an empty result.
    for (pugi::xml_node row : hijo(hoja.document_element(), "sheetData").children())
        if (std::strcmp(local(row), "row") == 0)
            lector.Fila(row, cadenas);
    return filas;
}
