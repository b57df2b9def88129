// TDtmGnLibre: the flag trail and the log's text file. A flag is a line of
// the flags file and a GN_DLOGF row numbered by the table's counter; the row
// travels as a delta of the provider DtsPGnDlogf, since this platform gives
// the module no direct database.

#include "lib/NombreEjecutable.h"
#include "lib/TDtmGnLibre.h"

#include "platform/Exception.h"
#include "platform/StrUtils.h"
#include "platform/UserFolders.h"

#include <filesystem>

namespace {

// InicBanderas ties this provider to the dataset, and GenerarBandera posts its rows through it.
constexpr const char* kProveedorBanderas = "DtsPGnDlogf";
constexpr const char* kSinBanderas = "El archivo de banderas no está abierto";

// The host program's file name without ".exe".
void crearCarpetaDe(const std::string& archivo)
{
    // A bare file name such as "flags.txt" has an empty parent path, so no folder is created for
    // it.
    const std::string carpeta = std::filesystem::path(archivo).parent_path().string();
    if (!carpeta.empty() && !plat::ForceDirectories(carpeta))
        throw plat::EInOutError("No se pudo crear la carpeta '" + carpeta + "'");
}

// The folder comes first because opening an ofstream does not create missing directories. Append
// mode keeps what earlier runs wrote.
void abrirParaAgregar(std::ofstream& archivo, const std::string& nombre)
{
    crearCarpetaDe(nombre);
    archivo.open(nombre, std::ios::out | std::ios::app);
    if (!archivo.is_open())
        throw plat::EInOutError("No se pudo abrir el archivo '" + nombre + "'");
}

std::unique_ptr<data::SClientDataSet> consultaBanderas(data::SDCOMConnection& conexion)
{
    auto q = std::make_unique<data::SClientDataSet>("gQrTemporalB");
    q->RemoteServer = &conexion;
    q->SetProviderName(kProveedorBanderas);
    // GenerarBandera sends the delta itself with ApplyUpdates, one flag at a time.
    q->AutoApply = false;
    q->OnReconcileError = &data::SClientDataSet::VarunoReconcileError;
    // Left unset they match no row: the insert starts from an empty dataset.
    q->Params().CreateParam(plat::ftSmallint, "PSM_COD_EMPR");
    q->Params().CreateParam(plat::ftInteger, "PIN_RMT_LOGP");
    return q;
}

}  // namespace

// ---- Flag trail ------------------------------------------------------------------------

void TDtmGnLibre::InicBanderas(const std::string& pStArchivoBanderas, data::SDCOMConnection& pDataBase,
                               const std::string& pStCodUsua, plat::TDateTime pDtFecProc)
{
    // Starting again while a trail is open closes the old file and drops its dataset first. Both
    // time arguments are ignored, hence the zeros.
    CerrarBanderas(0, 0);
    abrirParaAgregar(gTxArcBand, pStArchivoBanderas);
    gBoBanderasAbierto = true;
    // The pointer is borrowed and CerrarBanderas does not clear it, so the connection must outlive
    // this object's use of counters: GenerarRMT may still fall back to it.
    FConexionBanderas = &pDataBase;
    gQrTemporalB = consultaBanderas(pDataBase);
    if (plat::Trim(gStCodProg).empty())
        gStCodProg = NombreEjecutable();
    if (plat::Trim(gStCodUsua).empty())
        gStCodUsua = pStCodUsua;
    gDtFecProc = pDtFecProc;
    // This is the counter's key: company, table and column. The company code is copied here, so it
    // must be set before this call; a later change does not reach the flags.
    gDataIB = {plat::Variant(gSmCodigoEmpresa), plat::Variant("GN_DLOGF"), plat::Variant("RMT_FLAG")};
}

void TDtmGnLibre::GenerarBandera(const std::string& pStMenBand)
{
    if (!gBoBanderasAbierto || !gQrTemporalB)
        throw plat::EInOutError(kSinBanderas);
    // The text line goes out before the row, so it stays in the file even if the database part
    // fails. Flushing makes a write error visible to the check below.
    gTxArcBand << pStMenBand << '\n' << std::flush;
    if (!gTxArcBand)
        throw plat::EInOutError("No se pudo escribir en el archivo de banderas");
    data::SClientDataSet& q = *gQrTemporalB;
    try {
        const int32_t numero = generarRMT(FConexionBanderas, gDataIB);
        q.Close();
        q.Open();
        q.Append();
        llenarColumnasDelProceso(q);
        q.FieldByName("RMT_FLAG").SetAsInteger(numero);
        q.FieldByName("TXT_FLAG").SetAsString(pStMenBand);
        q.Post();
        q.ApplyUpdates(0);
        q.Close();
    } catch (const std::exception& e) {
        // Closing here leaves the dataset ready for the next flag instead of holding the failed
        // row open.
        q.Close();
        throw plat::Exception(std::string("Error GenerarBandera: ") + e.what());
    }
}

// Harmless when nothing is open, which InicBanderas relies on. Afterwards GenerarBandera throws
// until the trail is started again.
void TDtmGnLibre::CerrarBanderas(plat::TDateTime /*pDtHorInic*/, plat::TDateTime /*pDtHorFina*/)
{
    if (gTxArcBand.is_open())
        gTxArcBand.close();
    gBoBanderasAbierto = false;
    gQrTemporalB.reset();
}

// ---- The log's text file -------------------------------------------------------------

void TDtmGnLibre::GrabarTitulo(const std::string& pStMenErro)
{
    // An explicit log name wins; otherwise the file is Log/<gStCodProg>.log under the user's data
    // folder, or Log/GnLibre.log if the program code is blank. It is opened on each call, so no
    // InicBanderas is needed.
    const std::string nombre = !plat::Trim(gStArchivoLog).empty()
                                   ? gStArchivoLog
                                   : plat::UserDataDir() + "/Log/" +
                                         (plat::Trim(gStCodProg).empty() ? std::string("GnLibre") : gStCodProg) + ".log";
    std::ofstream archivo;
    abrirParaAgregar(archivo, nombre);
    archivo << pStMenErro << " \n" << std::flush;
    if (!archivo)
        throw plat::EInOutError("No se pudo escribir en el archivo '" + nombre + "'");
}
