/*
 * Draws a row of buttons that act on the dataset of a data source. A click goes through BtnClick,
 * which runs the operation, refreshes the buttons and then emits OnClick; changes made elsewhere
 * reach actualizar through DataChange. The name table, botones_ and the list of enabled states are
 * all indexed by TNavigateBtn, so their order must stay the same.
 */
#include "qbe/qt/TVNavegador.h"

#include "qbe/qt/ManejadorErrores.h"

#include "platform/TClientDataSet.h"

#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolButton>

#include <map>

namespace {

struct BotonNavegador {
    const char* nombre;
    const char* hint;
};

// Indexed by the value of TNavigateBtn, so a new entry goes at its enum position. The first text
// also serves as the button's object name and as the key to its glyph.
const std::array<BotonNavegador, TVNavegador::kBotones> kTablaBotones{{
    {"PRIMERO", "Primer Registro"},
    {"ANTERIOR", "Anterior"},
    {"PROXIMO", "Siguiente"},
    {"ULTIMO", "Último Registro"},
    {"INSERTAR", "Insertar"},
    {"BORRAR", "Borrar"},
    {"EDITAR", "Editar"},
    {"APLICAR", "Aplicar"},
    {"CANCELAR", "Cancelar"},
    {"REFRESCAR", "Refrescar"},
    {"APLICAR CAMBIOS", "Aplicar Cambios"},
    {"CANCELAR CAMBIOS", "Cancelar Cambios"},
}};

constexpr int kAncho = 24, kAlto = 18;

using Dibujo = void (*)(QPainter&);

// The x is the left edge of a shape 5 pixels wide: pointing left the tip is at x, pointing right
// at x + 5.
void triangulo(QPainter& p, bool izquierda, int x)
{
    const QPolygon t = izquierda ? QPolygon({{x + 5, 3}, {x + 5, 13}, {x, 8}}) : QPolygon({{x, 3}, {x, 13}, {x + 5, 8}});
    p.drawPolygon(t);
}

// Simple drawn glyphs stand in for the suite's bitmaps; Qt greys the
// disabled image itself.
const std::map<QString, Dibujo>& glifos()
{
    static const std::map<QString, Dibujo> table{
        {"dbn_primero", [](QPainter& p) { p.drawRect(4, 3, 1, 10); triangulo(p, true, 7); }},
        {"dbn_anterior", [](QPainter& p) { triangulo(p, true, 5); }},
        {"dbn_proximo", [](QPainter& p) { triangulo(p, false, 6); }},
        {"dbn_ultimo", [](QPainter& p) { triangulo(p, false, 4); p.drawRect(11, 3, 1, 10); }},
        {"dbn_insertar", [](QPainter& p) { p.drawRect(7, 3, 2, 10); p.drawRect(3, 7, 10, 2); }},
        {"dbn_borrar", [](QPainter& p) { p.drawRect(3, 7, 10, 2); }},
        {"dbn_editar", [](QPainter& p) { p.drawPolygon(QPolygon({{3, 12}, {13, 12}, {8, 4}})); }},
        {"dbn_aplicar", [](QPainter& p) { p.setBrush(Qt::NoBrush); p.drawPolyline(QPolygon({{3, 8}, {6, 12}, {13, 4}})); }},
        {"dbn_cancelar", [](QPainter& p) { p.drawLine(4, 4, 12, 12); p.drawLine(12, 4, 4, 12); }},
        {"dbn_refrescar", [](QPainter& p) {
             p.setBrush(Qt::NoBrush);
             // Qt counts angles in sixteenths of a degree, counterclockwise from three o'clock.
             // The arc starts at the top, (8, 3), and covers three quarters of the circle; the two
             // lines draw the arrowhead at that point.
             p.drawArc(3, 3, 10, 10, 90 * 16, 270 * 16);
             p.drawLine(8, 3, 11, 1);
             p.drawLine(8, 3, 11, 5);
         }},
    };
    return table;
}

// The default for ConfirmarBorrado. Closing the box without choosing Ok counts as a refusal.
bool preguntarBorrado(QWidget* parent)
{
    return QMessageBox::question(parent, QString(), QStringLiteral("¿Borrar registro?"),
                                 QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

}  // namespace

TVNavegador::TVNavegador(QWidget* parent) : QWidget(parent), ConfirmarBorrado(preguntarBorrado)
{
    QStringList hints;
    for (int i = 0; i < kBotones; ++i) {
        const auto b = static_cast<TNavigateBtn>(i);
        auto* button = new QToolButton(this);
        button->setObjectName(NombreBoton(b));
        button->setIcon(Glifo(NombreBoton(b)));
        // A click leaves the focus in the control being edited instead of taking it to the button.
        button->setFocusPolicy(Qt::NoFocus);
        // Errors of the dataset are caught here for clicks; code that calls BtnClick directly
        // receives them itself.
        connect(button, &QToolButton::clicked, this, [this, b] { AtraparErrores(this, [&] { BtnClick(b); }); });
        botones_[static_cast<std::size_t>(i)] = button;
        hints << HintBoton(b);
    }
    // These three calls go through botones_, so they must wait until the loop has filled it.
    SetHints(hints);
    colocar();
    actualizar();
}

QString TVNavegador::NombreBoton(TNavigateBtn button)
{
    return QString::fromUtf8(kTablaBotones[static_cast<std::size_t>(button)].nombre);
}

QString TVNavegador::HintBoton(TNavigateBtn button)
{
    return QString::fromUtf8(kTablaBotones[static_cast<std::size_t>(button)].hint);
}

// Builds the key from the button's name, so "PRIMERO" looks up "dbn_primero". A name with no entry
// gives an empty icon.
QIcon TVNavegador::Glifo(const QString& nombre)
{
    const auto it = glifos().find(QStringLiteral("dbn_%1").arg(nombre).toLower());
    if (it == glifos().end())
        return {};
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::black);
    it->second(p);
    // Painting must end before the pixmap is handed to the icon.
    p.end();
    return QIcon(pm);
}

void TVNavegador::SetDataSource(TDataSource* source)
{
    disconnect(changes_);
    dataSource_ = source;
    if (source)
        changes_ = connect(source, &TDataSource::DataChange, this, [this] { actualizar(); });
    actualizar();
}

void TVNavegador::SetHints(const QStringList& hints)
{
    hints_ = hints;
    // A list shorter than the buttons gives the remaining ones an empty tooltip.
    for (int i = 0; i < kBotones; ++i)
        botones_[static_cast<std::size_t>(i)]->setToolTip(hints_.value(i));
}

void TVNavegador::SetVisibleButtons(const std::vector<TNavigateBtn>& visible)
{
    // Hiding all first makes the list the complete choice. Its order and any repeats have no
    // effect, since colocar places the buttons in the order of botones_.
    for (QToolButton* b : botones_)
        b->setVisible(false);
    for (TNavigateBtn b : visible)
        botones_[b]->setVisible(true);
    colocar();
}

void TVNavegador::SetFlat(bool flat)
{
    for (QToolButton* b : botones_)
        b->setAutoRaise(flat);
}

// Does nothing, and emits nothing, without an open dataset or when the user refuses a deletion. An
// error thrown by the dataset also skips the refresh and the signal.
void TVNavegador::BtnClick(TNavigateBtn button)
{
    const TDataSource* source = dataSource_.data();
    plat::TClientDataSet* ds = source ? source->DataSet() : nullptr;
    if (!ds || !ds->Active())
        return;
    switch (button) {
    case nbFirst: ds->First(); break;
    case nbPrior: ds->Prior(); break;
    case nbNext: ds->Next(); break;
    case nbLast: ds->Last(); break;
    case nbInsert: ds->Insert(); break;
    case nbDelete:
        if (ConfirmDelete && !ConfirmarBorrado(this))
            return;
        ds->Delete();
        break;
    case nbEdit: ds->Edit(); break;
    case nbPost: ds->Post(); break;
    case nbCancel: ds->Cancel(); break;
    case nbRefresh: ds->Refresh(); break;
    case nbApplyUpdates: ds->ApplyUpdates(-1); break;
    case nbCancelUpdates: ds->CancelUpdates(); break;
    }
    // Refreshed before the signal, so handlers of OnClick find the buttons matching the new state.
    actualizar();
    emit OnClick(button);
}

// Hidden buttons leave no gap.
void TVNavegador::colocar()
{
    int x = 0;
    for (QToolButton* b : botones_) {
        b->setGeometry(x, 0, kAncho, kAlto);
        // isHidden tells whether the button itself was hidden; isVisible would be false for all of
        // them until the navigator is shown. With the second button hidden, the third is placed at
        // x 24, right after the first.
        if (!b->isHidden())
            x += kAncho;
    }
    setMinimumSize(x, kAlto);
}

// As the platform's navigator: moves while not at an end, edits while the
// dataset may change, posts and cancels while it edits.
void TVNavegador::actualizar()
{
    const TDataSource* source = dataSource_.data();
    const plat::TClientDataSet* ds = source ? source->DataSet() : nullptr;
    const bool active = ds && ds->Active();
    const bool editing = active && (ds->State() == plat::dsEdit || ds->State() == plat::dsInsert);
    // Without an open dataset this is true, and the null pointer is not followed; the tests of
    // active in the list below guard their calls in the same way.
    const bool empty = !active || ds->IsEmpty();
    // Listed in the order of TNavigateBtn. While a record is edited, Aplicar and Cancelar are on
    // and Editar and Refrescar off; back in browse state this is reversed, with Editar also
    // needing a record. The last two depend on changes not yet applied.
    const std::array<bool, kBotones> enabled{
        active && !ds->Bof(), active && !ds->Bof(), active && !ds->Eof(), active && !ds->Eof(),
        active, active && !empty, active && !editing && !empty, editing, editing, active && !editing,
        active && ds->ChangeCount() > 0, active && ds->ChangeCount() > 0,
    };
    for (int i = 0; i < kBotones; ++i)
        botones_[static_cast<std::size_t>(i)]->setEnabled(enabled[static_cast<std::size_t>(i)]);
}
