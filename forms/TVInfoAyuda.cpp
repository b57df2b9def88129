/*
 * Turns plain labels into help links and opens the right kind of help when one is clicked. The
 * linking methods replace the whole list of entries and install this object as event filter on
 * each label. The filter then colours the label on hover and passes a left click to InfoClick,
 * which builds a filter condition from the form's current data and hands it to the web, library or
 * program route. Key pairs live in a separate list that relinking does not clear. The outside
 * actions go through FAbridor, and what a click throws ends in OnError.
 */
#include "forms/TVInfoAyuda.h"

#include "forms/CifradoAyuda.h"
#include "forms/TAbridorAyudaSistema.h"
#include "platform/Exception.h"
#include "platform/StrUtils.h"
#include "platform/TClientDataSet.h"
#include "platform/TField.h"
#include "platform/Variant.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPalette>

#include <algorithm>
#include <typeinfo>

namespace {

const char* const kParametrosWeb = "Varuno by Lunavex V14.0";
const char* const kSinParametros =
    "No ha sido posible encontrar la librería de parámetros Varuno Lunavex: VLuParams.dll\r"
    "Verifique con el administrador del sistema por favor.";

const char* const kSinPrograma = "Este campo no tiene un programa de ayuda registrado";

// Only the label class itself: a derived label has a look of its own.
QLabel* LabelExacto(QObject* objeto)
{
    return objeto != nullptr && typeid(*objeto) == typeid(QLabel) ? static_cast<QLabel*>(objeto) : nullptr;
}

// Anything that is not an array counts as zero targets, so it fails the size check against a
// non-empty label list.
std::size_t Elementos(const plat::Variant& arreglo) { return arreglo.IsArray() ? arreglo.Elements().size() : 0; }

// Empty parts are kept and the result has at least one element, which is why callers may read
// index 0 unchecked. "a;b;" gives "a", "b" and "".
std::vector<std::string> Partir(const std::string& texto, char separador)
{
    std::vector<std::string> partes;
    std::size_t inicio = 0;
    for (std::size_t fin; (fin = texto.find(separador, inicio)) != std::string::npos; inicio = fin + 1)
        partes.push_back(texto.substr(inicio, fin - inicio));
    partes.push_back(texto.substr(inicio));
    return partes;
}

// The inverse of Partir: splitting and joining with the same separator gives back the same text.
std::string Unir(const std::vector<std::string>& partes, const std::string& separador)
{
    std::string texto;
    for (std::size_t i = 0; i < partes.size(); ++i)
        texto += (i == 0 ? "" : separador) + partes[i];
    return texto;
}

std::string EntreComillas(const std::string& texto) { return "\"" + texto + "\""; }

// After the last path separator of either platform.
std::string NombreArchivo(const std::string& ruta)
{
    const std::size_t barra = ruta.find_last_of("\\/");
    return barra == std::string::npos ? ruta : ruta.substr(barra + 1);
}

// The third part's leading digits (the page's company) become `empresa`
// wherever they occur in that part.
void CambiarEmpresa(std::vector<std::string>& partes, const std::string& empresa)
{
    // A text with fewer than three parts has no company to replace and stays as it is.
    if (partes.size() < 3)
        return;
    std::string& parte = partes[2];
    // Counts the leading digits. With the part "1abc1" and company "25" the count is 1, the text
    // searched for is "1", and the part becomes "25abc25". A part that starts with another
    // character is left alone.
    const std::size_t digitos = std::find_if(parte.begin(), parte.end(), [](char c) { return c < '0' || c > '9'; }) -
                                parte.begin();
    if (digitos > 0)
        parte = plat::StringReplaceAll(parte, parte.substr(0, digitos), empresa);
}

}  // namespace

// Without an opener the system one is used, so FAbridor is set from the start; passing one lets a
// caller replace the outside actions.
TVInfoAyuda::TVInfoAyuda(QObject* owner, std::unique_ptr<IAbridorAyuda> abridor)
    : QObject(owner), FAbridor(abridor ? std::move(abridor) : std::make_unique<TAbridorAyudaSistema>())
{
    // The default handler shows the message in a box. It can be replaced, or emptied to drop
    // errors silently.
    OnError = [](const std::exception& error) {
        QMessageBox::critical(QApplication::activeWindow(), QGuiApplication::applicationDisplayName(),
                              QString::fromStdString(error.what()));
    };
}

TVInfoAyuda::~TVInfoAyuda() { LimpiarControles(); }

// ---- Linking ------------------------------------------------------------------------------

