// TDtmGnLibre: the process log. Every GN_DLOGE row goes through the
// provider DtsPGnDloge: in direct mode the run's one row is read, then
// inserted or extended; in cached mode rows wait in QryInsGnDlogeCache and
// travel in one delta. Rows the server refuses stay pending, so a flush
// never loses or repeats an entry that the server answered for.

#include "lib/NombreEjecutable.h"
#include "lib/TDtmGnLibre.h"

#include "platform/DataPacket.h"
#include "platform/Exception.h"
#include "platform/NumberFormat.h"
#include "platform/StrUtils.h"

#include <array>
#include <filesystem>
#include <utility>

namespace {

constexpr const char* kProveedorLog = "DtsPGnDloge";
constexpr const char* kProveedorTemporal = "DtsPTemporal";
// Both the width of TXT_ERRO in the client list and the length at which cortado cuts, so an entry
// cut there fits that field. Change the two together with the server column.
constexpr std::size_t kLargoEntrada = 1024;
// Number of pending changes at which grabarCache sends the cache on its own, without waiting for
// CerrarLog or the destructor.
constexpr int kFilasPorEnvio = 50;
// Passed as the error limit of AS_ApplyUpdates: -1 lets the server carry on past refused rows,
// where 0 would stop at the first one.
constexpr int32_t kSinLimiteErrores = -1;
constexpr const char* kSinPrograma =
    "Error al iniciar Log de Errores: El código de programa no ha sido encontrado en el maestro de programas.";
constexpr const char* kLogSinIniciar = "el log de errores no se ha iniciado";

// Driver prefixes that exception messages carry; removed in this order.
constexpr std::array<const char*, 9> kMarcasDriver = {
    "[Phys]",        "[ODBC]",
    "[Microsoft]",   "[SQL Server Native Client 10.0]",
    "[SQL Server Native Client 11.0]", "[SQL Server Native Client 12.0]",
    "[SQL Server]",  "dbo.",
    "[Firedac]",
};

// Removes every occurrence of marca, whatever its case, and keeps the case of the rest. The search
// runs on an uppercase copy but the erase on the original, so it relies on UpperCase leaving byte
// positions unchanged.
std::string quitarIgnorandoCaso(std::string texto, std::string_view marca)
{
    const std::string marcaMayus = plat::UpperCase(marca);
    // The search resumes at the erased position, so adjacent repeats go too: "[ODBC][odbc]x"
    // becomes "x". Text before that position is not looked at again.
    for (std::size_t at = plat::UpperCase(texto).find(marcaMayus); at != std::string::npos;
         at = plat::UpperCase(texto).find(marcaMayus, at))
        texto.erase(at, marca.size());
    return texto;
}

// Comparison key for user and program codes: padding and case are dropped, so " juan " and "JUAN"
// count as the same user.
std::string clave(const std::string& s) { return plat::UpperCase(plat::Trim(s)); }

std::string textoCodificado(const TDtmGnLibre& lib, const plat::Variant& codigo, const std::string& mensaje)
{
    const std::string texto = lib.EsNumero(codigo) ? plat::FormatFloat("0", codigo.AsExtended()) : codigo.ToText();
    return "<b>" + texto + ":</b>  " + mensaje;
}

// Limits an entry to kLargoEntrada only when cortar is set; the callers decide, since GrabarLogQ2
// entries must keep their full length.
std::string cortado(const std::string& texto, bool cortar)
{
    return cortar ? plat::Utf8Left(texto, kLargoEntrada) : texto;
}

// The host program's file name without ".exe".
void prepararProveedorLog(data::SClientDataSet& ds)
{
    ds.SetProviderName(kProveedorLog);
    // Posted rows must wait in the delta: the cache counts them with ChangeCount, and direct mode
    // sends them with its own ApplyUpdates.
    ds.AutoApply = false;
    ds.OnReconcileError = &data::SClientDataSet::VarunoReconcileError;
    // The parameters are created once here, because ponerParametrosLog and GenerarRptError look
    // them up by name and expect to find them.
    ds.Params().CreateParam(plat::ftSmallint, "PSM_COD_EMPR");
    ds.Params().CreateParam(plat::ftInteger, "PIN_RMT_LOGP");
    ds.Params().CreateParam(plat::ftString, "PST_COD_PROG");
}

void ponerParametrosLog(data::SClientDataSet& ds, int16_t empresa, int32_t sesion, const std::string& programa)
{
    ds.Params().ParamByName("PSM_COD_EMPR").SetAsSmallInt(empresa);
    ds.Params().ParamByName("PIN_RMT_LOGP").SetAsInteger(sesion);
    ds.Params().ParamByName("PST_COD_PROG").SetAsString(programa);
}

}  // namespace

