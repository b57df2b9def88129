/*
 * Replaces the visible texts of a live form from dictionaries. Translate lists the form's objects
 * once and passes over them for plain texts, then field names, then labels, so where two passes
 * find a translation for one caption the later one stays. For each object traducirComponente sends
 * captions and hints through tables of reader and writer pairs, lists through traducirLista, and
 * datasets to TraducirCampos, whose results travel on to the buddy labels. The set of datasets
 * already done is shared by the objects of one pass and starts empty in the next.
 */
#include "services/qt/TVLngDefiQt.h"

#include "platform/StrUtils.h"
#include "qbe/qt/TDBCmbCodigoBox.h"
#include "qbe/qt/TDataSource.h"
#include "qbe/qt/TVarunoDBgrid.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QStackedWidget>
#include <QTabWidget>

#include <optional>
#include <set>

namespace {

std::string aTexto(const QString& s) { return s.toStdString(); }
QString aQt(const std::string& s) { return QString::fromStdString(s); }

// The tab widget whose page this widget is (pages sit in its stack).
QTabWidget* pestanaDe(QObject& o)
{
    auto* pagina = qobject_cast<QWidget*>(&o);
    // A page of a stacked widget that stands on its own passes this cast but fails the next one,
    // so it yields null.
    auto* pila = pagina ? qobject_cast<QStackedWidget*>(pagina->parent()) : nullptr;
    return pila ? qobject_cast<QTabWidget*>(pila->parent()) : nullptr;
}

// ---- Captions and hints ------------------------------------------------------

struct Propiedad {
    // nullopt means that the object is of another class; an empty text is still a value and ends
    // the search in traducirTexto.
    std::optional<QString> (*leer)(QObject&);
    // Does not test its cast, so it may be called only on an object for which leer gave a value.
    void (*poner)(QObject&, const QString&);
};

// The accessors are template arguments, which leaves the lambdas without captures; only such
// lambdas convert to the plain function pointers that Propiedad holds.
template <typename T, QString (T::*Leer)() const, void (T::*Poner)(const QString&)>
constexpr Propiedad propiedad()
{
    return {[](QObject& o) -> std::optional<QString> {
                if (auto* t = qobject_cast<T*>(&o))
                    return (t->*Leer)();
                return std::nullopt;
            },
            [](QObject& o, const QString& s) { (qobject_cast<T*>(&o)->*Poner)(s); }};
}

const Propiedad kPaginaTitulo{[](QObject& o) -> std::optional<QString> {
                                  if (QTabWidget* tab = pestanaDe(o))
                                      return tab->tabText(tab->indexOf(qobject_cast<QWidget*>(&o)));
                                  return std::nullopt;
                              },
                              [](QObject& o, const QString& s) {
                                  // Not tested for null: leer has already found the tab widget for
                                  // this object.
                                  QTabWidget* tab = pestanaDe(o);
                                  tab->setTabText(tab->indexOf(qobject_cast<QWidget*>(&o)), s);
                              }};

// The first that applies is the component's caption.
const Propiedad kCaptions[] = {
    propiedad<QAbstractButton, &QAbstractButton::text, &QAbstractButton::setText>(),
    propiedad<QLabel, &QLabel::text, &QLabel::setText>(),
    propiedad<QGroupBox, &QGroupBox::title, &QGroupBox::setTitle>(),
    propiedad<QAction, &QAction::text, &QAction::setText>(),
    propiedad<QMenu, &QMenu::title, &QMenu::setTitle>(),
    kPaginaTitulo,
};
// A QAction is not a QWidget, so at most one row applies and the order has no weight here.
const Propiedad kHints[] = {
    propiedad<QWidget, &QWidget::toolTip, &QWidget::setToolTip>(),
    propiedad<QAction, &QAction::toolTip, &QAction::setToolTip>(),
};

// Translates the component's text by its own text (plain texts) or by the
// given key (labels, which clear the key once used).
template <std::size_t N>
void traducirTexto(QObject& o, const Propiedad (&tabla)[N], const TVLngDiccionario& d, TVLngTipo tipo,
                   std::string& clave)
{
    for (const Propiedad& p : tabla) {
        const std::optional<QString> actual = p.leer(o);
        if (!actual)
            continue;
        const TVLanguage* hallado = d.Buscar(tipo == TVLngTipo::Texto ? aTexto(*actual) : clave);
        if (hallado != nullptr) {
            p.poner(o, aQt(hallado->TRA_DUCC));
            // The key is passed by reference, so once the caption has used it the hint call that
            // follows no longer looks up the same label.
            if (tipo != TVLngTipo::Texto)
                clave.clear();
        }
        // The first property that applies ends the search even when the dictionary has no entry
        // for it.
        return;
    }
}

// ---- Lists ----------------------------------------------------------------------

std::vector<std::string> deQt(const QStringList& lista)
{
    std::vector<std::string> r;
    for (const QString& s : lista)
        r.push_back(aTexto(s));
    return r;
}

QStringList aQtLista(const std::vector<std::string>& lista)
{
    QStringList r;
    for (const std::string& s : lista)
        r.push_back(aQt(s));
    return r;
}

// An empty list counts as blank too.
bool sinTexto(const std::vector<std::string>& lineas)
{
    for (const std::string& l : lineas)
        if (!plat::Trim(l).empty())
            return false;
    return true;
}

void traducirLista(QObject& o, const TVLngDiccionario& d, const std::vector<std::string>* claves)
{
    auto traducir = [&](QStringList items) {
        std::vector<std::string> textos = deQt(items);
        // Without keys both arguments refer to the same vector, each item being its own key, so
        // TraducirLista must read a key before it overwrites that item.
        TVLngDefi::TraducirLista(textos, claves ? *claves : textos, d);
        return aQtLista(textos);
    };
    if (auto* combo = qobject_cast<QComboBox*>(&o)) {
        const int indice = combo->currentIndex();
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items.push_back(combo->itemText(i));
        items = traducir(items);
        // Item i goes back to row i, so the translated list must not come back shorter than it
        // went in.
        for (int i = 0; i < combo->count(); ++i)
            combo->setItemText(i, items[i]);
        combo->setCurrentIndex(indice);
        return;
    }
    if (auto* lista = qobject_cast<QListWidget*>(&o)) {
        const int fila = lista->currentRow();
        QStringList items;
        for (int i = 0; i < lista->count(); ++i)
            items.push_back(lista->item(i)->text());
        items = traducir(items);
        for (int i = 0; i < lista->count(); ++i)
            lista->item(i)->setText(items[i]);
        lista->setCurrentRow(fila);
        return;
    }
    for (const char* nombre : {"Items", "Titulos"}) {
        const QVariant valor = o.property(nombre);
        if (!valor.isValid())
            continue;
        if (valor.canConvert<QStringList>()) {
            // Read before the list is replaced, because the component may reset its index when its
            // items change.
            const QVariant indice = o.property("ItemIndex");
            o.setProperty(nombre, traducir(valor.toStringList()));
            if (indice.isValid())
                o.setProperty("ItemIndex", indice);
        }
        // The first property that exists ends the search, even if its value cannot become a string
        // list; "Titulos" is then not tried.
        return;
    }
}

// ---- Fields ----------------------------------------------------------------------

plat::TClientDataSet* dataSetDe(QObject& o)
{
    TDataSource* fuente = qobject_cast<TDataSource*>(&o);
    if (auto* grid = qobject_cast<TVarunoDBgrid*>(&o))
        fuente = grid->DataSource();
    if (auto* combo = qobject_cast<TDBCmbCodigoBox*>(&o))
        fuente = combo->DataSource();
    // Null for an object that is neither a data source nor one of the two data controls, and for a
    // control without a source; the caller skips it.
    return fuente ? fuente->DataSet() : nullptr;
}

QString campoDe(const QWidget& control)
{
    if (auto* combo = qobject_cast<const TDBCmbCodigoBox*>(&control))
        return combo->DataField();
    // Other controls are asked through the property system, which gives an empty name when they
    // have no such property.
    return control.property("DataField").toString();
}

void traducirEtiquetasLigadas(QObject& form, const std::string& campo, const std::string& traducido)
{
    // Matching is by name alone, ignoring case and outer blanks: a buddy bound to " cod_empl "
    // takes the translation of "COD_EMPL".
    for (QLabel* etiqueta : form.findChildren<QLabel*>())
        if (const QWidget* ligado = etiqueta->buddy())
            if (plat::AnsiSameText(plat::Trim(aTexto(campoDe(*ligado))), campo))
                etiqueta->setText(aQt(traducido));
}

}  // namespace

