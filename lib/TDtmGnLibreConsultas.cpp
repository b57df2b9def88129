// TDtmGnLibre: re-queries, table counters, numbered file names, the WHERE
// clause of a statement and the names of the political divisions.

#include "lib/TDtmGnLibre.h"

#include "platform/Exception.h"
#include "platform/Format.h"
#include "platform/NumberFormat.h"
#include "platform/StrUtils.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <filesystem>
#include <random>

namespace {

constexpr const char* kSinParametro = "No se ha asignado el parámetro %d de la consulta %s";
// Stands in for the name when a code has no row, so the caller gets text to show and not an
// exception.
constexpr const char* kNoExiste = "NO EXISTE";

bool esValor(const plat::Variant& v) { return !v.IsEmptyOrNull(); }

// True when every given value is set and equals the parameter in the same position. An empty list
// or a null value gives false, so ReConsultar reopens the query in those cases. Parameters beyond
// the list are not compared: two matching values against three parameters still count as a match.
bool coinciden(const plat::TParams& params, const std::vector<plat::Variant>& valores)
{
    if (valores.empty())
        return false;
    for (std::size_t i = 0; i < valores.size(); ++i) {
        if (!esValor(valores[i]) || static_cast<int>(i) >= params.Count())
            return false;
        const plat::Variant& actual = params.Items(static_cast<int>(i)).Value();
        if (!esValor(actual) || !(actual == valores[i]))
            return false;
    }
    return true;
}

// The value as the parameter's declared type takes it, else by its own kind.
plat::Variant convertido(plat::TFieldType tipo, const plat::Variant& v)
{
    // The declared type decides first. A type not listed here, such as one left undeclared, drops
    // to the second switch, which goes by the value's own kind.
    switch (tipo) {
    case plat::ftString:
    case plat::ftMemo:
        return plat::Variant(v.ToText());
    case plat::ftSmallint:
        return plat::Variant(v.AsSmallInt());
    case plat::ftInteger:
    case plat::ftWord:
    case plat::ftAutoInc:
    case plat::ftLargeint:
        return plat::Variant(v.AsInteger());
    case plat::ftFloat:
    case plat::ftCurrency:
    case plat::ftBCD:
        return plat::Variant(v.AsDouble());
    case plat::ftDate:
    case plat::ftDateTime:
        return plat::Variant::FromDate(v.AsDateTime());
    default:
        break;
    }
    switch (v.Type()) {
    case plat::VarType::SmallInt:
        return v;
    // The integer kinds other than SmallInt are brought to one form; kinds not listed, such as
    // text, pass through unchanged.
    case plat::VarType::Integer:
    case plat::VarType::Int64:
    case plat::VarType::Byte:
    case plat::VarType::Word:
        return plat::Variant(v.AsInteger());
    case plat::VarType::Double:
    case plat::VarType::Currency:
        return plat::Variant(v.AsDouble());
    default:
        return v;
    }
}

// Departments, municipalities and localities are all rows of gn_divip, so a department's name is
// also read from nom_mpio.
std::string nombreEn(data::SClientDataSet& ds, const char* campos, const plat::Variant& valores)
{
    return ds.Locate(campos, valores) ? plat::Trim(ds.FieldByName("nom_mpio").AsString()) : kNoExiste;
}

void abrirDivision(data::SClientDataSet& ds, data::SDCOMConnection& conexion, const char* sentencia,
                   const char* filtro)
{
    // The rows are loaded once and reused. While the dataset stays open, later calls ignore the
    // connection, statement and filter they pass, so new server data shows up only after it is
    // closed.
    if (ds.Active())
        return;
    ds.RemoteServer = &conexion;
    ds.SetProviderName("DtsPTemporal");
    ds.SetCommandText(sentencia);
    ds.SetFilter(filtro);
    ds.SetFiltered(true);
    ds.Open();
}

}  // namespace

// ---- Re-queries ----------------------------------------------------------------------

void TDtmGnLibre::ReConsultar(plat::TClientDataSet& pQry, const std::vector<plat::Variant>& pValores)
{
    ReConsultar(pQry, pValores, false);
}