// Gives the datasets their fields, providers and parameters but no connection. Those of the cache,
// direct and program queries arrive with inicLogState, and QryGnDloge gets its own in
// GenerarRptError.
TDtmGnLibre::TDtmGnLibre()
{
    CdsRptErrores.AddField("TXT_ERRO", plat::ftString, static_cast<int>(kLargoEntrada));
    CdsRptErrorAux.AddField("TEX_EROR", plat::ftMemo);
    prepararProveedorLog(QryInsGnDlogeCache);
    prepararProveedorLog(QryUpdGnDloge);
    prepararProveedorLog(QryGnDloge);
    QryGnProgr.SetProviderName(kProveedorTemporal);
    QryGnProgr.SQL().Add("SELECT COD_PROG");
    QryGnProgr.SQL().Add("FROM GN_PROGR");
    // Both sides are uppercased, so the program is found whatever case the caller used;
    // inicLogState then adopts the spelling stored in the table.
    QryGnProgr.SQL().Add("WHERE UPPER (COD_PROG) = UPPER (:PSTCODPROG)");
    QryGnProgr.Params().CreateParam(plat::ftString, "PSTCODPROG");
}

TDtmGnLibre::~TDtmGnLibre()
{
    // Last chance to send cached rows. The connection is held by pointer, so it must still be
    // alive here if any row is pending.
    try {
        AplicarLogCache();
    } catch (...) {
        // Nothing may escape a destructor.
    }
}

// ---- Initialisation ------------------------------------------------------------

void TDtmGnLibre::InicLog()
{
    // This overload only returns to direct mode and clears the error flag and the client list.
    // Connection, session, user and program stay as the last full initialisation left them.
    gBoCacheLogErrores = false;
    gBoIndErro = false;
    if (!CdsRptErrores.Active())
        CdsRptErrores.CreateDataSet();
    CdsRptErrores.EmptyDataSet();
}

void TDtmGnLibre::InicLog(const std::string& pStNomProg, int16_t pSmCodigoEmpresa, int32_t pInSessionID,
                          data::SDCOMConnection& pDataBase, const std::string& pStCodUsua, plat::TDateTime pDtFecProc,
                          const std::string& /*pStSqlQbe*/, int32_t pInThreadID)
{
    inicLogState(pStNomProg, pSmCodigoEmpresa, pInSessionID, pDataBase, pStCodUsua, pDtFecProc, pInThreadID);
}

void TDtmGnLibre::InicLogCache(const std::string& pStNomProg, int16_t pSmCodigoEmpresa, int32_t pInSessionID,
                               data::SDCOMConnection& pDataBase, const std::string& pStCodUsua,
                               plat::TDateTime pDtFecProc, const std::string& /*pStSqlQbe*/, int32_t pInThreadID)
{
    inicLogState(pStNomProg, pSmCodigoEmpresa, pInSessionID, pDataBase, pStCodUsua, pDtFecProc, pInThreadID);
    // Set after inicLogState, which turns cached mode off. If initialisation throws, the log is
    // therefore left in direct mode.
    gBoCacheLogErrores = true;
}

