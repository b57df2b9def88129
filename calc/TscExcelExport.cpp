/*
 * Checks the export settings, then streams a dataset row by row into an Excel workbook and puts it
 * in place with a rename. ExportDataSet derives the row and column limits from the Office version
 * in the registry, and escribirLibro turns the field names into a column plan that drives titles,
 * widths, formats and cells. Small scope guards own whatever must be undone: the wait window, the
 * dataset's handlers, the temporary file, the workbook and the redirected standard error. Their
 * declaration order matters, because an exception unwinds them in reverse. The workbook must be
 * closed before the temporary file is confirmed.
 */
#include "calc/TscExcelExport.h"

#include "calc/AbridorXdgOpen.h"
#include "calc/EMaxColumnsReached.h"
#include "calc/FormatosExcel.h"
#include "calc/IVentanaEspera.h"
#include "platform/Exception.h"
#include "platform/FormatSettings.h"
#include "platform/StrUtils.h"
#include "platform/SystemError.h"
#include "platform/TClientDataSet.h"
#include "platform/TRegistry.h"
#include "platform/UserFolders.h"
#include "platform/WriteAll.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <malloc.h>
#include <map>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using FormatosExcel::TClase;

namespace {

constexpr const char* kTextoEspera = "Exportando a Excel, espere por favor.";
constexpr const char* kPrefijoError = "Se produjo un error durante la exportación: ";
constexpr const char* kSinDataset = "Propiedad Dataset no ha sido asignada.";
constexpr const char* kSinCampos = "Los campos a Exportar no han sido asignados.";
constexpr const char* kSinRegistros = "La consulta no contiene registros para exportar.";
constexpr const char* kCamposBinarios =
    "La consulta tiene campos Binarios los cuales no pueden ser exportados a MS Excel.\rValide por favor.";
constexpr const char* kFilasExcedidas = "Se ha sobrepasado la cantidad de registros permitidos para la versión de Excel.";

// A registry key paired with the major version that its presence stands for.
struct TClaveVersion {
    const char* Clave;
    int Version;
};
// Newest first, because DetectarVersion stops at the first key that exists. With both 16.0 and
// 11.0 present the answer is 16, so the larger sheet limits apply; in the reverse order an old
// leftover key would shrink them.
constexpr std::array<TClaveVersion, 8> kVersiones = {{
    {"\\Software\\Microsoft\\Office\\16.0\\Excel", 16},
    {"\\Software\\Microsoft\\Office\\15.0\\Excel", 15},
    {"\\Software\\Microsoft\\Office\\14.0\\Excel", 14},
    {"\\Software\\Microsoft\\Office\\12.0\\Excel", 12},
    {"\\Software\\Microsoft\\Office\\11.0\\Excel", 11},
    {"\\Software\\Microsoft\\Office\\10.0\\Excel", 10},
    {"\\Software\\Microsoft\\Office\\9.0\\Excel", 9},
    {"\\Software\\Microsoft\\Office\\8.0\\Excel", 8},
}};
// Higher than 11, so LimitesDeVersion gives a machine without these keys the large limits of the
// newer versions.
constexpr int kVersionNoEncontrada = 99;

constexpr int kTamanoConAncho = 30;       // data sizes above it widen the column
constexpr double kAnchoMaximo = 255;      // the widest column a sheet holds
constexpr int kRegistrosPorRecorte = 40000;  // the original trimmed its working set this often

// Stands in when the caller supplies no wait window, so the export code can call espera without
// null checks. ProcesarMensajes is not overridden here and runs as the interface defines it.
class VentanaNula final : public IVentanaEspera {
public:
    void SetTexto(const std::string&) override {}
    void Mostrar() override {}
    void Cerrar() override {}
};

// Closes the wait window on every path.
class CierreVentana {
public:
    explicit CierreVentana(IVentanaEspera& ventana) : FVentana(ventana) {}
    ~CierreVentana() { FVentana.Cerrar(); }
    CierreVentana(const CierreVentana&) = delete;
    CierreVentana& operator=(const CierreVentana&) = delete;

private:
    IVentanaEspera& FVentana;
};

// The dataset's controls off and its scroll handlers set aside while the
// export walks the rows; both given back on every path.
class DatasetApartado {
public:
    // The handlers are moved out while the members are initialised, before DisableControls runs,
    // so from then on the dataset holds empty handlers and the only copies are in this object.
    explicit DatasetApartado(plat::TClientDataSet& ds)
        : FDs(ds), FAntes(std::exchange(ds.BeforeScroll, {})), FDespues(std::exchange(ds.AfterScroll, {}))
    {
        FDs.DisableControls();
    }
    ~DatasetApartado()
    {
        // Controls come back while the handlers are still empty, so a scroll event raised by
        // EnableControls itself would not reach the caller's code.
        FDs.EnableControls();
        FDs.BeforeScroll = std::move(FAntes);
        FDs.AfterScroll = std::move(FDespues);
    }
    DatasetApartado(const DatasetApartado&) = delete;
    DatasetApartado& operator=(const DatasetApartado&) = delete;

private:
    plat::TClientDataSet& FDs;
    plat::TClientDataSet::DataSetEvent FAntes;
    plat::TClientDataSet::DataSetEvent FDespues;
};

// Takes the error number as an argument instead of reading errno, so a caller can save it before
// cleanup calls overwrite it.
[[noreturn]] void FalloArchivo(const std::string& archivo, int error)
{
    throw plat::EInOutError("No se puede escribir el archivo " + archivo + ": " + plat::SystemErrorText(error));
}

// The file the workbook is written into, beside its target so that the
// rename stays on one file system. Removed unless Confirmar ran; a target
// reserved by the export itself is removed with it.
class ArchivoTemporal {
public:
    // FRuta is built from FDestino, not from the parameter, which has already been moved from.
    // This relies on FDestino being declared before FRuta. A target "a.xlsx" gives a temporary
    // such as "a.xlsx.k3Pz9Q".
    ArchivoTemporal(std::string destino, bool destinoReservado)
        : FDestino(std::move(destino)), FRuta(FDestino + ".XXXXXX"), FDestinoReservado(destinoReservado)
    {
        const int fd = ::mkostemp(FRuta.data(), O_CLOEXEC);
        if (fd < 0) {
            // Saved first because the unlink inside descartar can change errno. The destructor
            // does not run when a constructor throws, so the cleanup is called by hand, and FRuta
            // is emptied so that no attempt is made to remove a file that was not created.
            const int error = errno;
            FRuta.clear();
            descartar();
            FalloArchivo(FDestino, error);
        }
        // mkostemp makes it private; a workbook is an ordinary document.
        ::fchmod(fd, 0644);
        ::close(fd);
    }
    ~ArchivoTemporal()
    {
        if (!FConfirmado)
            descartar();
    }
    ArchivoTemporal(const ArchivoTemporal&) = delete;
    ArchivoTemporal& operator=(const ArchivoTemporal&) = delete;

