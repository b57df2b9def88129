/*
 * Gives the client forms their shared services, in part by forwarding to the worker-thread code.
 * The language set-up reads a language code and a service address through the caller's dataset and
 * hands both to the translator, which Traducir then applies to a form. The option dialog is built
 * by one method and run by another, which finds the group again by its object name. The export
 * registrations sit in one list for the whole process, created by the first registration.
 */
#include "forms/TFrmCliAncestro.h"

#include "forms/TFrmErrorActualizacion.h"
#include "lib/TVProcThread.h"
#include "lib/TVProcThreadList.h"
#include "platform/StrUtils.h"

#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>

namespace {

// Sizes in pixels for the option dialog, which is laid out by hand; a radio button is 4 lower than
// its row.
constexpr int kAltoPorOpcion = 28;
constexpr int kBotonAncho = 75;
constexpr int kBotonAlto = 25;
constexpr int kMargen = 8;

// A function-local static, so all forms share one list. The reference is to the pointer itself,
// which lets the first registration fill it.
std::unique_ptr<TVDatasetToExportList>& listaExportar()
{
    static std::unique_ptr<TVDatasetToExportList> lista;
    return lista;
}

}  // namespace

TFrmCliAncestro::TFrmCliAncestro(QWidget* parent) : QWidget(parent)
{
    // A change the server refuses asks the user what to do, in every form.
    TFrmErrorActualizacion::Instalar();
}

TFrmCliAncestro::~TFrmCliAncestro() = default;

// The worker threads make the same call; one implementation serves both.
int32_t TFrmCliAncestro::ExecRemoteFunctionTS(data::SDCOMConnection& DCOMConn, const std::string& FunctionName,
                                              const plat::Variant& pDataIn, plat::Variant& pDataOut,
                                              std::string& pStError)
{
    const int32_t resultado = lib::TVProcThread::ExecRemoteFunctionTS(DCOMConn, FunctionName, pDataIn, pDataOut, pStError);
    // Callers can treat the output as an array whatever the result code: anything else is replaced
    // with an array of no elements.
    if (!pDataOut.IsArray())
        pDataOut = plat::Variant(std::vector<plat::Variant>{});
    return resultado;
}

// The two overloads differ only in the statement and its parameter: this one looks the language up
// by user, the other by company. A null dataset makes both do nothing.
void TFrmCliAncestro::InicLanguage(plat::TClientDataSet* pCdsTemporal, const std::string& gStCodiUsua,
                                   const std::string& gStNombProg)
{
    if (pCdsTemporal)
        inicLanguage(*pCdsTemporal, "SELECT COD_LANG\r\nFROM GN_USUAR\r\nWHERE UPPER(COD_USUA) = :PST_COD_USUA",
                     "PST_COD_USUA", plat::Variant(gStCodiUsua), gStNombProg);
}

void TFrmCliAncestro::InicLanguage(plat::TClientDataSet* pCdsTemporal, int16_t gSmCodEmpr,
                                   const std::string& gStNombProg)
{
    if (pCdsTemporal)
        inicLanguage(*pCdsTemporal, "SELECT COD_LANG\r\nFROM GN_EMPRE\r\nWHERE UPPER(COD_EMPR) = :PSM_COD_EMPR",
                     "PSM_COD_EMPR", plat::Variant(gSmCodEmpr), gStNombProg);
}

// A missing service or translation set leaves the forms in their own language.
void TFrmCliAncestro::inicLanguage(plat::TClientDataSet& ds, const std::string& sentencia,
                                   const std::string& parametro, const plat::Variant& valor,
                                   const std::string& programa)
{
    // Both queries run on the caller's dataset, one after the other, so its earlier statement and
    // parameters are replaced. An exception at any step ends the set-up quietly, and the
    // translator is then not loaded.
    try {
        ds.Close();
        ds.SetCommandText(sentencia);
        ds.Params().Clear();
        // The parameter's type follows the variant: text for the user code, a small integer for
        // the company code.
        ds.Params().CreateParam(valor.IsString() ? plat::ftString : plat::ftSmallint, parametro).SetValue(valor);
        ds.Open();
        // No row and a null code both end as 0, which the last check takes as "no language". The
        // value is read before Close because the second query reuses the dataset.
        const plat::Variant lang = ds.IsEmpty() ? plat::Variant() : ds.FieldByName("COD_LANG").AsVariant();
        const int16_t codLang = lang.IsEmptyOrNull() ? int16_t{0} : lang.AsSmallInt();
        ds.Close();
        ds.SetCommandText("SELECT WES_URLU\r\nFROM GN_WEBSE\r\nWHERE UPPER(TIP_SERV) = :PST_TIP_SERV");
        ds.Params().Clear();
        ds.Params().CreateParam(plat::ftString, "PST_TIP_SERV").SetValue(plat::Variant("EML"));
        ds.Open();
        std::string url;
        // Stops at the first address that is not blank after trimming: rows " ", "a", "b" give
        // "a", and no usable row leaves url empty.
        for (ds.First(); !ds.Eof() && url.empty(); ds.Next())
            url = plat::Trim(ds.FieldByName("WES_URLU").AsVariant().ToText());
        ds.Close();
        if (codLang > 0 && !url.empty() && Traductor)
            Traductor->CargarTraducciones(url, codLang, programa);
    } catch (...) {
    }
}