void TDtmGnLibre::ReConsultar(plat::TClientDataSet& pQry, const std::vector<plat::Variant>& pValores,
                              bool pBoForzar)
{
    plat::TParams& params = pQry.Params();
    // The server is asked again only if forced, if the dataset is closed or if the values differ
    // from the current parameters. Otherwise the rows already loaded serve.
    if (pBoForzar || !pQry.Active() || !coinciden(params, pValores)) {
        pQry.Close();
        // Surplus values are ignored. A null value, or one missing at the end of the list, leaves
        // its parameter with what it held before, which may come from an earlier call.
        for (std::size_t i = 0; i < pValores.size() && static_cast<int>(i) < params.Count(); ++i) {
            plat::TParam& p = params.Items(static_cast<int>(i));
            if (esValor(pValores[i]))
                p.SetValue(convertido(p.DataType, pValores[i]));
        }
        // Just the input parameters must hold a value. The check runs before Open, so on failure
        // the dataset is left closed; the message counts parameters from 1.
        for (int i = 0; i < params.Count(); ++i) {
            const plat::TParam& p = params.Items(i);
            if ((p.ParamType == plat::ptInput || p.ParamType == plat::ptInputOutput) && p.IsNull())
                throw plat::EDatabaseError(plat::Format(kSinParametro, {plat::Variant(i + 1), plat::Variant(pQry.Name)}));
        }
        pQry.Open();
    }
    // Callers find the cursor on the first row whether or not the query ran again.
    if (pQry.Active() && !pQry.IsEmpty())
        pQry.First();
}

// ---- Counters --------------------------------------------------------------------------

// Reading and advancing the counter must be one step on the server, or two
// callers could receive the same number.
int32_t TDtmGnLibre::GenerarRMT(const std::vector<plat::Variant>& pDataIn)
{
    // The log's connection is preferred and the flags' one is the fallback; with neither,
    // generarRMT throws. GenerarBandera skips this choice and passes its own connection.
    return generarRMT(FConexionLog ? FConexionLog : FConexionBanderas, pDataIn);
}

int32_t TDtmGnLibre::generarRMT(data::SDCOMConnection* conexion, const std::vector<plat::Variant>& pDataIn)
{
    if (!conexion)
        throw plat::Exception("GenerarRMT: no hay conexión con el servidor de aplicaciones");
    // The server method "Generic" takes the operation's name as the first element, followed by the
    // key. For a flag the array is "GenerarRMT", company, "GN_DLOGF", "RMT_FLAG". The second
    // argument starts as an empty array and is read back as the reply.
    std::vector<plat::Variant> entrada{plat::Variant("GenerarRMT")};
    entrada.insert(entrada.end(), pDataIn.begin(), pDataIn.end());
    std::vector<plat::Variant> args{plat::Variant(std::move(entrada)), plat::Variant(std::vector<plat::Variant>{})};
    const int32_t resultado = conexion->AppServer().Call("Generic", args).AsInteger();
    // One branch of the conditional is a temporary, so the result is a copy whose life the
    // reference extends. It stays valid until the function returns.
    const std::vector<plat::Variant>& salida = args[1].IsArray() ? args[1].Elements() : std::vector<plat::Variant>{};
    // Success needs both a zero result and two elements: the message at 0 and the number at 1. A
    // shorter reply counts as a failure even if the result is zero.
    if (resultado != 0 || salida.size() < 2)
        throw plat::Exception("GenerarRMT: " + (salida.empty() ? std::string("sin respuesta") : salida[0].ToText()));
    return salida[1].AsInteger();
}

// ---- Files -------------------------------------------------------------------------------

std::string TDtmGnLibre::GenerarSecuenciaArchivo(const std::string& pStFileName, bool pBoUseExist) const
{
    // Tries numbered names in order: "out/rep.txt" gives "out/rep_001.txt", then
    // "out/rep_002.txt". Three digits are a minimum, so 1000 follows 999. The file is neither
    // created nor reserved; that is left to the caller.
    const std::filesystem::path archivo(pStFileName);
    std::string carpeta = archivo.parent_path().string();
    if (!carpeta.empty())
        carpeta += '/';
    const std::string ext = archivo.extension().string();
    const std::string nombre = archivo.filename().string();
    const std::string base = ext.empty() ? nombre : nombre.substr(0, nombre.find(ext));
    for (int n = 1;; ++n) {
        const std::string numero = plat::Format("%.3d", {plat::Variant(n)});
        const std::string candidato =
            plat::Format("%s%s_%s%s", {plat::Variant(carpeta), plat::Variant(base), plat::Variant(numero), plat::Variant(ext)});
        // With pBoUseExist, an existing file that is not in use is also accepted, so the caller
        // may receive a name that already has content.
        if (!std::filesystem::exists(candidato) || (pBoUseExist && !ArchivoenUso(candidato)))
            return candidato;
    }
}

