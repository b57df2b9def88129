/*
 * Turns a count of notes into one of two glyphs, and opens the notes window on a click. Click and
 * seguirDataSet both end the same way: contar asks a short-lived TNotasDatos for the number, and
 * ponerGlifo shows NOTASB when it is above zero. The connection, Usuario, Forma and Campo are read
 * anew at each count, so they must be set before the first scroll, save or click.
 */
#include "notes/TVNotas.h"

#include "notes/TFrmNotas.h"
#include "qbe/qt/ManejadorErrores.h"

#include "platform/DateFormat.h"
#include "platform/NumberFormat.h"

#include <QPainter>
#include <QPixmap>

TVNotas::TVNotas(QWidget* parent) : QToolButton(parent)
{
    setFixedSize(28, 28);
    setAutoRaise(true);
    setIconSize(QSize(22, 22));
    // Starts as without notes and counts nothing, because the connection and names are not set
    // yet.
    ponerGlifo("NOTAS");
    // Queued: the form's own handlers of the click run before the window opens.
    connect(this, &QToolButton::clicked, this, [this] { AtraparErrores(this, [this] { Click(); }); },
            Qt::QueuedConnection);
}

QPixmap TVNotas::Imagen(const QString& nombre)
{
    QPixmap p(22, 22);
    // A new pixmap has undefined contents, so it is cleared before painting.
    p.fill(Qt::transparent);
    QPainter pintor(&p);
    pintor.setPen(QColor(0, 16, 72));
    pintor.setBrush(QColor(255, 255, 200));
    pintor.drawRect(3, 2, 15, 18);
    for (int y = 7; y <= 15; y += 4)
        pintor.drawLine(6, y, 15, y);
    if (nombre == "NOTASB") {
        // Notes exist: a red mark in the corner.
        pintor.setPen(Qt::NoPen);
        pintor.setBrush(QColor(200, 0, 0));
        pintor.drawEllipse(12, 12, 9, 9);
    }
    return p;
}

void TVNotas::ponerGlifo(const QString& nombre)
{
    glifo_ = nombre;
    setIcon(QIcon(Imagen(nombre)));
}

void TVNotas::SetDataSet(plat::TClientDataSet* dataSet)
{
    // Hooking the same dataset twice would save the button's own handlers as the previous ones,
    // and seguirDataSet would then call itself without end.
    if (dataSet == FDataSet)
        return;
    FDataSet = dataSet;
    if (!dataSet)
        return;
    FDataSetAfterScroll = dataSet->AfterScroll;
    FDataSetAfterPost = dataSet->AfterPost;
    dataSet->AfterScroll = [this](plat::TClientDataSet& ds) { seguirDataSet(ds, FDataSetAfterScroll); };
    dataSet->AfterPost = [this](plat::TClientDataSet& ds) { seguirDataSet(ds, FDataSetAfterPost); };
}

void TVNotas::seguirDataSet(plat::TClientDataSet& ds, const plat::TClientDataSet::DataSetEvent& propio)
{
    if (propio)
        propio(ds);
    // Form-level mode and a null key leave the glyph as it was.
    if (Campo.empty() || ds.FieldByName(Campo).IsNull())
        return;
    const std::string llave = TextoLlave();
    ponerGlifo(contar(Campo, llave, llave) > 0 ? "NOTASB" : "NOTAS");
}

std::string TVNotas::TextoLlave() const
{
    const plat::TField& f = FDataSet->FieldByName(Campo);
    // An integer key 42 becomes "42"; a type not listed gives an empty key.
    switch (f.DataType()) {
    case plat::ftSmallint:
    case plat::ftInteger:
        return std::to_string(f.AsInteger());
    case plat::ftFloat:
        return plat::FloatToStr(f.AsFloat());
    case plat::ftDateTime:
        return plat::DateTimeToStr(f.AsDateTime());
    case plat::ftString:
        return f.AsString();
    default:
        return {};
    }
}

int32_t TVNotas::contar(const std::string& campo, const std::string& tema, const std::string& alias)
{
    TNotasDatos datos(FSERVIDOR);
    datos.FUsuario = Usuario;
    datos.FNombreForma = Forma;
    datos.FNombreCampo = campo;
    datos.FTemaCampo = tema;
    datos.FAliasName = alias;
    return datos.ContarNotas();
}

// Passes a blank field name, so the count is form-level even when Campo is set.
bool TVNotas::ExistenNotas() { return contar("", "", "") > 0; }

void TVNotas::Click()
{
    int32_t cuenta = 0;
    {
        TFrmNotas ventana(parentWidget());
        if (Campo.empty()) {
            ventana.PGenerarNotas(parent(), FSERVIDOR, Usuario, Forma, TituloForma, "", "", "");
            cuenta = contar("", "", "");
        } else {
            // Thrown before the window is filled; the glyph keeps its state.
            if (!FDataSet)
                throw plat::Exception("La propiedad DataSet no ha sido asiganda.");
            const plat::TField& f = FDataSet->FieldByName(Campo);
            // A record without a key yet still opens the window, with an empty last argument.
            if (f.IsNull()) {
                ventana.PGenerarNotas(parent(), FSERVIDOR, Usuario, Forma, TituloForma, Campo, f.DisplayLabel(), "");
                cuenta = contar(Campo, "", "");
            } else {
                const std::string llave = TextoLlave();
                ventana.PGenerarNotas(parent(), FSERVIDOR, Usuario, Forma, TituloForma, Campo, f.DisplayLabel(), llave);
                cuenta = contar(Campo, llave, llave);
            }
        }
    }
    // Reached only when nothing was thrown, after the window is destroyed.
    ponerGlifo(cuenta > 0 ? "NOTASB" : "NOTAS");
}