void TDtmGnLibre::inicLogState(const std::string& pStNomProg, int16_t pSmCodigoEmpresa, int32_t pInSessionID,
                               data::SDCOMConnection& pDataBase, const std::string& pStCodUsua,
                               plat::TDateTime pDtFecProc, int32_t pInThreadID)
{
    // The previous run's rows belong to its own connection: send them first.
    AplicarLogCache();
    gBoCacheLogErrores = false;
    // The first non-blank user stays for the life of the object; later runs do not replace it.
    if (plat::Trim(gStCodUsua).empty())
        gStCodUsua = pStCodUsua;
    gStCodProg = pStNomProg;
    gSmCodigoEmpresa = pSmCodigoEmpresa;
    gBoIndErro = false;
    if (!CdsRptErrores.Active())
        CdsRptErrores.CreateDataSet();
    CdsRptErrores.EmptyDataSet();
    FConexionLog = &pDataBase;
    // Closed before the connection changes, so that the next Open reads through the new one.
    for (data::SClientDataSet* ds : {&QryInsGnDlogeCache, &QryUpdGnDloge, &QryGnProgr}) {
        ds->Close();
        ds->RemoteServer = &pDataBase;
    }
    // A blank name falls back to the running executable's name, and only if that is blank too does
    // initialisation stop.
    if (plat::Trim(gStCodProg).empty())
        gStCodProg = NombreEjecutable();
    if (plat::Trim(gStCodProg).empty())
        throw plat::Exception(kSinPrograma);

    QryGnProgr.Params().ParamByName("PSTCODPROG").SetAsString(gStCodProg);
    QryGnProgr.Open();
    // The code from GN_PROGR replaces the given name, so rows carry the table's spelling. With no
    // match the code becomes empty and initialisation still goes on.
    gStCodProg = QryGnProgr.IsEmpty() ? "" : plat::Trim(QryGnProgr.FieldByName("COD_PROG").AsString());
    QryGnProgr.Close();

    // Assigned last, after the steps that can throw. llenarColumnasDelProceso and grabarDirecto
    // copy these values into each row they create.
    gDtFecProc = pDtFecProc;
    gInRmtLogP = pInSessionID;
    gInRmtThrd = pInThreadID;
}

// ---- Writing entries -------------------------------------------------------------

std::string TDtmGnLibre::LimpiarMensaje(const std::string& pStMensaje)
{
    // Works on a copy and passes it through each marker in turn, so "[Microsoft][ODBC]
    // dbo.CLIENTES" ends as " CLIENTES". Spaces around a marker remain.
    std::string texto = pStMensaje;
    for (const char* marca : kMarcasDriver)
        texto = quitarIgnorandoCaso(std::move(texto), marca);
    return texto;
}

void TDtmGnLibre::GrabarLog(const plat::Variant& pVaCodigo, const std::string& pStMenErro)
{
    // The message is cleaned before the code is added, so a marker inside the code itself is left
    // alone. The result is subject to the length limit.
    grabar(textoCodificado(*this, pVaCodigo, LimpiarMensaje(pStMenErro)), true);
}

// Entry without a code and without the length limit, for texts such as long statements that must
// arrive whole.
void TDtmGnLibre::GrabarLogQ2(const std::string& pStMenErro) { grabar(LimpiarMensaje(pStMenErro), false); }

void TDtmGnLibre::GrabarLogCli(const plat::Variant& pVaCodigo, const std::string& pStMenErro)
{
    // The Cli variants write only to the list in memory: no connection is needed, and driver
    // markers are kept because the text is just trimmed.
    agregarCli(textoCodificado(*this, pVaCodigo, plat::Trim(pStMenErro)));
}

void TDtmGnLibre::GrabarLogQ2Cli(const std::string& pStMenErro) { agregarCli(plat::Trim(pStMenErro)); }