void TVLngDefiQt::Translate(QObject& form)
{
    const TVLngTraducciones* traducciones = Traducciones();
    if (traducciones == nullptr)
        return;
    // Holds the descendants only, not the form itself.
    const QList<QObject*> componentes = form.findChildren<QObject*>();
    for (const TVLngTipo tipo : {TVLngTipo::Texto, TVLngTipo::Campo, TVLngTipo::Etiqueta}) {
        const TVLngDiccionario& diccionario = traducciones->De(tipo);
        if (diccionario.Vacio())
            continue;
        // Fresh for each pass, so a dataset translated by plain text is visited again by field
        // name.
        std::set<plat::TClientDataSet*> hechos;
        for (QObject* componente : componentes)
            traducirComponente(form, *componente, tipo, diccionario, hechos);
    }
}

void TVLngDefiQt::traducirComponente(QObject& form, QObject& o, TVLngTipo tipo, const TVLngDiccionario& d,
                                     std::set<plat::TClientDataSet*>& hechos) const
{
    if (tipo != TVLngTipo::Campo) {
        std::string clave;
        const std::vector<std::string>* claves = nullptr;
        if (tipo == TVLngTipo::Etiqueta) {
            // The loop does not stop at a match: if a control is registered twice, the last active
            // entry gives the key and the list keys.
            for (const TVLngGdControlItem& item : Controles)
                if (item.Activo && item.Control() == &o) {
                    clave = plat::Trim(item.Etiqueta);
                    // Points into the registered item, so Controles must not change during the
                    // call. Blank keys leave it null, and the label pass then skips the list.
                    claves = sinTexto(item.Strings) ? nullptr : &item.Strings;
                }
        }
        traducirTexto(o, kCaptions, d, tipo, clave);
        traducirTexto(o, kHints, d, tipo, clave);
        if (tipo == TVLngTipo::Texto || claves != nullptr) {
            // Caption and hint are already set here, and after a failure the plain text pass still
            // goes on to the object's fields.
            try {
                traducirLista(o, d, claves);
            } catch (...) {
            }
        }
    }
    if (tipo == TVLngTipo::Etiqueta)
        return;
    plat::TClientDataSet* dataSet = dataSetDe(o);
    // A data source and the grid attached to it lead to the same dataset; the insertion succeeds
    // for whichever comes first and the other returns here.
    if (dataSet == nullptr || !hechos.insert(dataSet).second)
        return;
    for (const auto& [campo, traducido] : TraducirCampos(*dataSet, tipo, d))
        traducirEtiquetasLigadas(form, campo, traducido);
}