    const std::string& Ruta() const { return FRuta; }

    void Confirmar()
    {
        // The rename replaces an existing target in one step, so a reader sees either the old
        // workbook or the complete new one. If it fails, FConfirmado stays false and the
        // destructor removes the temporary file.
        if (::rename(FRuta.c_str(), FDestino.c_str()) != 0)
            FalloArchivo(FDestino, errno);
        FConfirmado = true;
    }

private:
    void descartar()
    {
        // An empty path means that the temporary was not created. The target is deleted only if
        // reservarTemporal made it as a placeholder; a workbook already standing under the
        // caller's own FileName is left as it was.
        if (!FRuta.empty())
            ::unlink(FRuta.c_str());
        if (FDestinoReservado)
            ::unlink(FDestino.c_str());
    }

    std::string FDestino;
    std::string FRuta;
    bool FDestinoReservado;
    bool FConfirmado = false;
};

// Pairs a library code with its Spanish wording. A code without an entry in the table falls back
// to the numbered text in TextoDeError.
struct TextoError {
    lxw_error Error;
    const char* Texto;
};

// The library's own texts are English; the file errors add the system's reason.
constexpr TextoError kTextosError[] = {
    {LXW_ERROR_MEMORY_MALLOC_FAILED, "memoria insuficiente"},
    {LXW_ERROR_CREATING_XLSX_FILE, "no se pudo crear el archivo"},
    {LXW_ERROR_CREATING_TMPFILE, "no se pudo crear un archivo temporal"},
    {LXW_ERROR_READING_TMPFILE, "no se pudo leer un archivo temporal"},
    {LXW_ERROR_ZIP_FILE_OPERATION, "no se pudo escribir el archivo"},
    {LXW_ERROR_ZIP_FILE_ADD, "no se pudo escribir el archivo"},
    {LXW_ERROR_ZIP_CLOSE, "no se pudo terminar el archivo"},
    {LXW_ERROR_ZIP_BAD_ZIP_FILE, "el archivo comprimido quedó dañado"},
    {LXW_ERROR_ZIP_PARAMETER_ERROR, "error interno al comprimir el libro"},
    {LXW_ERROR_ZIP_INTERNAL_ERROR, "error interno al comprimir el libro"},
    {LXW_ERROR_PARAMETER_VALIDATION, "valor no admitido"},
    {LXW_ERROR_SHEETNAME_LENGTH_EXCEEDED, "el nombre de la hoja pasa de 31 caracteres"},
    {LXW_ERROR_INVALID_SHEETNAME_CHARACTER, "el nombre de la hoja tiene caracteres no admitidos"},
    {LXW_ERROR_SHEETNAME_START_END_APOSTROPHE, "el nombre de la hoja empieza o termina con apóstrofo"},
    {LXW_ERROR_SHEETNAME_ALREADY_USED, "el nombre de la hoja ya existe"},
    {LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED, "el texto pasa de 32.767 caracteres"},
    {LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE, "fila o columna fuera de los límites de la hoja"},
};

// Tells for which codes errno is worth reporting: those where a file operation failed. For the
// rest, such as a bad sheet name, errno could hold a leftover from some unrelated call.
bool esErrorDeArchivo(lxw_error error)
{
    return error == LXW_ERROR_CREATING_XLSX_FILE || error == LXW_ERROR_CREATING_TMPFILE ||
           error == LXW_ERROR_READING_TMPFILE || error == LXW_ERROR_ZIP_FILE_OPERATION ||
           error == LXW_ERROR_ZIP_FILE_ADD || error == LXW_ERROR_ZIP_CLOSE;
}

// errnoAlFallar: errno right after the failing call.
std::string TextoDeError(lxw_error error, int errnoAlFallar)
{
    std::string texto = "error " + std::to_string(static_cast<int>(error)) + " de la biblioteca de hojas de cálculo";
    for (const TextoError& t : kTextosError)
        if (t.Error == error)
            texto = t.Texto;
    // A zero errno means that the system gave no reason, so the text ends without one instead of
    // adding a meaningless "success".
    if (esErrorDeArchivo(error) && errnoAlFallar != 0)
        texto += ": " + plat::SystemErrorText(errnoAlFallar);
    return texto;
}

// Turns a library return code into an exception whose text starts with the failed action. For
// instance, a long sheet name ends in ": el nombre de la hoja pasa de 31 caracteres". Callers that
// pass no errno get the message without a system reason.
void Comprobar(lxw_error error, const std::string& que, int errnoAlFallar = 0)
{
    if (error != LXW_NO_ERROR)
        throw plat::Exception(que + ": " + TextoDeError(error, errnoAlFallar));
}

// While it lives, what is written on standard error is held back: the
// library prints its own English lines ("[ERROR] ...") besides returning
// the error we word ourselves. The held lines that are not the library's
// are written out at the end, so other threads lose nothing but time;
// a pipe, not a file, so that a full disk cannot stop it.
class ErroresRetenidos {
public:
    ErroresRetenidos()
    {
        // If the pipe or the redirection cannot be set up, the object stays inert with FOriginal
        // at -1 and the destructor does nothing. The export then goes on, with the library's lines
        // visible.
        int extremos[2];
        if (::pipe2(extremos, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        // Text buffered before this point belongs to the real standard error, so it is flushed
        // before the descriptor changes. The destructor flushes again for the opposite reason:
        // what was buffered meanwhile must go into the pipe to be filtered.
        std::fflush(stderr);
        FOriginal = ::dup(STDERR_FILENO);
        if (FOriginal < 0 || ::dup2(extremos[1], STDERR_FILENO) < 0) {
            ::close(extremos[0]);
            ::close(extremos[1]);
            if (FOriginal >= 0)
                ::close(FOriginal);
            FOriginal = -1;
            return;
        }
        ::close(extremos[1]);
        // The extra write end is closed just above, leaving descriptor 2 as the writer. Once the
        // destructor points descriptor 2 back at the original, the pipe can report its end.
        FLectura = extremos[0];
    }
    ~ErroresRetenidos()
    {
        if (FOriginal < 0)
            return;
        std::fflush(stderr);
        ::dup2(FOriginal, STDERR_FILENO);
        ::close(FOriginal);
        std::string retenido;
        char bloque[4096];
        // Reading starts after standard error is restored. The loop ends at 0, when no writer is
        // left, or at -1; as the pipe is non-blocking, a child process that inherited the write
        // end cannot make it hang.
        for (ssize_t n; (n = ::read(FLectura, bloque, sizeof bloque)) > 0;)
            retenido.append(bloque, static_cast<std::size_t>(n));
        ::close(FLectura);
        std::string ajeno;
        for (std::size_t inicio = 0; inicio < retenido.size();) {
            std::size_t fin = retenido.find('\n', inicio);
            // The line keeps its newline, and a last line without one runs to the end of the text.
            // From "[ERROR] x\nabc" the first line is dropped and "abc" is passed on unchanged.
            fin = fin == std::string::npos ? retenido.size() : fin + 1;
            const std::string_view linea(retenido.data() + inicio, fin - inicio);
            // A search from the end limited to position 0 is a prefix test, so a line that merely
            // mentions "[ERROR]" further on is kept.
            if (linea.rfind("[ERROR]", 0) != 0 && linea.rfind("[WARNING]", 0) != 0)
                ajeno += linea;
            inicio = fin;
        }
        if (!ajeno.empty())
            plat::WriteAll(STDERR_FILENO, ajeno);
    }
    ErroresRetenidos(const ErroresRetenidos&) = delete;
    ErroresRetenidos& operator=(const ErroresRetenidos&) = delete;

private:
    int FOriginal = -1;
    int FLectura = -1;
};

// A workbook of libxlsxwriter: freed without writing unless Cerrar wrote it.
class Libro {
public:
    explicit Libro(const std::string& ruta)
    {
        lxw_workbook_options opciones{};
        // In this mode the library keeps just the current row in memory and flushes it when a
        // later row begins. Rows must therefore be written in ascending order, and nothing can
        // return to an earlier one.
        opciones.constant_memory = LXW_TRUE;
        const ErroresRetenidos retenidos;
        FLibro = workbook_new_opt(ruta.c_str(), &opciones);
        if (!FLibro)
            throw plat::Exception("No se pudo crear el libro " + ruta);
    }
    ~Libro()
    {
        if (FLibro)
            lxw_workbook_free(FLibro);
    }
    Libro(const Libro&) = delete;
    Libro& operator=(const Libro&) = delete;

    lxw_worksheet* AgregarHoja(const std::string& nombre)
    {
        // Validated separately because workbook_add_worksheet reports failure only as a null
        // pointer, while this call returns a code that can be worded for the user.
        Comprobar(workbook_validate_sheet_name(FLibro, nombre.c_str()), "Nombre de hoja inválido '" + nombre + "'");
        lxw_worksheet* hoja = nullptr;
        {
            const ErroresRetenidos retenidos;
            hoja = workbook_add_worksheet(FLibro, nombre.c_str());
        }
        if (!hoja)
            throw plat::Exception("No se pudo crear la hoja '" + nombre + "'");
        return hoja;
    }

    // One format object per distinct number format; nullptr for none.
    lxw_format* Formato(const std::string& texto)
    {
        if (texto.empty())
            return nullptr;
        // A single lookup both finds and inserts: the slot starts as null and is filled only when
        // the text is new. The workbook owns the format objects, so the map holds plain pointers
        // that are no longer valid after Cerrar.
        auto [it, nuevo] = FFormatos.try_emplace(texto, nullptr);
        if (nuevo) {
            it->second = workbook_add_format(FLibro);
            format_set_num_format(it->second, texto.c_str());
        }
        return it->second;
    }

    // A light red fill with dark red bold text: it stands out in grey too.
    lxw_format* FormatoMarca()
    {
        // Created on first use, so a workbook without marked rows carries no extra format.
        if (!FMarca) {
            FMarca = workbook_add_format(FLibro);
            format_set_bg_color(FMarca, 0xF4C7C3);
            format_set_font_color(FMarca, 0x9C0006);
            format_set_bold(FMarca);
        }
        return FMarca;
    }

    // Writes the file and ends the life of the workbook; this object must not be used for sheets
    // or formats afterwards.
    void Cerrar()
    {
        // The pointer is given up before closing because workbook_close frees the workbook even
        // when it fails. Leaving it in FLibro would make the destructor free it a second time.
        lxw_workbook* libro = std::exchange(FLibro, nullptr);
        lxw_error error = LXW_NO_ERROR;
        int errnoAlFallar = 0;
        {
            const ErroresRetenidos retenidos;
            // Cleared so that a nonzero value afterwards comes from the closing call. It is copied
            // inside the block because the destructor of retenidos makes system calls that can
            // change it.
            errno = 0;
            error = workbook_close(libro);
            errnoAlFallar = errno;
        }
        Comprobar(error, "No se pudo guardar el libro", errnoAlFallar);
    }

private:
    lxw_workbook* FLibro = nullptr;
    std::map<std::string, lxw_format*> FFormatos;
    lxw_format* FMarca = nullptr;
};

// Set before the rows: a range behind the rows already written is refused
// in constant-memory mode. Never past the sheet's last row, so too many
// rows still fail with their own message. The formula is the first data
// row's; the sheet moves it down the range.
void marcarFilas(lxw_worksheet* hoja, Libro& libro, const std::string& letras, int filas, std::size_t columnas)
{
    if (filas == 0 || columnas == 0)
        return;
    filas = std::min<int>(filas, LXW_ROW_MAX - 1);  // row 0 holds the titles
    // The dollar sign fixes the column while the row moves, so each cell of a row tests the same
    // field. For column C the text is "=ROUND($C2,2)<=0": a value of 0.004 rounds to 0 and is
    // marked, 0.006 rounds to 0.01 and is not.
    std::string formula = "=ROUND($" + letras + "2,2)<=0";
    lxw_conditional_format formato{};
    formato.type = LXW_CONDITIONAL_TYPE_FORMULA;
    // Points into the local string, which has to stay alive and unchanged until the call below
    // returns.
    formato.value_string = formula.data();
    formato.format = libro.FormatoMarca();
    // Rows and columns are counted from 0 and both ends are included. With 50 records and 12
    // columns the range is rows 1 to 50 and columns 0 to 11, which the sheet shows as A2:L51.
    Comprobar(worksheet_conditional_format_range(hoja, 1, 0, static_cast<lxw_row_t>(filas),
                                                 static_cast<lxw_col_t>(columnas - 1), &formato),
              "No se pudo marcar las filas de la columna " + letras);
}

}  // namespace

// One sheet column as planned before writing. Campo points into the dataset and Calculada into the
// Calculadas map, so neither the fields nor that map may be changed until the export ends. Letras
// serves the marking formula and the error messages; the cells are addressed by position.
struct TscExcelExport::TColumna {
    plat::TField* Campo;
    TClase Clase;
    std::string Letras;
    std::string Formato;
    const TColumnaCalculada* Calculada;  // null: the field's own value
};

// ---- Export -------------------------------------------------------------------------

void TscExcelExport::ExportDataSet()
{
    // Runs before the window appears and outside the try block, so these messages reach the user
    // without the export prefix.
    comprobarPrecondiciones();
    FArchivoGenerado.clear();

    VentanaNula sinVentana;
    IVentanaEspera& espera = VentanaEspera ? *VentanaEspera : sinVentana;
    std::string archivo;
    {
        // Declared before the window is shown, so it is closed even if showing it throws. The
        // enclosing block also makes it close before the finished workbook is opened.
        CierreVentana cierre(espera);
        espera.SetTexto(kTextoEspera);
        espera.Mostrar();
        espera.ProcesarMensajes();

        if (Registro) {
            FVersion = DetectarVersion(*Registro);
        } else {
            const plat::TRegistry delUsuario;
            FVersion = DetectarVersion(delUsuario);
        }
        FLimites = LimitesDeVersion(FVersion);

        try {
            archivo = escribirLibro(espera);
        } catch (const EMaxColumnsReached& e) {
            // Caught ahead of the general handler, which would turn it into a plat::Exception and
            // lose the class that callers can tell apart.
            throw EMaxColumnsReached(kPrefijoError + std::string(e.what()));
        } catch (const std::exception& e) {
            throw plat::Exception(kPrefijoError + std::string(e.what()));
        }
    }
    FArchivoGenerado = archivo;
    // Without a file name the application was left showing its workbook.
    if (FileName.empty() || ShowExcelAfterExport) {
        AbridorXdgOpen escritorio;
        (Abridor ? *Abridor : escritorio).Abrir(archivo);
    }
}

void TscExcelExport::comprobarPrecondiciones() const
{
    if (!Dataset)
        throw plat::Exception(kSinDataset);
    if (Campos.empty())
        throw plat::Exception(kSinCampos);
    if (!Dataset->Active() || Dataset->IsEmpty())
        throw plat::Exception(kSinRegistros);
    // A name without a field is passed over here and left to FieldByName in planearColumnas. A
    // binary field stops the whole export, unlike a NoExportable one, which merely loses its
    // column.
    for (const std::string& nombre : Campos)
        if (const plat::TField* campo = Dataset->FindField(nombre);
            campo && FormatosExcel::ClaseDe(campo->DataType()) == TClase::Binario)
            throw plat::Exception(kCamposBinarios);
}

int TscExcelExport::DetectarVersion(const plat::TRegistry& registro)
{
    for (const TClaveVersion& v : kVersiones)
        if (registro.KeyExists(v.Clave))
            return v.Version;
    return kVersionNoEncontrada;
}

TscExcelExport::TLimites TscExcelExport::LimitesDeVersion(int version)
{
    // Up to version 11 a sheet has 65536 rows and 256 columns; later versions, and the 99 of an
    // undetected one, get 1048576 and 16384.
    if (version <= 11)
        return {65536, 256, version == 9 ? 99999 : 910};
    return {1048576, 16384, 99999};
}

// ---- Workbook -----------------------------------------------------------------------

std::string TscExcelExport::nombreHoja() const
{
    // Trimming serves only to detect a blank title; a title with text is returned exactly as
    // given, outer spaces included.
    return plat::Trim(WorkSheetTitle).empty() ? "Varuno - " + Dataset->Name : WorkSheetTitle;
}

// Only exportable kinds take a column, so titles and values stay in line.
std::vector<TscExcelExport::TColumna> TscExcelExport::planearColumnas() const
{
    const plat::FormatSettings& fs = plat::CurrentFormatSettings();
    std::vector<TColumna> columnas;
    for (const std::string& nombre : Campos) {
        plat::TField& campo = Dataset->FieldByName(nombre);
        const TClase clase = FormatosExcel::ClaseDe(campo.DataType());
        if (clase == TClase::NoExportable)
            continue;
        // Counts accepted columns from 1, so a skipped field leaves no gap. If the second of three
        // fields is not exportable, the third gets number 2 and letter B, matching its index 1 in
        // the vector.
        const int numero = static_cast<int>(columnas.size()) + 1;
        const auto calculada = Calculadas.find(nombre);
        const TColumnaCalculada* propia = calculada == Calculadas.end() ? nullptr : &calculada->second;
        columnas.push_back({&campo, clase, FormatosExcel::LetrasColumna(numero, FLimites.MaxColumnas),
                            propia ? propia->Formato : FormatosExcel::FormatoColumna(campo, fs), propia});
    }
    return columnas;
}

// A name of our own in the temporary folder, kept from the start so no
// other export takes it.
std::string TscExcelExport::reservarTemporal() const
{
    std::string base = nombreHoja();
    // The sheet title becomes part of a file name, where a slash would be read as a folder: "A/B"
    // gives "A_B-" plus six random characters and ".xlsx".
    std::replace_if(base.begin(), base.end(), [](char c) { return c == '/' || c == '\\'; }, '_');
    const std::string carpeta = CarpetaTemporal.empty() ? plat::TempDir() : CarpetaTemporal;
    std::string ruta = carpeta + "/" + base + "-XXXXXX.xlsx";
    // The 5 is the length of ".xlsx", which tells mkostemps to fill in the X characters before the
    // extension.
    const int fd = ::mkostemps(ruta.data(), 5, O_CLOEXEC);
    if (fd < 0)
        FalloArchivo(carpeta + "/" + base + ".xlsx", errno);
    ::fchmod(fd, 0644);
    ::close(fd);
    return ruta;
}

std::string TscExcelExport::escribirLibro(IVentanaEspera& espera)
{
    // Planned before a file is created, so an unknown field name or too many columns fails without
    // leaving anything on disk.
    std::vector<TColumna> columnas = planearColumnas();
    const std::string destino = FileName.empty() ? reservarTemporal() : FileName;
    // Declared before libro so that it is destroyed after it: on failure the workbook is released
    // first and its file is removed afterwards. The second argument says whether the target is our
    // own placeholder.
    ArchivoTemporal temporal(destino, FileName.empty());
    Libro libro(temporal.Ruta());
    lxw_worksheet* hoja = libro.AgregarHoja(nombreHoja());

    // Runs parallel to columnas: the same index gives the plan, the format and the sheet column.
    std::vector<lxw_format*> formatos;
    for (std::size_t i = 0; i < columnas.size(); ++i) {
        const TColumna& c = columnas[i];
        const auto col = static_cast<lxw_col_t>(i);
        Comprobar(worksheet_write_string(hoja, 0, col, c.Campo->DisplayName().c_str(), nullptr),
                  "No se pudo escribir el título de la columna " + c.Letras);
        formatos.push_back(libro.Formato(c.Formato));
        // A size of 30 keeps the default width, 31 sets a width of 31, and 400 is held to 255.
        if (const int tamano = FormatosExcel::TamanoDatos(*c.Campo); tamano > kTamanoConAncho)
            Comprobar(worksheet_set_column(hoja, col, col, std::min<double>(tamano, kAnchoMaximo), nullptr),
                      "No se pudo dar ancho a la columna " + c.Letras);
    }

    if (const auto marcada = std::find_if(columnas.begin(), columnas.end(),
                                          [this](const TColumna& c) { return c.Campo->FieldName() == CampoMarcado; });
        !CampoMarcado.empty() && marcada != columnas.end())
        marcarFilas(hoja, libro, marcada->Letras, Dataset->RecordCount(), columnas.size());

    plat::TClientDataSet& ds = *Dataset;
    // Must exist before First, which would otherwise fire the caller's scroll handlers and refresh
    // the bound controls.
    const DatasetApartado apartado(ds);
    int registro = 0;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        espera.ProcesarMensajes();
        if (++registro > FLimites.MaxFilas)
            throw plat::Exception(kFilasExcedidas);
        const auto fila = static_cast<lxw_row_t>(registro);  // row 0 holds the titles
        for (std::size_t i = 0; i < columnas.size(); ++i) {
            const TColumna& c = columnas[i];
            const plat::TField& campo = *c.Campo;
            const auto col = static_cast<lxw_col_t>(i);
            lxw_error error = LXW_NO_ERROR;
            // Tested before the other cases, so a null number does not turn into 0 and the
            // function of a computed column is not called for that record. Without a format the
            // library skips the blank cell altogether.
            if (campo.IsNull()) {
                error = worksheet_write_blank(hoja, fila, col, formatos[i]);
            } else if (c.Calculada) {
                // The function takes no argument and reads the dataset where it stands, so it has
                // to be called while this record is the current one.
                error = worksheet_write_number(hoja, fila, col, c.Calculada->Valor(), formatos[i]);
            } else if (c.Clase == TClase::Texto) {
                error = worksheet_write_string(hoja, fila, col, plat::Trim(campo.AsString()).c_str(), formatos[i]);
            } else if (c.Clase == TClase::Memo) {
                // Cut to the limit first and trimmed afterwards, so blanks left at the cut also
                // disappear; leading blanks do count towards the limit.
                const std::string texto =
                    plat::Trim(plat::Utf8Left(campo.AsString(), FormatosExcel::kMaxCaracteresMemo));
                error = worksheet_write_string(hoja, fila, col, texto.c_str(), formatos[i]);
            } else if (c.Clase == TClase::Booleano) {
                error = worksheet_write_boolean(hoja, fila, col, campo.AsBoolean() ? 1 : 0, formatos[i]);
            } else if (c.Clase == TClase::Fecha || c.Clase == TClase::Hora || c.Clase == TClase::FechaHora) {
                // Excel stores dates and times as numbers, and the column's number format is what
                // makes them appear as such.
                error = worksheet_write_number(hoja, fila, col, campo.AsDateTime(), formatos[i]);
            } else {
                error = worksheet_write_number(hoja, fila, col, campo.AsFloat(), formatos[i]);
            }
            // The sheet counts rows from 1 and the titles take the first, so record 1 in column C
            // is reported as C2.
            Comprobar(error, "No se pudo escribir la celda " + c.Letras + std::to_string(registro + 1));
        }
        // Hands freed heap memory back to the system. With 100000 records this happens at 40000
        // and 80000, and once more after the loop.
        if (registro % kRegistrosPorRecorte == 0)
            ::malloc_trim(0);
    }
    ::malloc_trim(0);

    // Closing is what produces the finished file, so it has to precede the rename. If it throws,
    // Confirmar is not reached and an earlier workbook under the target name stays untouched.
    libro.Cerrar();
    temporal.Confirmar();
    return destino;
}