void TFrmCliAncestro::Traducir(QObject& aForm)
{
    if (!Traductor)
        return;
    // An exception from the translator stops here, so the caller can go on with the form; texts
    // already changed by then are not put back.
    try {
        Traductor->Traducir(aForm);
    } catch (...) {
    }
}

void TFrmCliAncestro::SetPageControlTab(QTabWidget& aPageControl, int aPageIndex, bool ActivePageTabVisible,
                                        bool HideTabs)
{
    QTabBar& tabs = *aPageControl.tabBar();
    // Hiding comes first and the active tab is set last, or the loop would hide it again. With
    // three pages, index 1 and both switches on, tabs 0 and 2 end hidden and tab 1 shown. With
    // HideTabs off, this loop leaves the tabs as they were.
    if (HideTabs)
        for (int i = 0; i < aPageControl.count(); ++i)
            tabs.setTabVisible(i, false);
    if (aPageIndex >= 0 && aPageIndex < aPageControl.count())
        aPageControl.setCurrentIndex(aPageIndex);
    // A control without pages has current index -1 and no tab to set.
    if (aPageControl.currentIndex() >= 0)
        tabs.setTabVisible(aPageControl.currentIndex(), ActivePageTabVisible);
}

void TFrmCliAncestro::CenterControl(QWidget& aControl, const QWidget& aParent, bool doVertical)
{
    // Only the size of aParent is used, while move works in the coordinates of the control's own
    // parent, so the two should be the same widget. Widths 300 and 100 give x = 100; a control
    // wider than the parent gets a negative x.
    const int x = aParent.width() / 2 - aControl.width() / 2;
    const int y = doVertical ? aParent.height() / 2 - aControl.height() / 2 : aControl.y();
    aControl.move(x, y);
}