void TDtmGnLibre::agregarCli(const std::string& texto)
{
    // Raised here as in grabar, so gBoIndErro reports an error whether it went to the server log
    // or to the client list.
    gBoIndErro = true;
    if (!CdsRptErrores.Active())
        CdsRptErrores.CreateDataSet();
    CdsRptErrores.Append();
    CdsRptErrores.FieldByName("TXT_ERRO").SetAsString(cortado(texto, true));
    CdsRptErrores.Post();
}

void TDtmGnLibre::grabar(const std::string& texto, bool cortar)
{
    // Set before the write, so the flag still tells that an error occurred when the write itself
    // throws.
    gBoIndErro = true;
    if (gBoCacheLogErrores)
        grabarCache(texto, cortar);
    else
        grabarDirecto(texto, cortar);
}

// One row per run, user, program and thread; later entries extend its text.
void TDtmGnLibre::grabarDirecto(const std::string& texto, bool cortar)
{
    data::SClientDataSet& q = QryUpdGnDloge;
    try {
        if (!FConexionLog)
            throw plat::Exception(kLogSinIniciar);
        // Reopened for each entry, so the text to extend is the one the server holds now and not a
        // copy from an earlier call.
        q.Close();
        ponerParametrosLog(q, gSmCodigoEmpresa, gInRmtLogP, gStCodProg);
        q.Open();
        bool existe = false;
        // The parameters name company, session and program but not user or thread, so the row has
        // to be picked out here. Without the thread test, two threads of one session would write
        // into each other's row.
        for (q.First(); !q.Eof(); q.Next()) {
            existe = clave(q.FieldByName("COD_USUA").AsString()) == clave(gStCodUsua) &&
                     clave(q.FieldByName("COD_PROG").AsString()) == clave(gStCodProg) &&
                     q.FieldByName("RMT_THRD").AsInteger() == gInRmtThrd;
            if (existe)
                break;
        }
        // Extends the row found: a stored "A" and a new "B" become "A", a line break, then "B".
        // The other columns, ACT_HORA among them, keep the values of the first entry.
        if (existe) {
            q.Edit();
            q.FieldByName("TXT_ERRO").SetAsString(q.FieldByName("TXT_ERRO").AsString() + "\r\n" + texto);
        } else {
            q.Append();
            llenarColumnasDelProceso(q);
            q.FieldByName("RMT_THRD").SetAsInteger(gInRmtThrd);
            q.FieldByName("TXT_ERRO").SetAsString(cortado(texto, cortar));
        }
        q.Post();
        // Zero tolerated errors, which suits a delta of a single row.
        q.ApplyUpdates(0);
        q.Close();
    } catch (const std::exception& e) {
        // Closing drops the half-done edit, and the next entry starts from a fresh read.
        q.Close();
        throw plat::Exception(std::string("Error GrabarLog: ") + e.what());
    }
}

void TDtmGnLibre::abrirCache()
{
    // An open cache may hold pending rows, and reopening it would lose them.
    if (QryInsGnDlogeCache.Active())
        return;
    if (!FConexionLog)
        throw plat::Exception(std::string("Error GrabarLog: ") + kLogSinIniciar);
    // Unset parameters match no row: an empty dataset shaped like GN_DLOGE.
    for (int i = 0; i < QryInsGnDlogeCache.Params().Count(); ++i)
        QryInsGnDlogeCache.Params().Items(i).Clear();
    QryInsGnDlogeCache.Open();
}

// The audit and process columns that every log and flag row carries.
void TDtmGnLibre::llenarColumnasDelProceso(plat::TClientDataSet& fila) const
{
    // The row must already be in insert or edit state. Thread and text are left to the caller.
    fila.FieldByName("ACT_USUA").SetAsString(gStCodUsua);
    fila.FieldByName("ACT_HORA").SetAsDateTime(plat::Now());
    fila.FieldByName("ACT_ESTA").SetAsString("A");
    fila.FieldByName("COD_EMPR").SetAsInteger(gSmCodigoEmpresa);
    fila.FieldByName("RMT_LOGP").SetAsInteger(gInRmtLogP);
    fila.FieldByName("COD_USUA").SetAsString(gStCodUsua);
    fila.FieldByName("COD_PROG").SetAsString(gStCodProg);
    fila.FieldByName("FEC_PROC").SetAsDateTime(gDtFecProc);
}