void TVInfoAyuda::AsignarEventosMouseDown(const std::vector<QObject*>& pLabels, const plat::Variant& pTargets)
{
    // The old links go before the sizes are compared, so a mismatch between labels and targets
    // leaves no link at all rather than the previous ones.
    LimpiarControles();
    if (pLabels.size() != Elementos(pTargets))
        return;
    // Labels and targets pair by position; an entry that is not a plain QLabel is skipped without
    // shifting the rest. The empty parameters make the click choose between web page and program.
    for (std::size_t i = 0; i < pLabels.size(); ++i)
        if (QLabel* label = LabelExacto(pLabels[i]))
            FListaObjetosControls.push_back(GenerarInfoLabels(label, pTargets[i].ToText(), "", 0));
    AsignarEventosMouseControls();
}

void TVInfoAyuda::AsignarEventosMouseDownDLL(const std::vector<QObject*>& pLabels, uintptr_t pHandleTareas,
                                             const plat::Variant& pTargets)
{
    // As in AsignarEventosMouseDown, a size mismatch leaves the list empty.
    LimpiarControles();
    if (pLabels.size() != Elementos(pTargets))
        return;
    for (std::size_t i = 0; i < pLabels.size(); ++i) {
        QLabel* label = LabelExacto(pLabels[i]);
        if (label == nullptr)
            continue;
        // The try sits inside the loop, so one malformed target costs only its own link and the
        // following labels are still processed.
        try {
            const plat::Variant& destino = pTargets[i];
            // A null path means no link: the label keeps its normal cursor and ignores clicks. A
            // path that is blank but not null does link, and its click reports that no program is
            // registered.
            if (destino[0].IsNull())
                continue;
            FListaObjetosControls.push_back(
                GenerarInfoLabels(label, destino[0].ToText(), destino[1].ToText(), pHandleTareas));
        } catch (const plat::Exception&) {
            // A target that is not a [path, parameters] pair links nothing.
        }
    }
    AsignarEventosMouseControls();
}

std::unique_ptr<TInfoAyudaControls> TVInfoAyuda::GenerarInfoLabels(QLabel* pLabel, const std::string& pPath,
                                                                    const std::string& pParametros,
                                                                    uintptr_t pHandleTareas)
{
    return TInfoAyudaControls::crear(pLabel, pPath, pParametros, pHandleTareas);
}

void TVInfoAyuda::AsignarEventosMouseControls()
{
    // An entry whose label has been destroyed holds a null pointer and is passed over.
    for (const auto& entrada : FListaObjetosControls)
        if (QLabel* label = entrada->ObjetoLabel) {
            label->setCursor(Qt::PointingHandCursor);
            // Qt keeps a filter object once per watched object, so a label that appears twice in
            // the list still gets each event once.
            label->installEventFilter(this);
        }
}

void TVInfoAyuda::LimpiarControles()
{
    // The filters must come off before the list is emptied, as the list is the only record of
    // which labels are watched.
    for (const auto& entrada : FListaObjetosControls)
        if (QLabel* label = entrada->ObjetoLabel)
            label->removeEventFilter(this);
    FListaObjetosControls.clear();
}

void TVInfoAyuda::CrearLlavesInformacion(const std::string& pStringCampos, const std::string& pStringLlaves,
                                         QObject* PLblInfo)
{
    // Nothing is registered for a label of another class or when either list is empty.
    QLabel* label = LabelExacto(PLblInfo);
    if (label == nullptr || pStringCampos.empty() || pStringLlaves.empty())
        return;
    std::string campos = pStringCampos;
    std::string llaves = pStringLlaves;
    std::string pares;
    // Pairs the two lists by position: "A;B" with "X;Y" becomes "A,X;B,Y;". Both lists need the
    // same number of names for the pairs to match up.
    for (std::size_t c, l; (c = campos.find(';')) != std::string::npos && (l = llaves.find(';')) != std::string::npos;) {
        pares += campos.substr(0, c) + "," + llaves.substr(0, l) + ";";
        campos.erase(0, c + 1);
        llaves.erase(0, l + 1);
    }
    // The last names have no semicolon after them, so the loop leaves them over. With a trailing
    // semicolon in both lists nothing remains and no empty pair is added.
    if (!campos.empty() && !llaves.empty())
        pares += campos + "," + llaves + ";";
    // Appended even if the label already has pairs; Llaves decides which registration counts.
    ListaObjetosLLaves.push_back({label, pares});
}

std::string TVInfoAyuda::Llaves(const QLabel& label) const
{
    // Searched from the end, so the latest registration of a label wins over earlier ones.
    for (auto it = ListaObjetosLLaves.rbegin(); it != ListaObjetosLLaves.rend(); ++it)
        if (it->Label == &label)
            return it->Pares;
    return {};
}

