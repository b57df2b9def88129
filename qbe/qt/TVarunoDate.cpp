/*
 * Shows a month calendar as a modal dialog and turns the choice into text. GetDate stores the
 * starting text and runs the dialog; the show event then selects the matching day through
 * FormShow, and accepting or rejecting decides what GetDate writes back. FormCreate sets the
 * calendar's look once, while MarcarDiasVecinos greys the neighbouring days again whenever the
 * visible page changes.
 */
#include "qbe/qt/TVarunoDate.h"

#include "ui_TVarunoDate.h"

#include "platform/DateFormat.h"

#include <QCalendarWidget>
#include <QFontMetrics>
#include <QPainterPath>
#include <QRegion>
#include <QTextCharFormat>

namespace {

const QColor kTitulo(47, 124, 187);
// The cell's margins (the item delegate's three pixels a side and a grid
// line) and the smallest face the day names may take.
constexpr int kMargenCelda = 7;
constexpr double kPuntosMinimos = 6;

QDate ToQDate(plat::TDateTime value)
{
    const plat::DateParts d = plat::DecodeDate(value);
    return {d.year, d.month, d.day};
}

// At the calendar's fixed width the bold face elides the longer short day
// names ("mié", "dom"): a plain face, as large as lets every name fit.
QFont FuenteDias(const QCalendarWidget& c)
{
    QFont fuente = c.font();
    fuente.setBold(false);
    // Each of the seven columns gets an equal share of the width, less the margins: a calendar 280
    // pixels wide leaves 40 - 7 = 33 for a name.
    const int ancho = c.width() / 7 - kMargenCelda;
    const auto caben = [&] {
        const QFontMetrics medida(fuente);
        for (int dia = 1; dia <= 7; ++dia)
            if (medida.horizontalAdvance(c.locale().dayName(dia, QLocale::ShortFormat)) > ancho)
                return false;
        return true;
    };
    // Shrinks by half a point until all seven names fit or the size is down to the minimum, so
    // very narrow columns may still elide. A font sized in pixels reports -1 points and is
    // returned at its own size.
    while (fuente.pointSizeF() > kPuntosMinimos && !caben())
        fuente.setPointSizeF(fuente.pointSizeF() - 0.5);
    return fuente;
}

}  // namespace

TVarunoDate::TVarunoDate(QWidget* owner) : QDialog(owner), ui_(std::make_unique<Ui::VarunoDate>())
{
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    FormCreate();
    connect(ui_->BtnAceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->SpeedButton1, &QToolButton::clicked, this, &TVarunoDate::SpeedButton1Click);
    // The calendar's own double-click signal is "activated" (also Enter).
    connect(ui_->MnthClndrVaruno, &QCalendarWidget::activated, this, &TVarunoDate::MnthClndrVarunoDblClick);
    connect(ui_->MnthClndrVaruno, &QCalendarWidget::currentPageChanged, this, &TVarunoDate::MarcarDiasVecinos);
}

TVarunoDate::~TVarunoDate() = default;

void TVarunoDate::GetDate(std::string& text)
{
    // Has to be stored before exec, because the show event that reads it fires inside that call.
    fechaInicial_ = text;
    if (exec() == QDialog::Accepted) {
        const QDate d = ui_->MnthClndrVaruno->selectedDate();
        text = plat::DateToStr(plat::EncodeDate(d.year(), d.month(), d.day()));
    } else {
        // Cancelling overwrites the caller's starting text too; a caller that wants to keep it
        // must hold a copy.
        text = kFechaDesconocida;
    }
}

QDate TVarunoDate::FechaInicial(const std::string& text)
{
    plat::TDateTime value = 0;
    if (plat::TryStrToDate(text, value))
        return ToQDate(value);
    return ToQDate(plat::Today());
}

void TVarunoDate::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TVarunoDate::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    ui_->Image2->setGeometry(rect());
}

// The calendar paints in its own colours, not the style's.
void TVarunoDate::FormCreate()
{
    Redondear(width() / 10, height() / 10);
    QCalendarWidget& c = *ui_->MnthClndrVaruno;
    QPalette p = c.palette();
    p.setColor(QPalette::Window, palette().color(QPalette::Window));
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, palette().color(QPalette::WindowText));
    c.setPalette(p);
    c.setStyleSheet(QStringLiteral("QWidget#qt_calendar_navigationbar { background-color: rgb(%1, %2, %3); }"
                                   "QWidget#qt_calendar_navigationbar QToolButton { color: white; }")
                        .arg(kTitulo.red())
                        .arg(kTitulo.green())
                        .arg(kTitulo.blue()));
    c.setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    QTextCharFormat titulo;
    titulo.setBackground(kTitulo);
    titulo.setForeground(Qt::white);
    titulo.setFont(FuenteDias(c));
    c.setHeaderTextFormat(titulo);
    // Called directly because the constructor connects the page signal only after FormCreate.
    MarcarDiasVecinos(c.yearShown(), c.monthShown());
}

void TVarunoDate::FormShow()
{
    Redondear(17, 17);
    const QDate d = FechaInicial(fechaInicial_);
    ui_->MnthClndrVaruno->setSelectedDate(d);
    ui_->MnthClndrVaruno->setCurrentPage(d.year(), d.month());
}

void TVarunoDate::MnthClndrVarunoDblClick()
{
    // Goes through the button, so a double click or Enter takes the same path as pressing accept.
    ui_->BtnAceptar->click();
}

void TVarunoDate::SpeedButton1Click()
{
    reject();
}

// Days of the neighbouring months in silver; the page shows six weeks.
void TVarunoDate::MarcarDiasVecinos(int year, int month)
{
    QCalendarWidget& c = *ui_->MnthClndrVaruno;
    // A null date clears the formats of all dates, so days greyed for the previous page do not
    // stay grey when their own month is shown.
    c.setDateTextFormat(QDate(), QTextCharFormat());
    QTextCharFormat vecino;
    vecino.setForeground(QColor(192, 192, 192));
    const QDate first(year, month, 1);
    // Counts the days shown before the 1st. With weeks starting on Monday, a month that begins on
    // Wednesday gives (3 - 1 + 7) % 7 = 2. One that begins on Monday gives 0, and the page then
    // opens with a full week of the previous month, hence the 7.
    const int lead = (first.dayOfWeek() - static_cast<int>(c.firstDayOfWeek()) + 7) % 7;
    const QDate start = first.addDays(-(lead == 0 ? 7 : lead));
    for (int i = 0; i < 42; ++i) {
        const QDate d = start.addDays(i);
        if (d.month() != month)
            c.setDateTextFormat(d, vecino);
    }
}

void TVarunoDate::Redondear(int ancho, int alto)
{
    QPainterPath path;
    // The arguments are corner diameters, halved into radii: 17 gives 8.5.
    path.addRoundedRect(QRectF(rect()), ancho / 2.0, alto / 2.0);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}