// Each entry becomes its own row here, unlike direct mode, which extends one. The caller sees no
// server error, since AplicarLogCache keeps the rows when the call fails.
void TDtmGnLibre::grabarCache(const std::string& texto, bool cortar)
{
    abrirCache();
    data::SClientDataSet& c = QryInsGnDlogeCache;
    c.Append();
    llenarColumnasDelProceso(c);
    c.FieldByName("RMT_THRD").SetAsInteger(gInRmtThrd);
    c.FieldByName("TXT_ERRO").SetAsString(cortado(texto, cortar));
    c.Post();
    // Refused rows count too: with 3 left from the last flush, the next one starts after 47 new
    // entries. While 50 or more stay pending, each new entry tries again.
    if (c.ChangeCount() >= kFilasPorEnvio)
        AplicarLogCache();
}

// ---- Flushing ------------------------------------------------------------------------

int TDtmGnLibre::LogCachePendiente() const
{
    // A closed cache counts as empty, which lets AplicarLogCache be called before any entry was
    // written.
    return QryInsGnDlogeCache.Active() ? QryInsGnDlogeCache.ChangeCount() : 0;
}

void TDtmGnLibre::AplicarLogCache()
{
    data::SClientDataSet& c = QryInsGnDlogeCache;
    if (LogCachePendiente() == 0 || !c.RemoteServer)
        return;
    plat::TClientDataSet rechazadas;
    try {
        // Every row the server can write is committed; the refused ones come back.
        std::vector<plat::Variant> args{c.ProviderName(), plat::SaveDeltaPacket(c), kSinLimiteErrores, int32_t{0},
                                        plat::Variant()};
        // The server writes its error count into args[3], so args must outlive the call. The
        // return value holds the refused rows and is read only when that count is above zero.
        const plat::Variant respuesta = c.RemoteServer->AppServer().Call("AS_ApplyUpdates", args);
        const int errores = args[3].IsEmptyOrNull() ? 0 : args[3].AsInteger();
        if (errores > 0) {
            plat::LoadDataPacket(rechazadas, respuesta.ToText());
            // For example, a count of 2 with a packet of 1 row leaves one failure unidentified,
            // and clearing the cache would lose it.
            if (rechazadas.RecordCount() != errores)
                return;  // an answer that does not say which rows failed: keep them all
        }
    } catch (const std::exception&) {
        return;  // the call failed: every row stays pending for the next flush
    }
    // Reached only once the outcome of each row is known. Clearing earlier would lose the entries
    // if the call failed.
    c.EmptyDataSet();
    if (!rechazadas.Active())
        return;
    for (rechazadas.First(); !rechazadas.Eof(); rechazadas.Next()) {
        // Refused rows are appended again instead of loaded as a packet, so they become new
        // inserts in the delta and ChangeCount sees them.
        c.Append();
        for (int i = 0; i < c.FieldCount(); ++i) {
            // Columns are matched by name, so the two layouts may differ; a column that is absent
            // or null in the answer stays unset.
            const plat::TField* origen = rechazadas.FindField(c.Fields(i).FieldName());
            if (origen && !origen->IsNull())
                c.Fields(i).SetAsVariant(origen->AsVariant());
        }
        c.Post();
    }
}

void TDtmGnLibre::CerrarLog(plat::TDateTime /*pDtHorInic*/, plat::TDateTime& pDtHorFina)
{
    // A failed call does not throw, so the closing time is set even when rows remain;
    // LogCachePendiente tells whether any do.
    AplicarLogCache();
    pDtHorFina = plat::Now();
}