// ---- Mouse -------------------------------------------------------------------------------

bool TVInfoAyuda::eventFilter(QObject* objeto, QEvent* evento)
{
    auto* label = qobject_cast<QLabel*>(objeto);
    // Labels without an entry get no link behaviour, even if this filter is still installed on
    // them.
    if (label == nullptr || entradaDe(*label) == nullptr)
        return QObject::eventFilter(objeto, evento);
    switch (evento->type()) {
    case QEvent::Enter:
        InfoMouseEnter(*label);
        break;
    case QEvent::Leave:
        InfoMouseLeave(*label);
        break;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(evento)->button() == Qt::LeftButton) {
            // Qt's event loop must not see exceptions.
            try {
                InfoClick(*label);
            } catch (const std::exception& error) {
                if (OnError)
                    OnError(error);
            }
        }
        break;
    default:
        break;
    }
    // The base filter returns false, so the label still receives the event after it was handled
    // here.
    return QObject::eventFilter(objeto, evento);
}

void TVInfoAyuda::InfoMouseEnter(QLabel& label)
{
    QPalette paleta = label.palette();
    paleta.setColor(QPalette::WindowText, Qt::blue);
    label.setPalette(paleta);
}

void TVInfoAyuda::InfoMouseLeave(QLabel& label)
{
    QPalette paleta = label.palette();
    // Takes the application's text colour rather than one remembered from the enter event, so the
    // result does not depend on enter and leave arriving in pairs.
    paleta.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::WindowText));
    label.setPalette(paleta);
}

// ---- The click --------------------------------------------------------------------------

void TVInfoAyuda::InfoClick(QLabel& label)
{
    const TInfoAyudaControls* entrada = entradaDe(label);
    if (entrada == nullptr)
        return;
    // The server gives no path for a program it does not know.
    if (plat::Trim(entrada->Path).empty())
        throw plat::Exception(kSinPrograma);
    // Built once, before the route is chosen, since all three routes receive the same condition.
    const std::string cond = condicion(label);
    // The order of the tests matters: "HTTP" in any letter case makes it a web page even when
    // there are parameters. Otherwise parameters mean a library, whose function is named "F" plus
    // the file name up to its first dot, so "VNmX.dll" calls "FVNmX". What remains is a command
    // line.
    if (plat::UpperCase(entrada->Path).find("HTTP") != std::string::npos)
        abrirWeb(*entrada, label, cond);
    else if (!entrada->Parametros.empty())
        FAbridor->LlamarLibreria(entrada->Path, "F" + Partir(NombreArchivo(entrada->Path), '.')[0],
                                 entrada->Parametros + " " + EntreComillas(cond));
    else
        abrirPrograma(*entrada, cond);
}

std::string TVInfoAyuda::condicion(QLabel& label) const
{
    // Registered key pairs take precedence; the focused field is used only for labels that have
    // none.
    return Llaves(label).empty() ? condicionCampo(label) : CondicionLlaves(label);
}

std::string TVInfoAyuda::condicionCampo(QLabel& label) const
{
    const plat::TField* campo = CampoEnfoque ? CampoEnfoque(label) : nullptr;
    // No callback, no field or a null value gives an empty condition, and the help opens
    // unfiltered.
    if (campo == nullptr || campo->IsNull())
        return {};
    // Text is trimmed and compared without regard to case: " a1 " in a field named COD gives AND
    // UPPER(COD) = UPPER('a1'). Other types go in unquoted, as in AND COD = 5.
    if (campo->DataType() == plat::ftString)
        return "AND UPPER(" + campo->FieldName() + ") = " + "UPPER(" + plat::QuotedStr(plat::Trim(campo->AsString())) +
               ")";
    return "AND " + campo->FieldName() + " = " + campo->AsString();
}

std::string TVInfoAyuda::CondicionLlaves(QLabel& label) const
{
    const plat::TField* enfoque = CampoEnfoque ? CampoEnfoque(label) : nullptr;
    if (enfoque == nullptr)
        return {};
    // The focused field serves only to reach its dataset; the values come from the key fields of
    // that dataset's current record.
    const plat::TClientDataSet& datos = enfoque->DataSet();
    std::string cond;
    for (const std::string& par : Partir(Llaves(label), ';')) {
        const std::size_t coma = par.find(',');
        // Skips the empty part that follows the final semicolon of the pair list.
        if (coma == std::string::npos)
            continue;
        // Before the comma stands the column name written into the condition, after it the dataset
        // field whose value is read.
        const std::string columna = par.substr(0, coma);
        const plat::TField& campo = datos.FieldByName(par.substr(coma + 1));
        // Decides the quoting: text values are quoted, trimmed and compared in upper case, and a
        // null text key is compared with '0'.
        const bool texto = campo.DataType() == plat::ftString;
        cond += " AND ";
        if (campo.IsNull()) {
            if (campo.DataType() == plat::ftSmallint)
                cond.clear();
            else
                cond += columna + " = " + (texto ? plat::QuotedStr("0") : std::string("0"));
        } else if (texto) {
            cond += " UPPER(" + columna + ") = " + "UPPER (" + plat::QuotedStr(plat::Trim(campo.AsString())) + ")";
        } else {
            cond += columna + " = " + " " + campo.AsString();
        }
    }
    return cond;
}