void TFrmCliAncestro::PropagateEnable(QWidget& pControl, bool Value, const QColor& aClEnabled,
                                      const QColor& aClDisabled)
{
    pControl.setEnabled(Value);
    // The recursion passes no colours, so only the control named by the caller is painted. The
    // explicit call on each descendant also overrides its own state: a child disabled separately
    // is enabled again with the rest of the tree.
    for (QWidget* hijo : pControl.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        PropagateEnable(*hijo, Value);
    const QColor& color = Value ? aClEnabled : aClDisabled;
    if (color.isValid()) {
        QPalette paleta = pControl.palette();
        paleta.setColor(pControl.backgroundRole(), color);
        pControl.setPalette(paleta);
        // A plain child widget does not fill its own background, so without this the palette's new
        // colour might not show.
        pControl.setAutoFillBackground(true);
    }
}

void TFrmCliAncestro::PropagateEnable(const std::vector<QWidget*>& pControls, bool Value, const QColor& aClEnabled,
                                      const QColor& aClDisabled)
{
    // Null entries are skipped. The colours do reach each listed control, though not its children.
    for (QWidget* control : pControls)
        if (control)
            PropagateEnable(*control, Value, aClEnabled, aClDisabled);
}

int TFrmCliAncestro::InputOptionSelect(const std::string& caption, const std::vector<std::string>& options,
                                       const std::string& prompt, int defaultIndex)
{
    std::unique_ptr<QDialog> dlg = CrearDlgInputSelect(this, caption, options, prompt, defaultIndex);
    if (dlg->exec() != QDialog::Accepted)
        return -1;
    const auto botones = dlg->findChild<QGroupBox*>("rdgTipSele")->findChildren<QRadioButton*>();
    // The buttons are listed in the order they were created, which is the order of the options, so
    // the position is the option's index. Accepting with nothing checked gives -1, the same as
    // cancelling.
    for (int i = 0; i < botones.size(); ++i)
        if (botones[i]->isChecked())
            return i;
    return -1;
}

std::unique_ptr<QDialog> TFrmCliAncestro::CrearDlgInputSelect(QWidget* owner, const std::string& caption,
                                                              const std::vector<std::string>& options,
                                                              const std::string& prompt, int defaultIndex)
{
    // The unique_ptr and the Qt parent both can delete the dialog. Deleting it through the pointer
    // also takes it off the owner's child list, so the owner must outlive the pointer.
    auto dlg = std::make_unique<QDialog>(owner);
    dlg->setObjectName("dlgInputSelect");
    dlg->setWindowTitle(QString::fromStdString(plat::Trim(caption)));
    dlg->setMinimumSize(287, 102);
    dlg->resize(287, 102);
    const QFontMetrics medidas(dlg->font());

    auto* grupo = new QGroupBox(dlg.get());
    grupo->setObjectName("rdgTipSele");
    const std::string titulo = plat::Trim(prompt).empty() ? "Seleccione una opción" : plat::Trim(prompt);
    grupo->setTitle(QString::fromStdString(titulo));
    int ancho = medidas.horizontalAdvance(grupo->title());
    for (std::size_t i = 0; i < options.size(); ++i) {
        auto* opcion = new QRadioButton(QString::fromStdString(plat::Trim(options[i])), grupo);
        // The width of 0 is provisional: the final one is known only after all the texts have been
        // measured.
        opcion->setGeometry(kMargen, 18 + static_cast<int>(i) * kAltoPorOpcion, 0, kAltoPorOpcion - 4);
        // A defaultIndex outside the options, such as the usual -1, leaves every button unchecked.
        opcion->setChecked(static_cast<int>(i) == defaultIndex);
        ancho = std::max(ancho, medidas.horizontalAdvance(opcion->text()));
    }
    const int anchoCaption = medidas.horizontalAdvance(dlg->windowTitle());
    // The width covers the widest option or group title plus 32, and the window title, but is at
    // least 185: texts of 200 with a shorter window title give 232.
    ancho = std::max({185, ancho + 32, anchoCaption});
    const int alto = options.empty() ? 24 : kAltoPorOpcion * static_cast<int>(options.size());
    grupo->setGeometry(kMargen, kMargen, ancho, alto);
    for (QRadioButton* opcion : grupo->findChildren<QRadioButton*>())
        opcion->resize(ancho - 2 * kMargen, opcion->height());

    auto* ok = new QPushButton("Aceptar", dlg.get());
    ok->setObjectName("btnOk");
    ok->setDefault(true);
    // QRect's right() is x + width - 1, hence the + 1. A group at 8 that is 185 wide has right
    // edge 192, so the buttons start at 201.
    ok->setGeometry(grupo->geometry().right() + 1 + kMargen, kMargen, kBotonAncho, kBotonAlto);
    auto* cancelar = new QPushButton("Cancelar", dlg.get());
    cancelar->setObjectName("btnCancel");
    cancelar->setGeometry(ok->x(), ok->geometry().bottom() + 1 + kMargen, kBotonAncho, kBotonAlto);
    QObject::connect(ok, &QPushButton::clicked, dlg.get(), &QDialog::accept);
    QObject::connect(cancelar, &QPushButton::clicked, dlg.get(), &QDialog::reject);

    // Four options make the group 112 high, with its bottom at 119, and the dialog 128; up to
    // three options keep the minimum of 102.
    const int altoCliente = std::max(102, grupo->geometry().bottom() + 1 + kMargen);
    const int anchoCliente = std::max({287, anchoCaption + 64, ancho + kBotonAncho + 24});
    dlg->resize(anchoCliente, altoCliente);
    // A dialog is a top-level window, so the owner's centre is turned into screen coordinates.
    // This follows the last resize because the dialog's own centre depends on its size.
    if (owner)
        dlg->move(owner->mapToGlobal(owner->rect().center()) - dlg->rect().center());
    return dlg;
}

std::string TFrmCliAncestro::CopyFromTo(const std::string& S, const std::string& A, const std::string& B,
                                        bool IncludeAB)
{
    return lib::TVProcThreadList::CopyFromTo(S, A, B, IncludeAB);
}

plat::Variant TFrmCliAncestro::ValOfVarArray(const plat::Variant& Value, int ValIndex,
                                             const plat::Variant& DefaultValue)
{
    // A null default is passed on as an empty variant, so callers must not count on getting null
    // back.
    return lib::TVProcThread::ValOfVarArray(Value, ValIndex, DefaultValue.IsNull() ? plat::Variant() : DefaultValue);
}

void TFrmCliAncestro::ExportarConDetalle_Agregar(plat::TClientDataSet& aDataSet, const std::string& aTitulo,
                                                 std::function<void()> aOnBeforeExport)
{
    // The list outlives the form, and the form's destructor removes nothing: a registration is
    // taken out through ExportarConDetalle_Eliminar.
    if (!listaExportar())
        listaExportar() = std::make_unique<TVDatasetToExportList>();
    listaExportar()->Add(aDataSet, aTitulo, std::move(aOnBeforeExport));
}

void TFrmCliAncestro::ExportarConDetalle_Eliminar(plat::TClientDataSet& aDataSet)
{
    // Before the first registration there is nothing to remove, and no list is created for it.
    if (listaExportar())
        listaExportar()->Remove(aDataSet);
}

TVDatasetToExportList* TFrmCliAncestro::ListaExportar()
{
    return listaExportar().get();
}
