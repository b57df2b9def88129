/*
 * Lets the user pick a date with a button and stores it in Fecha and, when a data source is set,
 * in its field. Click takes the starting text from textoActual, passes it through ElegirFecha,
 * which is replaceable and opens the calendar by default, and then hands the result to
 * escribirCampo. Errors on a user's click go to AtraparErrores.
 */
#include "qbe/qt/TVoFecha.h"

#include "qbe/qt/ManejadorErrores.h"
#include "qbe/qt/TVarunoDate.h"

#include "platform/DateFormat.h"
#include "platform/TClientDataSet.h"
#include "platform/StrUtils.h"

#include <QPainter>
#include <QPixmap>

namespace {

// A small drawn calendar stands in for the two-image "Fecha" bitmap; Qt
// greys the disabled image itself.
QIcon glifoFecha()
{
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(64, 64, 64));
    p.setBrush(Qt::white);
    p.drawRect(2, 3, 15, 14);
    p.fillRect(3, 4, 14, 4, QColor(47, 124, 187));
    p.setPen(QColor(96, 96, 96));
    for (int y = 10; y <= 14; y += 3)
        for (int x = 4; x <= 14; x += 3)
            p.drawPoint(x, y);
    return QIcon(pm);
}

// An empty process short date format would give empty dates.
void asegurarFormatoFecha()
{
    // Changes the process-wide settings, but only when the format is blank; a configured one
    // stays.
    if (!plat::Trim(plat::CurrentFormatSettings().shortDateFormat).empty())
        return;
    plat::FormatSettings fs = plat::CurrentFormatSettings();
    fs.shortDateFormat = "dd/MM/yyyy";
    plat::SetDefaultFormatSettings(fs);
}

void calendarioVaruno(QWidget* owner, std::string& text)
{
    TVarunoDate form(owner);
    form.GetDate(text);
}

}  // namespace

TVoFecha::TVoFecha(QWidget* parent) : QToolButton(parent), ElegirFecha(calendarioVaruno)
{
    setIcon(glifoFecha());
    setAutoRaise(true);
    setFixedSize(28, 28);
    connect(this, &QToolButton::clicked, this, [this] { AtraparErrores(this, [this] { Click(); }); });
}

std::string TVoFecha::TextoInicial(const std::string& texto)
{
    // A cancelled choice leaves "Unknown" in Fecha, so the next click starts from today.
    if (texto.empty() || texto == kFechaDesconocida)
        return plat::DateToStr(plat::Today());
    return texto;
}

void TVoFecha::Click()
{
    // Must come first, since both the starting text and the calendar's result are written in this
    // format.
    asegurarFormatoFecha();
    std::string texto = TextoInicial(textoActual());
    ElegirFecha(parentWidget(), texto);
    Fecha = texto;
    // Cancelling leaves the field alone, yet OnClick is still emitted.
    if (dataSource_ && Fecha != kFechaDesconocida)
        escribirCampo(Fecha);
    emit OnClick();
}

std::string TVoFecha::textoActual() const
{
    const TDataSource* source = dataSource_.data();
    if (!source)
        return Fecha;
    plat::TClientDataSet* ds = source->DataSet();
    // With a data source Fecha is not consulted; a closed dataset or a missing field gives empty
    // text, which TextoInicial turns into today.
    const plat::TField* f = ds && ds->Active() ? ds->FindField(DatField) : nullptr;
    return f ? f->DisplayText() : std::string();
}

// Without automatic editing only a record being inserted takes the date.
void TVoFecha::escribirCampo(const std::string& texto) const
{
    const TDataSource* source = dataSource_.data();
    plat::TClientDataSet* ds = source ? source->DataSet() : nullptr;
    if (!ds || !ds->Active())
        return;
    if (source->AutoEdit)
        ds->Edit();
    else if (ds->State() != plat::dsInsert)
        return;
    ds->FieldByName(DatField).SetText(texto);
}