void TVInfoAyuda::abrirWeb(const TInfoAyudaControls& entrada, QLabel& label, const std::string& condicion)
{
    // The search runs on an upper-case copy, so "k=" is found too, while the path itself keeps its
    // case. For a path ending in "?k=ABC", finK is the position of the A.
    const std::size_t k = plat::UpperCase(entrada.Path).find("K=");
    // Without a "K=" the whole path is the prefix and the text to decode is empty.
    const std::size_t finK = k != std::string::npos ? k + 2 : entrada.Path.size();
    std::string texto = CifradoAyuda::DecodificarParametro(entrada.Path.substr(finK));

    const plat::TField* enfoque = CampoEnfoque ? CampoEnfoque(label) : nullptr;
    // The company comes from the focused dataset's COD_EMPR if it has that field, otherwise from
    // the session callback, and is 0 without either.
    const plat::TField* codEmpr = enfoque != nullptr ? enfoque->DataSet().FindField("COD_EMPR") : nullptr;
    const std::string empresa =
        codEmpr != nullptr ? codEmpr->AsString() : std::to_string(EmpresaSesion ? EmpresaSesion() : 0);
    std::vector<std::string> partes = Partir(texto, '&');
    CambiarEmpresa(partes, empresa);
    texto = Unir(partes, "&");

    // With fewer than six '&' the condition becomes a part of its own; from six on it joins the
    // last part after a space. Five separators, that is six parts, make it the seventh. The count
    // is taken after the company was replaced.
    texto += (std::count(texto.begin(), texto.end(), '&') < 6 ? "&" : " ") + EntreComillas(condicion);
    const std::string direccion = entrada.Path.substr(0, finK) + CifradoAyuda::CodificarParametro(texto);

    // The parameters must be stored before the page opens; if that fails, the exception keeps the
    // browser from starting.
    if (!FAbridor->GuardarParametros(kParametrosWeb))
        throw plat::Exception(kSinParametros);
    // The second browser is tried only when the first one reports failure.
    if (!FAbridor->AbrirPagina(direccion, "msedge.exe"))
        FAbridor->AbrirPagina(direccion, "iexplore.exe");
}

void TVInfoAyuda::abrirPrograma(const TInfoAyudaControls& entrada, const std::string& condicion)
{
    // "VNmEparc.exe VNMEPARC 12 ...": the program code and its second argument.
    const std::vector<std::string> palabras = Partir(NombreArchivo(entrada.Path), ' ');
    // Missing words become empty strings, so a path without arguments still reaches the update
    // call.
    const std::string codigo = palabras.size() > 1 ? palabras[1] : "";
    const std::string argumento = palabras.size() > 2 ? palabras[2] : "";
    // Unlike the words above, this keeps the folder: "C:\V\VNmEparc.exe VNMEPARC 12" gives
    // "C:\V\VNmEparc.exe". Without a space, find returns npos and the whole path is taken.
    const std::string programa = entrada.Path.substr(0, entrada.Path.find(' '));
    try {
        // The update comes before the start, so that the program is not yet running from this
        // click when its file is updated.
        FAbridor->ActualizarPrograma(codigo, argumento, programa);
    } catch (...) {
        // An update that fails must not keep the program from starting.
    }
    // The condition travels as one quoted argument, so quotes inside it are escaped: A "b" is
    // passed as "A \"b\"".
    FAbridor->IniciarPrograma(entrada.Path + " " + EntreComillas(plat::StringReplaceAll(condicion, "\"", "\\\"")));
}

const TInfoAyudaControls* TVInfoAyuda::entradaDe(const QLabel& label) const
{
    // Returns the first match, so the earlier target wins if a label was linked twice. Entries of
    // destroyed labels hold null and cannot match.
    for (const auto& entrada : FListaObjetosControls)
        if (entrada->ObjetoLabel == &label)
            return entrada.get();
    return nullptr;
}