// ---- Client-side list, report, clean-up ------------------------------------------------

void TDtmGnLibre::CopiarErrores(const std::string& pStErrores)
{
    // Adds the TEX_EROR texts of a received packet to the end of the client list, each cut to the
    // limit. Earlier entries stay and gBoIndErro is not touched.
    plat::LoadDataPacket(CdsRptErrorAux, pStErrores);
    if (!CdsRptErrores.Active())
        CdsRptErrores.CreateDataSet();
    for (CdsRptErrorAux.First(); !CdsRptErrorAux.Eof(); CdsRptErrorAux.Next()) {
        CdsRptErrores.Append();
        CdsRptErrores.FieldByName("TXT_ERRO")
            .SetAsString(cortado(CdsRptErrorAux.FieldByName("TEX_EROR").AsString(), true));
        CdsRptErrores.Post();
    }
}

bool TDtmGnLibre::RptErroresGetValue(const std::string& pStNombre, plat::Variant& pVaValor) const
{
    // Names the report may ask for, compared without regard to case. An unknown name returns false
    // and leaves pVaValor as it was.
    const std::pair<const char*, std::string> variables[] = {
        {"gStCodUsua", gStCodUsua},
        {"gStNomProg", gStCodProg},
        {"gStTituloReporte", gStTituloRpt.empty() ? std::string("Reporte Errores") : gStTituloRpt},
        {"gStRptDefinicion", gStRptDefinicion},
    };
    for (const auto& [nombre, valor] : variables) {
        if (plat::SameText(pStNombre, nombre)) {
            pVaValor = plat::Variant(valor);
            return true;
        }
    }
    return false;
}

void TDtmGnLibre::LimpiarLogErrores(data::SDCOMConnection& pDcomCnction, int16_t pSmCodEmpr, int32_t pInSessionID,
                                    const std::string& pStCodUsua, const std::string& pStCodProg)
{
    struct Borrado {
        const char* sentencia;
        const char* error;
    };
    // Run in this order, detail rows before GN_LOGPR. A failure in the first throws, so the second
    // is not sent.
    static constexpr Borrado kBorrados[] = {
        {" DELETE FROM GN_DLOGE  WHERE (COD_EMPR = :PSM_COD_EMPR)    AND (RMT_LOGP = :PIN_RMT_LOGP)    AND "
         "(UPPER(RTRIM(COD_USUA)) = UPPER(RTRIM(:PST_COD_USUA)))    AND (UPPER(RTRIM(COD_PROG)) = "
         "UPPER(RTRIM(:PST_COD_PROG))) ",
         "Error al Borrar el Detalle del Log de Errores: "},
        {" DELETE FROM GN_LOGPR  WHERE (COD_EMPR = :PSM_COD_EMPR)    AND (RMT_LOGP = :PIN_RMT_LOGP)    AND "
         "(UPPER(RTRIM(COD_USUA)) = UPPER(RTRIM(:PST_COD_USUA)))    AND (UPPER(RTRIM(COD_PROG)) = "
         "UPPER(RTRIM(:PST_COD_PROG))) ",
         "Error al Borrar el Log de Errores: "},
    };
    for (const Borrado& borrado : kBorrados) {
        // The first argument holds the statement and then its values in the order the statement
        // names them: company, session, user, program. Keep both orders in step. The third
        // argument brings back the error text.
        std::vector<plat::Variant> args{
            plat::VarArrayOf({plat::Variant(borrado.sentencia), plat::Variant(pSmCodEmpr), plat::Variant(pInSessionID),
                              plat::Variant(clave(pStCodUsua)), plat::Variant(clave(pStCodProg))}),
            plat::Variant(std::vector<plat::Variant>{}), plat::Variant("")};
        // A result of 1 means the statement failed.
        if (pDcomCnction.AppServer().Call("EjecutarSQL", args).AsInteger() == 1)
            throw plat::Exception(borrado.error + args[2].ToText());
    }
}
