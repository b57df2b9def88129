/*
 * Holds the rules of the notes on top of a set of client datasets. An opening method picks the SQL
 * and parameters, and from then on dataset events drive the work: opening or moving to a note
 * reloads its files and linked employees, posting fills the number, applies the row to the server
 * and may send the alert mail, and deleting removes the files first. The form, user, field and
 * subject members must be set before the notes are opened. Failed updates leave their text in
 * errorAplicar_, which the caller clears beforehand and raises afterwards. The window is reached
 * through the callbacks Preguntar and Mensaje.
 */
#include "notes/TNotasDatos.h"

#include "platform/Abort.h"
#include "platform/DateTime.h"
#include "platform/StrUtils.h"
#include "platform/TIniFile.h"
#include "platform/UserFolders.h"

#include <filesystem>

namespace {

// Ends with a blank so that a WHERE clause can be appended directly.
const std::string kColumnas =
    "SELECT FOR_NOTA, RMT_NOTA, CAM_NOTA, CON_CAMP, ALE_NOTA, TIP_ALER, FEC_ALER, CUM_ALER, TEM_NOTA, PRI_ALER, "
    "COR_ALER, USU_NOTA, USU_ALTE, FEC_NOTA, DES_NOT1, DES_NOT2, DES_NOT3, DES_NOT4, DES_NOT5, MOS_NOTA, LIT_NOTA, "
    "ACT_USUA, ACT_HORA, ACT_ESTA FROM GN_NOTAS ";

// The author's notes, or the general ones, of the form (and record).
const std::string kNotasForma =
    "WHERE (UPPER(FOR_NOTA) LIKE :PST_FOR_NOTA AND UPPER(USU_NOTA) LIKE :PST_USU_NOTA AND CAM_NOTA IS NULL) "
    "OR (UPPER(TIP_ALER) = :PST_TIP_ALER AND UPPER(FOR_NOTA) LIKE :PST_FOR_NOTA AND CAM_NOTA IS NULL)";
// Both branches also ask for the field and its content, where the form's query asks for a null
// CAM_NOTA. Notes of a record and notes of the form as a whole therefore never appear in the same
// list.
const std::string kNotasRegistro =
    "WHERE (UPPER(FOR_NOTA) LIKE :PST_FOR_NOTA AND UPPER(USU_NOTA) LIKE :PST_USU_NOTA "
    "AND UPPER(CAM_NOTA) LIKE :PST_CAM_NOTA AND UPPER(CON_CAMP) LIKE :PST_CON_CAMP) "
    "OR (UPPER(TIP_ALER) = :PST_TIP_ALER AND UPPER(FOR_NOTA) LIKE :PST_FOR_NOTA "
    "AND UPPER(CAM_NOTA) LIKE :PST_CAM_NOTA AND UPPER(CON_CAMP) LIKE :PST_CON_CAMP)";
// Limited to the author: a general note written by someone else is not found through this one.
const std::string kNotaUnica =
    "WHERE UPPER(FOR_NOTA) LIKE :PST_FOR_NOTA AND UPPER(USU_NOTA) LIKE :PST_USU_NOTA AND RMT_NOTA = :PIN_RMT_NOTA";
// Takes the note whoever wrote it.
const std::string kNotaForma = "WHERE UPPER(FOR_NOTA) = :PST_FOR_NOTA AND RMT_NOTA = :PIN_RMT_NOTA";

// Counts what the two list queries above would show, with the type 'G' written into the text. A
// change to which notes are listed has to be made in both places.
const std::string kContarForma =
    "SELECT COUNT(FOR_NOTA) AS EXISTE FROM GN_NOTAS "
    "WHERE (UPPER(FOR_NOTA) LIKE :P_FOR_NOTA AND UPPER(USU_NOTA) LIKE :P_USU_NOTA AND CAM_NOTA IS NULL) "
    "OR (TIP_ALER LIKE 'G' AND UPPER(FOR_NOTA) LIKE :P_FOR_NOTA AND CAM_NOTA IS NULL)";
const std::string kContarRegistro =
    "SELECT COUNT(FOR_NOTA) AS EXISTE FROM GN_NOTAS "
    "WHERE (UPPER(FOR_NOTA) LIKE :P_FOR_NOTA AND UPPER(USU_NOTA) LIKE :P_USU_NOTA "
    "AND UPPER(CAM_NOTA) LIKE :P_CAM_NOTA AND UPPER(CON_CAMP) LIKE :P_CON_CAMP) "
    "OR (TIP_ALER LIKE 'G' AND UPPER(FOR_NOTA) LIKE :P_FOR_NOTA "
    "AND UPPER(CAM_NOTA) LIKE :P_CAM_NOTA AND UPPER(CON_CAMP) LIKE :P_CON_CAMP)";

// MAX gives one row even when the form has no notes; its value is null then.
const std::string kSiguiente =
    "SELECT MAX(RMT_NOTA) AS MAXIMO FROM GN_NOTAS WHERE FOR_NOTA = :P_FOR_NOTA OR FOR_NOTA LIKE :P_FOR_NOTA";
// AbrirArchivos sends this trimmed and in upper case. The column is compared in upper case without
// trailing blanks, so the parameter must be given in upper case.
const std::string kArchivos =
    " SELECT ACT_USUA, ACT_HORA, ACT_ESTA, \r\n FOR_NOTA, RMT_NOTA, RUT_FILE, \r\n DES_FILE \r\n FROM GN_NFILE \r\n"
    " WHERE UPPER(RTRIM(FOR_NOTA)) = :PST_FOR_NOTA \r\n   AND RMT_NOTA = :PIN_RMT_NOTA ";
const std::string kEmpleados =
    " SELECT  * FROM GN_CONOT  WHERE  FOR_NOTA  = :FOR_NOTA  AND      RMT_NOTA = :RMT_NOTA ";
// The join gives one row per contract: an employee with two contracts appears twice, one without
// contracts not at all.
const std::string kValidar =
    "SELECT A.COD_EMPR, A.COD_EMPL, A.NOM_EMPL, A.APE_EMPL, B.IND_ACTI FROM BI_EMPLE A, NM_CONTR B "
    "WHERE A.COD_EMPR = B.COD_EMPR AND A.COD_EMPL = B.COD_EMPL AND A.COD_EMPL = :P_COD_EMPL";
const std::string kDatosUsuario =
    " SELECT NOM_USUA, USU_MBOX, PAS_MBOX  FROM GN_USUAR  WHERE (UPPER (COD_USUA) = UPPER (:P_COD_USUA)) ";
const std::string kDestino = " select usu_mbox  from gn_usuar  where (cod_usua = :P_COD_USUA) ";

const std::string kSinFecha = "No Existe Fecha de Control Para Cumplimiento de Alerta!!";
const std::string kSinPrioridad = "No Existe Prioridad de Alerta!!";
const std::string kSinTema = "No Existe Tema/Objeto de NOTA/ALERTA!!!";
const std::string kBorrar = "Desea Eliminar el Registro?";
const std::string kBorrarArchivos =
    "La nota seleccionada contiene archivos asociados que serán eliminados.\r\nDesea continuar?";

// Numbering gives up after this many notes of others taking the number.
constexpr int kIntentosNumero = 20;

// Indexed by the priority code, so the order is part of the stored data's meaning.
const char* const kPrioridades[] = {"Alta", "Media", "Baja"};

std::string texto(const plat::TField& f) { return f.IsNull() ? std::string() : f.AsString(); }

// Runs a query with fresh parameters and leaves it open for the caller to read and close. Strings
// are bound as strings and everything else as integers, so a date or a float must not come through
// here; leerEmpleado binds its float itself.
void consultar(data::SClientDataSet& q, const std::string& sql,
               const std::vector<std::pair<std::string, plat::Variant>>& valores)
{
    q.Close();
    if (q.CommandText() != sql)
        q.SetCommandText(sql);
    // The dataset is reused with different queries: the form's list takes three parameters, the
    // record's list five. Leftovers of the last run would otherwise stay.
    q.Params().Clear();
    for (const auto& [nombre, valor] : valores) {
        plat::TParam& p = q.Params().CreateParam(valor.IsString() ? plat::ftString : plat::ftInteger, nombre);
        p.SetValue(valor);
    }
    q.Open();
}

// Lines as the platform's string lists read them: CR, LF or CR LF end a
// line; a last line without an end counts when it is not empty.
std::vector<std::string> lineas(const std::string& texto)
{
    std::vector<std::string> salida;
    std::string actual;
    for (std::size_t i = 0; i < texto.size(); ++i) {
        const char c = texto[i];
        if (c == '\r' || c == '\n') {
            salida.push_back(actual);
            actual.clear();
            // Skips the LF of a CR LF pair: "a\r\nb" gives two lines, while "a\n\nb" gives three
            // with an empty one between.
            if (c == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n')
                ++i;
        } else {
            actual += c;
        }
    }
    if (!actual.empty())
        salida.push_back(actual);
    return salida;
}

}  // namespace

TNotasDatos::TNotasDatos(data::SDCOMConnection* servidor)
{
    // Must come before enlazarEventos, which hooks the COD_EMPL field of QryGnConot that is
    // created here.
    definirConsultas();
    enlazarEventos();
    AsignarServidor(servidor);
}

void TNotasDatos::AsignarServidor(data::SDCOMConnection* servidor)
{
    // Also kept on its own: a null connection makes fechaServidor use the local clock and
    // empleadoCalcular skip its lookup.
    servidor_ = servidor;
    for (data::SClientDataSet* q :
         {&QryGnNotas, &QryExiste, &QryTemporal, &QryUsuarios, &QryGnConot, &QryValidar, &QryGnNfile})
        q->RemoteServer = servidor;
}

void TNotasDatos::definirConsultas()
{
    QryGnNotas.SetProviderName("DtsPGnNotas");
    QryExiste.SetProviderName("DtsPExiste");
    QryTemporal.SetProviderName("DtsPTemporal");
    // Shares the provider with QryTemporal but is a separate dataset, so looking up an employee
    // does not close a query still being read there.
    QryValidar.SetProviderName("DtsPTemporal");
    QryUsuarios.SetProviderName("DtsPGnUsuar");
    QryUsuarios.SetCommandText("select cod_usua,nom_usua from gn_usuar");
    QryGnConot.SetProviderName("DtsPGnConot");
    QryGnNfile.SetProviderName("DtsPGnNfile");
    // Persistent fields: the linked employees carry the calculated name.
    QryGnConot.AddField("ACT_USUA", plat::ftString, 8);
    QryGnConot.AddField("ACT_HORA", plat::ftDateTime);
    QryGnConot.AddField("ACT_ESTA", plat::ftString, 1);
    QryGnConot.AddField("FOR_NOTA", plat::ftString, 20);
    QryGnConot.AddField("RMT_NOTA", plat::ftInteger);
    QryGnConot.AddField("COD_EMPR", plat::ftSmallint);
    QryGnConot.AddField("COD_EMPL", plat::ftFloat).SetDisplayLabel("Identificación");
    QryGnConot.AddField("DtfNmbEmpleado", plat::ftString, 50, plat::fkCalculated).SetDisplayLabel("Nombre Empleado");
    // The notes apply in notaGuardada, where a number another user took is
    // drawn again; the files apply after each saved row.
    QryGnNotas.AutoApply = false;
    QryGnNfile.AutoApply = false;
    // Sent by the after-post handler, which reloads the list afterwards.
    QryGnConot.AutoApply = false;
    for (data::SClientDataSet* q : {&QryGnNotas, &QryGnNfile, &QryGnConot})
        q->OnReconcileError = [this](data::SClientDataSet&, const plat::EDatabaseError& e, data::TUpdateKind,
                                     data::TReconcileAction& action) {
            // Keeps the server's text for whoever called ApplyUpdates. That caller empties it
            // first and puts it into the exception when the result is not 0.
            errorAplicar_ = e.what();
            action = data::raAbort;
        };
}

void TNotasDatos::enlazarEventos()
{
    QryGnNotas.OnNewRecord = [this](plat::TClientDataSet&) { nuevaNota(); };
    QryGnNotas.AfterEdit = [this](plat::TClientDataSet&) { notaEditada(); };
    QryGnNotas.BeforePost = [this](plat::TClientDataSet&) { antesDeGuardar(); };
    QryGnNotas.AfterPost = [this](plat::TClientDataSet&) { notaGuardada(); };
    QryGnNotas.BeforeDelete = [this](plat::TClientDataSet&) { antesDeBorrar(); };
    QryGnNotas.AfterDelete = [this](plat::TClientDataSet&) { notaBorrada(); };
    QryGnNotas.AfterOpen = [this](plat::TClientDataSet&) {
        // Hooked at each opening because definirConsultas creates no fields for this dataset; they
        // are there once it is open.
        QryGnNotas.FieldByName("ALE_NOTA").OnChange = [this](plat::TField&) { alertaCambiada(); };
        // FRMT_NOTA has to follow the current note, since empleadoNuevo stamps it on new rows.
        notaActual();
        AbrirArchivos();
        AbrirEmpleados();
    };
    // Each move to another note runs two queries on the server, one for its files and one for its
    // employees.
    QryGnNotas.AfterScroll = [this](plat::TClientDataSet&) {
        notaActual();
        AbrirArchivos();
        AbrirEmpleados();
    };
    QryGnNfile.OnNewRecord = [this](plat::TClientDataSet&) { nuevoArchivo(); };
    QryGnNfile.AfterEdit = [this](plat::TClientDataSet&) { archivoEditado(); };
    QryGnNfile.AfterPost = [this](plat::TClientDataSet&) { archivoGuardado(); };
    QryGnNfile.AfterDelete = [this](plat::TClientDataSet&) {
        // A deleted file row is sent at once. antesDeBorrar relies on this to have the files gone
        // before their note.
        errorAplicar_.clear();
        if (QryGnNfile.ApplyUpdates(-1) != 0)
            throw plat::Exception("QryGnNfile: " + errorAplicar_);
    };
    QryGnConot.OnNewRecord = [this](plat::TClientDataSet&) { empleadoNuevo(); };
    QryGnConot.BeforeInsert = [this](plat::TClientDataSet&) { antesDeEmpleado(); };
    QryGnConot.BeforeEdit = [this](plat::TClientDataSet&) { antesDeEmpleado(); };
    QryGnConot.FieldByName("COD_EMPL").OnValidate = [this](plat::TField&) { empleadoValidar(); };
    QryGnConot.OnCalcFields = [this](plat::TClientDataSet&) { empleadoCalcular(); };
    QryGnConot.AfterPost = [this](plat::TClientDataSet&) {
        errorAplicar_.clear();
        if (QryGnConot.ApplyUpdates(-1) != 0)
            throw plat::Exception("QryGnConot: " + errorAplicar_);
        AbrirEmpleados();
    };
}

// ---- Which notes ---------------------------------------------------------------------

void TNotasDatos::AbrirNotas()
{
    // Without a field name the notes are those of the whole form, with three parameters; with one
    // they are those of a single record, with five. Names are compared in upper case on both
    // sides, so "Cargos" and "CARGOS" find the same notes.
    const bool registro = !FNombreCampo.empty();
    std::vector<std::pair<std::string, std::string>> textos = {{"PST_FOR_NOTA", plat::UpperCase(FNombreForma)},
                                                                {"PST_USU_NOTA", plat::UpperCase(FUsuario)},
                                                                {"PST_TIP_ALER", "G"}};
    if (registro) {
        textos.emplace_back("PST_CAM_NOTA", plat::UpperCase(FNombreCampo));
        textos.emplace_back("PST_CON_CAMP", plat::UpperCase(FTemaCampo));
    }
    abrirNotasCon(kColumnas + (registro ? kNotasRegistro : kNotasForma), textos, {});
}

void TNotasDatos::AbrirNotaUnica(int32_t pRmtNota)
{
    // FNombreForma and FUsuario must be set already; field and subject are not used.
    abrirNotasCon(kColumnas + kNotaUnica,
                  {{"PST_FOR_NOTA", plat::UpperCase(FNombreForma)}, {"PST_USU_NOTA", plat::UpperCase(FUsuario)}},
                  {{"PIN_RMT_NOTA", pRmtNota}});
}

void TNotasDatos::AbrirNotaForma(const std::string& pStForNota, int32_t pRmtNota)
{
    // Uses its arguments alone, without the stored user, form or field.
    abrirNotasCon(kColumnas + kNotaForma, {{"PST_FOR_NOTA", pStForNota}}, {{"PIN_RMT_NOTA", pRmtNota}});
}

void TNotasDatos::abrirNotasCon(const std::string& sql,
                                const std::vector<std::pair<std::string, std::string>>& textos,
                                const std::vector<std::pair<std::string, int32_t>>& numeros)
{
    // Text and numbers arrive apart and are joined as variants, whose type then decides how
    // consultar binds them.
    std::vector<std::pair<std::string, plat::Variant>> valores;
    for (const auto& [n, v] : textos)
        valores.emplace_back(n, plat::Variant(v));
    for (const auto& [n, v] : numeros)
        valores.emplace_back(n, plat::Variant(v));
    consultar(QryGnNotas, sql, valores);
}

void TNotasDatos::CerrarNotas()
{
    // Closes the files and employees along with the notes, since their rows belong to the note
    // that was current.
    QryGnNotas.Close();
    QryGnNfile.Close();
    QryGnConot.Close();
}

void TNotasDatos::AbrirUsuarios()
{
    // Reopened rather than reused, so that users added since the last showing appear.
    QryUsuarios.Close();
    QryUsuarios.Open();
}

int32_t TNotasDatos::ContarNotas()
{
    const bool registro = !plat::Trim(FNombreCampo).empty();
    std::vector<std::pair<std::string, plat::Variant>> valores = {
        {"P_FOR_NOTA", plat::Variant(plat::UpperCase(FNombreForma))},
        {"P_USU_NOTA", plat::Variant(plat::UpperCase(FUsuario))}};
    if (registro) {
        valores.emplace_back("P_CAM_NOTA", plat::Variant(plat::UpperCase(FNombreCampo)));
        valores.emplace_back("P_CON_CAMP", plat::Variant(plat::UpperCase(FTemaCampo)));
    }
    consultar(QryExiste, registro ? kContarRegistro : kContarForma, valores);
    // The count is read before the query is closed; a result without rows counts as 0.
    const int32_t cuenta = QryExiste.IsEmpty() ? 0 : QryExiste.FieldByName("EXISTE").AsInteger();
    QryExiste.Close();
    return cuenta;
}

// The highest number of the form plus one: after 7 comes 8, and a form without notes starts at 1.
// It reads FOR_NOTA from the current row, which must be filled. Nothing reserves the number, so
// another user can draw the same one before this note is saved; aplicarNota deals with that.
int32_t TNotasDatos::SiguienteNumero()
{
    consultar(QryTemporal, kSiguiente, {{"P_FOR_NOTA", QryGnNotas.FieldByName("FOR_NOTA").AsVariant()}});
    const plat::TField& maximo = QryTemporal.Fields(0);
    // maximo refers to a field of QryTemporal, so its value has to be taken before the Close
    // below.
    const int32_t siguiente = QryTemporal.IsEmpty() || maximo.IsNull() ? 1 : maximo.AsInteger() + 1;
    QryTemporal.Close();
    return siguiente;
}

// ---- A note ----------------------------------------------------------------------------

void TNotasDatos::nuevaNota()
{
    plat::TClientDataSet& q = QryGnNotas;
    // One local time for both FEC_NOTA and ACT_HORA, so a new note carries the same value in the
    // two.
    const plat::Variant ahora = plat::Variant::FromDate(plat::Now());
    // Setting this field fires alertaCambiada, which puts "N" into MOS_NOTA. MOS_NOTA must
    // therefore be set after it to end as "S".
    q.FieldByName("ALE_NOTA").SetAsString("N");
    q.FieldByName("MOS_NOTA").SetAsString("S");
    q.FieldByName("USU_NOTA").SetAsString(FUsuario);
    q.FieldByName("USU_ALTE").SetAsString(FUsuario);
    q.FieldByName("FOR_NOTA").SetAsString(FNombreForma);
    q.FieldByName("FEC_NOTA").SetAsVariant(ahora);
    q.FieldByName("TIP_ALER").SetAsString("U");
    q.FieldByName("ACT_USUA").SetAsString(FUsuario);
    q.FieldByName("ACT_ESTA").SetAsString("A");
    q.FieldByName("ACT_HORA").SetAsVariant(ahora);
    // A note of the form as a whole keeps CAM_NOTA null, which is what the form's query selects
    // on.
    if (!FNombreCampo.empty())
        q.FieldByName("CAM_NOTA").SetAsString(FNombreCampo);
    // The subject also serves as the first title of the note, which the user can change; CON_CAMP
    // is what ties the note to its record.
    if (!FTemaCampo.empty()) {
        q.FieldByName("TEM_NOTA").SetAsString(FTemaCampo);
        q.FieldByName("CON_CAMP").SetAsString(FTemaCampo);
    }
}

// Resets the fields that depend on the alert. Ticking it gives done "N", mail "N", shown "S" and
// priority "1" (Media), and leaves the date for the user to fill. Unticking it sets shown to "N"
// and clears date and priority.
void TNotasDatos::alertaCambiada()
{
    plat::TClientDataSet& q = QryGnNotas;
    const plat::TField& alerta = q.FieldByName("ALE_NOTA");
    // A field that has just been cleared says nothing about the alert, so the dependent fields
    // stay as they are.
    if (alerta.IsNull())
        return;
    const bool es = alerta.AsString() != "N";
    q.FieldByName("CUM_ALER").SetAsString("N");
    q.FieldByName("COR_ALER").SetAsString("N");
    q.FieldByName("MOS_NOTA").SetAsString(es ? "S" : "N");
    if (es) {
        q.FieldByName("PRI_ALER").SetAsString("1");
    } else {
        q.FieldByName("FEC_ALER").Clear();
        q.FieldByName("PRI_ALER").Clear();
    }
}

void TNotasDatos::notaEditada()
{
    // Written as soon as editing starts, so a post without any change by the user still sends a
    // modified row.
    QryGnNotas.FieldByName("ACT_ESTA").SetAsString("M");
    QryGnNotas.FieldByName("ACT_HORA").SetAsVariant(fechaServidor());
}

// Runs before each post, and an exception here stops the post with the row still open for editing.
// An alert needs a date and a priority, and any note needs a title.
void TNotasDatos::antesDeGuardar()
{
    plat::TClientDataSet& q = QryGnNotas;
    if (q.FieldByName("ALE_NOTA").AsString() == "S") {
        if (q.FieldByName("FEC_ALER").IsNull())
            throw plat::Exception(kSinFecha);
        if (q.FieldByName("PRI_ALER").IsNull())
            throw plat::Exception(kSinPrioridad);
    }
    if (q.FieldByName("TEM_NOTA").IsNull())
        throw plat::Exception(kSinTema);
    plat::TField& numero = q.FieldByName("RMT_NOTA");
    // Only a note without a number draws one. An edited note keeps its own, and so does one that
    // renumerar is posting again.
    if (numero.IsNull())
        numero.SetAsInteger(SiguienteNumero());
    FRMT_NOTA = numero.AsInteger();
}

void TNotasDatos::notaGuardada()
{
    // renumerar posts the row again from inside aplicarNota and so comes back here. Without this
    // return the row would be applied in a nested call and the mail could go out twice.
    if (renumerando_)
        return;
    aplicarNota();
    // Read again because aplicarNota may have changed the number.
    FRMT_NOTA = QryGnNotas.FieldByName("RMT_NOTA").AsInteger();
    // A new note had no number when its lists were last opened, so they are queried again under
    // the final one.
    AbrirArchivos();
    AbrirEmpleados();
    // This happens after each save with COR_ALER "S", so editing such a note sends the mail again.
    if (QryGnNotas.FieldByName("COR_ALER").AsString() == "S") {
        QryGnNotas.DisableControls();
        // The note is already on the server at this point. Failures of the mail are caught inside
        // and shown as messages, so EnableControls is still reached and the save stands.
        EnviarCorreo();
        QryGnNotas.EnableControls();
    }
    gBoModificado = true;
}

// Numbers are drawn on the client; the unique key (FOR_NOTA, RMT_NOTA) on
// the server refuses a number another user saved meanwhile, and then the
// note takes the next free one and is sent again.
void TNotasDatos::aplicarNota()
{
    for (int intento = 0;; ++intento) {
        errorAplicar_.clear();
        if (QryGnNotas.ApplyUpdates(0) == 0)
            return;
        // Attempts 0 to 19 may renumber and try again, and attempt 20 raises: at most 21 sends for
        // one note. renumerar is not called on the last one.
        if (intento >= kIntentosNumero || !renumerar())
            throw plat::Exception("QryGnNotas: " + errorAplicar_);
    }
}

bool TNotasDatos::renumerar()
{
    // A row that already exists on the server has a number its files and employees refer to, so
    // only a new one may change.
    if (QryGnNotas.UpdateStatus() != plat::usInserted)
        return false;
    plat::TField& numero = QryGnNotas.FieldByName("RMT_NOTA");
    const int32_t siguiente = SiguienteNumero();
    // If 8 was refused because someone saved an 8, the next number is 9 and the note takes it. If
    // the highest is still 7, the next is 8 again and a new number would not help.
    if (siguiente <= numero.AsInteger())
        return false;  // the number is free: the refusal has another cause
    // Marks the Post below as internal for notaGuardada. The flag is lowered on both ways out;
    // left up, later saves would not be sent.
    renumerando_ = true;
    try {
        QryGnNotas.Edit();
        numero.SetAsInteger(siguiente);
        QryGnNotas.Post();
    } catch (...) {
        renumerando_ = false;
        throw;
    }
    renumerando_ = false;
    FRMT_NOTA = siguiente;
    return true;
}

// Abort in a before-delete event stops the deletion. A note with files needs a second yes, and a
// no at either question comes before anything has been removed.
void TNotasDatos::antesDeBorrar()
{
    if (!preguntar(kBorrar))
        plat::Abort();
    if (QryGnNfile.Active() && !QryGnNfile.IsEmpty()) {
        if (!preguntar(kBorrarArchivos))
            plat::Abort();
        // Starts at the last row and deletes until none is left. Each Delete goes to the server
        // through AfterDelete, and an error there ends the loop and keeps the note.
        QryGnNfile.Last();
        while (!QryGnNfile.IsEmpty())
            QryGnNfile.Delete();
    }
}

void TNotasDatos::notaBorrada()
{
    errorAplicar_.clear();
    // The row has left the local dataset already; this sends the deletion.
    if (QryGnNotas.ApplyUpdates(0) != 0)
        throw plat::Exception("QryGnNotas: " + errorAplicar_);
    gBoModificado = true;
}

void TNotasDatos::notaActual()
{
    // With no notes, or on a new note that has no number yet, FRMT_NOTA keeps its earlier value.
    if (QryGnNotas.Active() && !QryGnNotas.IsEmpty() && !QryGnNotas.FieldByName("RMT_NOTA").IsNull())
        FRMT_NOTA = QryGnNotas.FieldByName("RMT_NOTA").AsInteger();
}

// ---- Files and linked employees ------------------------------------------------------------

void TNotasDatos::AbrirArchivos()
{
    // Without a current note the query still runs, with a null number. No row equals null in SQL,
    // so the list is open but empty and the old files do not stay on screen.
    const bool hayNota = QryGnNotas.Active() && !QryGnNotas.IsEmpty();
    const std::string forma = hayNota ? plat::UpperCase(texto(QryGnNotas.FieldByName("FOR_NOTA"))) : "";
    const plat::Variant numero = hayNota ? QryGnNotas.FieldByName("RMT_NOTA").AsVariant() : plat::Variant::Null();
    consultar(QryGnNfile, plat::UpperCase(plat::Trim(kArchivos)),
              {{"PST_FOR_NOTA", plat::Variant(forma)}, {"PIN_RMT_NOTA", numero}});
}

void TNotasDatos::nuevoArchivo()
{
    plat::TClientDataSet& f = QryGnNfile;
    f.FieldByName("ACT_USUA").SetAsString(FUsuario);
    f.FieldByName("ACT_HORA").SetAsVariant(fechaServidor());
    f.FieldByName("ACT_ESTA").SetAsString("A");
    // The key is copied from the current note, which is how AbrirArchivos finds the file again.
    f.FieldByName("FOR_NOTA").SetAsVariant(QryGnNotas.FieldByName("FOR_NOTA").AsVariant());
    f.FieldByName("RMT_NOTA").SetAsVariant(QryGnNotas.FieldByName("RMT_NOTA").AsVariant());
}

void TNotasDatos::archivoEditado()
{
    QryGnNfile.FieldByName("ACT_USUA").SetAsString(FUsuario);
    QryGnNfile.FieldByName("ACT_HORA").SetAsVariant(fechaServidor());
    QryGnNfile.FieldByName("ACT_ESTA").SetAsString("A");
}

void TNotasDatos::archivoGuardado()
{
    errorAplicar_.clear();
    if (QryGnNfile.ApplyUpdates(-1) != 0)
        throw plat::Exception("QryGnNfile: " + errorAplicar_);
    // Reloads the list from the server once the row is stored.
    AbrirArchivos();
}

void TNotasDatos::AbrirEmpleados()
{
    const bool hayNota = QryGnNotas.Active() && !QryGnNotas.IsEmpty();
    // Passed as stored, not in upper case, because kEmpleados compares the column as it is.
    const plat::Variant forma = hayNota ? QryGnNotas.FieldByName("FOR_NOTA").AsVariant() : plat::Variant("");
    const plat::Variant numero = hayNota ? QryGnNotas.FieldByName("RMT_NOTA").AsVariant() : plat::Variant::Null();
    consultar(QryGnConot, kEmpleados, {{"FOR_NOTA", forma}, {"RMT_NOTA", numero}});
}

void TNotasDatos::empleadoNuevo()
{
    plat::TClientDataSet& e = QryGnConot;
    // The key comes from the members instead of the notes dataset, so FRMT_NOTA must match the
    // current note; notaActual and notaGuardada see to that.
    e.FieldByName("FOR_NOTA").SetAsString(FNombreForma);
    e.FieldByName("ACT_USUA").SetAsString(FUsuario);
    e.FieldByName("ACT_ESTA").SetAsString("A");
    e.FieldByName("ACT_HORA").SetAsVariant(fechaServidor());
    e.FieldByName("RMT_NOTA").SetAsInteger(FRMT_NOTA);
}

// Employees cannot be added or edited while the note itself is unposted: a new note gets its
// number just before posting, and the employee's row needs it.
void TNotasDatos::antesDeEmpleado()
{
    if (QryGnNotas.State() == plat::dsEdit || QryGnNotas.State() == plat::dsInsert)
        plat::Abort();
}

void TNotasDatos::leerEmpleado(const plat::TField& empleado)
{
    QryValidar.Close();
    if (QryValidar.CommandText() != kValidar)
        QryValidar.SetCommandText(kValidar);
    QryValidar.Params().Clear();
    // COD_EMPL is a float field, and consultar would bind it as an integer. The result is left
    // open for the caller.
    QryValidar.Params().CreateParam(plat::ftFloat, "P_COD_EMPL").SetValue(empleado.AsVariant());
    QryValidar.Open();
}

std::string TNotasDatos::nombreEmpleado()
{
    // Surname first, each part trimmed. QryValidar must be open on the employee's row.
    return plat::Trim(texto(QryValidar.FieldByName("APE_EMPL"))) + " " +
           plat::Trim(texto(QryValidar.FieldByName("NOM_EMPL")));
}

// Only an active contract of the employee gives the company and the name.
void TNotasDatos::empleadoValidar()
{
    const plat::TField& empleado = QryGnConot.FieldByName("COD_EMPL");
    if (empleado.IsNull())
        return;
    // May return several contracts; the Locate below looks for one with IND_ACTI "A".
    leerEmpleado(empleado);
    const bool hallado =
        QryValidar.Locate("COD_EMPL;IND_ACTI", plat::VarArrayOf({empleado.AsVariant(), plat::Variant("A")}));
    // Read before writing: a change recalculates the row, which reads the employee again.
    const plat::Variant empresa = hallado ? QryValidar.FieldByName("COD_EMPR").AsVariant() : plat::Variant();
    const std::string nombre = hallado ? nombreEmpleado() : "";
    QryValidar.Close();
    // Without an active contract nothing is raised, and company and name are left as they were.
    if (hallado) {
        QryGnConot.FieldByName("COD_EMPR").SetAsVariant(empresa);
        QryGnConot.FieldByName("DtfNmbEmpleado").SetAsString(nombre);
    }
}

// The name of each row comes from the employee's first row, active or not.
void TNotasDatos::empleadoCalcular()
{
    const plat::TField& empleado = QryGnConot.FieldByName("COD_EMPL");
    // The name is looked up on the server, so without a connection the column is left unfilled.
    if (empleado.IsNull() || !servidor_)
        return;
    leerEmpleado(empleado);
    const std::string nombre = QryValidar.IsEmpty() ? "" : nombreEmpleado();
    // Shared with empleadoValidar, which therefore reads what it needs before it writes to the row
    // and sets this off.
    QryValidar.Close();
    if (!nombre.empty())
        QryGnConot.FieldByName("DtfNmbEmpleado").SetAsString(nombre);
}

// ---- Mail -----------------------------------------------------------------------------------

std::string TNotasDatos::TextoPrioridad(const std::string& codigo)
{
    // "1" gives index 1, "Media". A null priority arrives as empty text and gives an empty result,
    // as "3" or "10" do, and CuerpoCorreo then leaves the line out.
    if (codigo.size() == 1 && codigo[0] >= '0' && codigo[0] <= '2')
        return kPrioridades[codigo[0] - '0'];
    return {};
}

std::vector<std::string> TNotasDatos::CuerpoCorreo()
{
    const plat::TClientDataSet& q = QryGnNotas;
    // The text is put together with a CR before each part and split into lines at the end. As it
    // begins with a CR, the first line of the mail is empty.
    std::string cuerpo;
    if (!q.FieldByName("FEC_ALER").IsNull())
        cuerpo += "\rFecha: " + q.FieldByName("FEC_ALER").AsString();
    const std::string prioridad = TextoPrioridad(texto(q.FieldByName("PRI_ALER")));
    if (!prioridad.empty())
        cuerpo += "\rPrioridad: " + prioridad;
    cuerpo += "\r";
    for (int i = 1; i <= 5; ++i) {
        const plat::TField& linea = q.FieldByName("DES_NOT" + std::to_string(i));
        if (!linea.IsNull())
            cuerpo += "\r" + std::to_string(i) + ": " + linea.AsString();
    }
    if (!q.FieldByName("LIT_NOTA").IsNull())
        cuerpo += "\rTexto: \r" + q.FieldByName("LIT_NOTA").AsString();

    std::string listado;
    if (QryGnNfile.Active()) {
        for (QryGnNfile.First(); !QryGnNfile.Eof(); QryGnNfile.Next()) {
            const std::string ruta = plat::Trim(texto(QryGnNfile.FieldByName("RUT_FILE")));
            // Shows the file name without its folder, followed by the description on a line of its
            // own.
            listado += "\rArchivo: " + std::filesystem::path(ruta).filename().string() + "\r" +
                       texto(QryGnNfile.FieldByName("DES_FILE"));
        }
    }
    // This variable hides the function texto from here on, so fields have to be read above it.
    std::string texto;
    for (const std::string& linea : lineas(cuerpo))
        texto += linea + "\r\n";
    // With body "a" and one file x the joined text is "a\r\n\r\rArchivo: x\r...", which gives "a",
    // two empty lines and the file's lines.
    return lineas(texto + "\r" + listado);
}

TMensajeCorreo TNotasDatos::mensajeCorreo()
{
    TMensajeCorreo m;
    m.Asunto = texto(QryGnNotas.FieldByName("TEM_NOTA"));
    // This and the loop below both walk QryGnNfile from its first row and leave it at the end.
    m.Lineas = CuerpoCorreo();
    if (QryGnNfile.Active())
        for (QryGnNfile.First(); !QryGnNfile.Eof(); QryGnNfile.Next())
            m.Adjuntos.push_back(plat::Trim(texto(QryGnNfile.FieldByName("RUT_FILE"))));
    // Runs another query on QryTemporal, so EnviarCorreo has to be finished with its own result
    // before it calls mensajeCorreo.
    m.Destino = correoDestino(texto(QryGnNotas.FieldByName("USU_ALTE")));
    return m;
}

std::string TNotasDatos::correoDestino(const std::string& usuario)
{
    consultar(QryTemporal, kDestino, {{"P_COD_USUA", plat::Variant(usuario)}});
    // An unknown user or a null mailbox gives an empty address, which in TMensajeCorreo stands for
    // no recipient.
    const std::string destino = QryTemporal.IsEmpty() ? "" : plat::Trim(texto(QryTemporal.Fields(0)));
    QryTemporal.Close();
    return destino;
}

void TNotasDatos::EnviarCorreo()
{
    // Declared outside the try so that the connection message can name the server.
    std::string servidor;
    try {
        consultar(QryTemporal, kDatosUsuario, {{"P_COD_USUA", plat::Variant(FUsuario)}});
        const bool hay = !QryTemporal.IsEmpty();
        const std::string nombre = hay ? plat::Trim(texto(QryTemporal.FieldByName("NOM_USUA"))) : "";
        const std::string buzon = hay ? plat::Trim(texto(QryTemporal.FieldByName("USU_MBOX"))) : "";
        const std::string clave = hay ? plat::Trim(texto(QryTemporal.FieldByName("PAS_MBOX"))) : "";
        // The values are copied out above because mensajeCorreo uses the same dataset for the
        // recipient.
        QryTemporal.Close();
        // A user with neither mailbox nor password sends no mail and sees no message; either one
        // is enough to go on.
        if (buzon.empty() && clave.empty())
            return;
        const plat::TIniFile ini(ArchivoConfiguracion.empty() ? plat::TextosIniPath() : ArchivoConfiguracion);
        const TConfigCorreo config = TConfigCorreo::Leer(ini);
        servidor = config.Servidor;
        TMensajeCorreo m = mensajeCorreo();
        m.Remitente = buzon;
        m.NombreRemitente = nombre;
        TCorreoNota(config).Enviar(m, buzon, clave);
    } catch (const EConexionCorreo& e) {
        mensaje("Imposible conectar con el servidor \"" + servidor + "\"\r" + e.what(), TipoMensaje::Simple);
    } catch (const EEnvioCorreo& e) {
        mensaje("Error enviando correo electrónico. \r\n" + TCorreoNota::Clase(e) + ": " + e.what(),
                TipoMensaje::Error);
    } catch (const std::exception& e) {
        // Whatever is neither a connection nor a sending error ends here, such as a missing
        // attachment or a failed query, so the save that led to the mail is not reported as
        // failed.
        mensaje(e.what(), TipoMensaje::Simple);
    }
}

// ---- Helpers ----------------------------------------------------------------------------------

plat::Variant TNotasDatos::fechaServidor()
{
    // Without a connection the local clock stands in; otherwise the time is the server's, at the
    // cost of one call for each stamp.
    if (!servidor_)
        return plat::Variant::FromDate(plat::Now());
    std::vector<plat::Variant> sinArgumentos;
    return servidor_->AppServer().Call("BuscarFechaServidor", sinArgumentos);
}

// With no callback set the answer is yes, so deletions go ahead unasked when no window is
// attached.
bool TNotasDatos::preguntar(const std::string& texto) { return Preguntar ? Preguntar(texto) : true; }

void TNotasDatos::mensaje(const std::string& texto, TipoMensaje tipo)
{
    // With no callback set the message is dropped.
    if (Mensaje)
        Mensaje(texto, tipo);
}