// A missing file is not in use, while one that cannot be opened for reading and writing is
// reported as in use, whatever the cause, including lack of permission.
bool TDtmGnLibre::ArchivoenUso(const std::string& pStFileName) const
{
    if (!std::filesystem::exists(pStFileName))
        return false;
    // Without O_CREAT the probe cannot leave a new file behind if the name vanishes after the
    // check above.
    const int fd = ::open(pStFileName.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return true;
    // LOCK_NB makes the call fail at once instead of waiting for the holder. The lock is advisory,
    // so this detects programs that also use flock, not every program with the file open. Closing
    // the descriptor gives up the probe's own lock.
    const bool bloqueado = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return bloqueado;
}

// Only a file that cannot be opened for writing is refused: a locked file
// on this platform still opens, so the lock is tried as well.
std::string TDtmGnLibre::GenerarSecuenciaArchivo(const std::string& pStFileName, const std::string& pStFileExt,
                                                 std::string& pStArchivoError) const
{
    // Unlike the numbered version, this one draws a random number from 0 to 99 and joins it to the
    // name without an underscore. The dot is added here, so the extension comes without one.
    std::mt19937 azar(static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::uniform_int_distribution<int> numero(0, 99);
    pStArchivoError.clear();
    // Draws can repeat, so the attempts are bounded and may run out while some number is still
    // free.
    for (int intento = 0; intento < kIntentosAleatorios; ++intento) {
        const std::string candidato =
            pStFileName + plat::FormatFloat("00#", numero(azar)) + "." + pStFileExt;
        if (!std::filesystem::exists(candidato))
            return candidato;
        const int fd = ::open(candidato.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) {
            // The reason stays in pStArchivoError even if a later attempt succeeds. Callers should
            // take a returned name as success and not test this text for emptiness.
            pStArchivoError = candidato + ": " + std::strerror(errno);
            continue;
        }
        const bool bloqueado = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        ::close(fd);
        if (!bloqueado)
            return candidato;
        pStArchivoError = candidato + ": el archivo está en uso";
    }
    throw plat::EInOutError("No se encontró un nombre de archivo libre para " + pStFileName + "." + pStFileExt +
                            " (" + pStArchivoError + ")");
}

// ---- Statements ------------------------------------------------------------------------

std::string TDtmGnLibre::SentenciaWhere(const data::SClientDataSet& pQry) const
{
    // The search runs on an uppercase copy and the cut on the original, so the clause keeps its
    // letter case. This relies on UpperCase keeping the text's length.
    const std::string& texto = pQry.CommandText();
    const std::string mayus = plat::UpperCase(texto);
    const std::size_t inicio = mayus.find("WHERE");
    if (inicio == std::string::npos)
        return "";
    // npos is the largest size_t, so min picks whichever clause is present, or the earlier of the
    // two. For "select a from t where b=1 order by c" the result is "where b=1 ", keyword and
    // trailing space included.
    const std::size_t fin = std::min(mayus.find("GROUP BY"), mayus.find("ORDER BY"));
    return texto.substr(inicio, fin == std::string::npos ? std::string::npos : fin - inicio);
}

void TDtmGnLibre::VerOrden(data::SClientDataSet& pQuery, const std::string& pStFiltro)
{
    // Despite its name, pStFiltro is the list of columns to sort by. The text from the first ORDER
    // BY to the end is replaced: "select * from t order by a" with "b" ends in "ORDER BY b". A
    // blank list removes the ordering.
    pQuery.Close();
    std::string sentencia = pQuery.CommandText();
    const std::size_t orden = plat::UpperCase(sentencia).find("ORDER BY");
    if (orden != std::string::npos)
        sentencia.erase(orden);
    if (!plat::Trim(pStFiltro).empty())
        sentencia += "\n ORDER BY " + pStFiltro;
    pQuery.SetCommandText(sentencia);
    pQuery.Open();
}

// The position counts from 0 and the comparison is case-sensitive. A missing field throws, so
// callers need not test for a negative result.
int TDtmGnLibre::NumeroColumna(const std::vector<std::string>& Grilla, const std::string& NomCampo)
{
    const auto columna = std::find(Grilla.begin(), Grilla.end(), NomCampo);
    if (columna == Grilla.end())
        throw plat::Exception("La grilla no tiene una columna para el campo '" + NomCampo + "'");
    return static_cast<int>(columna - Grilla.begin());
}

// ---- Political divisions -------------------------------------------------------------

void TDtmGnLibre::LocalQuerys(data::SDCOMConnection& DComConnection, const plat::Variant& Pais,
                              const plat::Variant& Dpto, const plat::Variant& Mpio, const plat::Variant& Loca,
                              std::string& NomPais, std::string& NomDpto, std::string& NomMpio, std::string& NomLoca)
{
    // The first call loads the four levels whole; later ones resolve names locally with Locate. In
    // gn_divip a zero code marks the level above: cod_mpio = 0 is a department, cod_loca = 0 with
    // a municipality code is a municipality.
    abrirDivision(QryPais, DComConnection, "select * from gn_paise", "cod_pais > 0");
    abrirDivision(QryDpto, DComConnection,
                  "select  cod_pais,cod_dpto,nom_mpio from gn_divip where  cod_mpio =  0", "cod_dpto > 0");
    abrirDivision(QryMpio, DComConnection,
                  "select   cod_pais,cod_dpto,cod_mpio,nom_mpio from gn_divip where   cod_mpio  >  0 and cod_loca = 0",
                  "cod_mpio > 0");
    abrirDivision(QryLoca, DComConnection,
                  "select cod_pais,cod_dpto,cod_mpio,cod_loca,nom_mpio from gn_divip where cod_loca > 0",
                  "cod_loca > 0");

    NomPais = QryPais.Locate("cod_pais", Pais) ? plat::Trim(QryPais.FieldByName("nom_pais").AsString()) : kNoExiste;
    NomDpto = nombreEn(QryDpto, "cod_pais;cod_dpto", plat::VarArrayOf({Pais, Dpto}));
    NomMpio = nombreEn(QryMpio, "cod_pais;cod_dpto;cod_mpio", plat::VarArrayOf({Pais, Dpto, Mpio}));
    NomLoca.clear();
    // The locality is optional. A null, empty or zero code without a row leaves the name blank,
    // and just a real code that is not found yields NO EXISTE.
    if (!Loca.IsNull()) {
        if (QryLoca.Locate("cod_pais;cod_dpto;cod_mpio;cod_loca", plat::VarArrayOf({Pais, Dpto, Mpio, Loca})))
            NomLoca = plat::Trim(QryLoca.FieldByName("nom_mpio").AsString());
        else if (!Loca.IsEmpty() && !(Loca == plat::Variant(int32_t{0})))
            NomLoca = kNoExiste;
    }
}

void TDtmGnLibre::DiviPol(data::SDCOMConnection& pConexion, plat::TClientDataSet& pDataSet,
                          const std::vector<plat::Variant>& pCodigos, const std::vector<std::string>& pCampos)
{
    // Null codes are sent as 0, so each position keeps its meaning for the server.
    std::vector<plat::Variant> codigos;
    for (const plat::Variant& codigo : pCodigos)
        codigos.push_back(codigo.IsEmptyOrNull() ? plat::Variant(int32_t{0}) : codigo);
    // The three arguments are the codes, the names that come back and the error text, which is
    // read when the result is not zero.
    std::vector<plat::Variant> args{plat::Variant(std::move(codigos)), plat::Variant(std::vector<plat::Variant>{}),
                                    plat::Variant("")};
    if (pConexion.AppServer().Call("DiviPol", args).AsInteger() != 0)
        throw plat::Exception(args[2].ToText());
    const std::vector<plat::Variant>& nombres = args[1].Elements();
    // Names pair with fields by position. If the server returns fewer names than there are fields,
    // the remaining fields are blanked and do not keep old text.
    for (std::size_t i = 0; i < pCampos.size(); ++i)
        pDataSet.FieldByName(pCampos[i]).SetAsString(i < nombres.size() ? nombres[i].ToText() : std::string());
}

// ---- Dataset resolution --------------------------------------------------------------------

namespace {

// Maps an owner's name to the function that finds its datasets. Every access to the map takes the
// lock first.
struct Propietarios {
    std::mutex lock;
    std::map<std::string, TDtmGnLibre::BuscadorDatasets> porNombre;
};

Propietarios& propietarios()
{
    // Built on first use, so an owner may register during static initialization, whatever the
    // order in which source files are initialized.
    static Propietarios registro;
    return registro;
}

}  // namespace

void TDtmGnLibre::RegistrarPropietario(const std::string& pStNombre, BuscadorDatasets pBuscador)
{
    Propietarios& r = propietarios();
    const std::lock_guard guard(r.lock);
    // Registering a name again replaces its earlier finder.
    r.porNombre[pStNombre] = std::move(pBuscador);
}

void TDtmGnLibre::RetirarPropietario(const std::string& pStNombre)
{
    Propietarios& r = propietarios();
    const std::lock_guard guard(r.lock);
    // Removing a name that is not registered does nothing.
    r.porNombre.erase(pStNombre);
}

plat::TClientDataSet& TDtmGnLibre::BuscarDataset(plat::TClientDataSet& pDataset, const std::string& pStPropietario)
{
    // An owner name without an underscore is not looked up. This case, an unknown owner and a
    // finder that returns null all give back the dataset passed in.
    if (pStPropietario.find('_') == std::string::npos)
        return pDataset;
    Propietarios& r = propietarios();
    const std::lock_guard guard(r.lock);
    const auto owner = r.porNombre.find(pStPropietario);
    if (owner == r.porNombre.end() || !owner->second)
        return pDataset;
    // The finder runs with the lock held, so an owner cannot be withdrawn in the middle of a
    // search. For the same reason it must not call back into these three functions, since the
    // mutex is not recursive. The lock ends on return, so the owner must keep the dataset alive
    // while the caller uses it.
    plat::TClientDataSet* found = owner->second(pDataset.Name);
    return found ? *found : pDataset;
}
