// The date button and its calendar window.

#include "qbe/qt/TVarunoDate.h"
#include "qbe/qt/TVoFecha.h"

#include "platform/DateFormat.h"
#include "platform/Exception.h"
#include "platform/TClientDataSet.h"
#include "tests/reportqt/QtTestApp.h"

#include <QCalendarWidget>
#include <QAbstractItemModel>
#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QTextCharFormat>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Tests a date button, the calendar window it can open, and the date text that passes between
// them. The button tests replace the window with a recorder that notes the starting text and
// returns a prepared answer, so they can follow the date into Fecha, then the bound field, then
// the OnClick handler. The window tests run the real form, finding its parts by object name and
// working them from a timer while GetDate waits. In both halves the text "Unknown" stands for a
// cancelled choice.
template <class W>
W& Parte(const QWidget& form, const char* name)
{
    W* w = form.findChild<W*>(name);
    if (!w)
        throw std::runtime_error(std::string("falta ") + name);
    return *w;
}
// These lookups match both object name and widget type, so renaming a component in the form makes
// them throw instead of giving a null reference.
QCalendarWidget& Calendar(const QWidget& f) { return Parte<QCalendarWidget>(f, "MnthClndrVaruno"); }
QPushButton& Aceptar(const QWidget& f) { return Parte<QPushButton>(f, "BtnAceptar"); }
QToolButton& Cruz(const QWidget& f) { return Parte<QToolButton>(f, "SpeedButton1"); }

std::string hoy() { return plat::DateToStr(plat::Today()); }

// A calendar stand-in that records the text it opens on and answers.
struct Calendario {
    std::vector<std::string> aperturas;
    std::string respuesta;
    // The returned function keeps a pointer to this recorder, which must therefore outlive the
    // button holding it; the fixture declares it before the button for that.
    TVoFecha::Calendario Funcion()
    {
        return [this](QWidget*, std::string& text) {
            // The same string carries the start in and the answer out, so the start is saved
            // before it is overwritten.
            aperturas.push_back(text);
            text = respuesta;
        };
    }
};

class VoFechaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QtTestApp();
        boton.ElegirFecha = calendario.Funcion();
        // Fecha is copied at the moment of the signal, which lets tests prove it was already set
        // when the handler ran.
        QObject::connect(&boton, &TVoFecha::OnClick, [this] { fechaAlClic.push_back(boton.Fecha); });
    }

    // Leaves one posted record with a null field and the dataset browsing, so an edit state seen
    // later comes from the test or the button.
    void ConCampo(plat::TFieldType tipo, bool autoEdit)
    {
        ds.AddField("FEC_ALER", tipo);
        ds.CreateDataSet();
        ds.Append();
        ds.Post();
        fuente.SetDataSet(&ds);
        fuente.AutoEdit = autoEdit;
        boton.SetDataSource(&fuente);
        boton.DatField = "FEC_ALER";
    }

    QApplication& app = QtTestApp();  // before any widget
    Calendario calendario;
    TVoFecha boton;
    std::vector<std::string> fechaAlClic;  // Fecha as the OnClick handler saw it
    plat::TClientDataSet ds{"cdsNotas"};
    TDataSource fuente;
};

TEST_F(VoFechaTest, EmptyButtonOpensOnTodayAndKeepsTheChosenDateBeforeOnClick)
{
    calendario.respuesta = "05/03/2021";
    boton.Click();
    ASSERT_EQ(calendario.aperturas, std::vector<std::string>{hoy()});
    EXPECT_EQ(boton.Fecha, "05/03/2021");
    EXPECT_EQ(fechaAlClic, std::vector<std::string>{"05/03/2021"});
}

TEST_F(VoFechaTest, HeldDateIsTheStartAndCancelTwiceStartsOnToday)
{
    // The first click starts from the held date and its cancel stores "Unknown". That is no date,
    // so the second click starts on today.
    boton.Fecha = "17/08/2020";
    calendario.respuesta = kFechaDesconocida;
    boton.Click();
    boton.Click();
    EXPECT_EQ(calendario.aperturas, (std::vector<std::string>{"17/08/2020", hoy()}));
    EXPECT_EQ(boton.Fecha, "Unknown");
    EXPECT_EQ(fechaAlClic.size(), 2u);
}

TEST_F(VoFechaTest, ButtonClickRunsTheChoiceThenTheHostsHandler)
{
    calendario.respuesta = "01/02/2022";
    // This is Qt's own click, as opposed to the Click method used elsewhere; the single recorded
    // date shows the handler ran once.
    boton.click();
    EXPECT_EQ(fechaAlClic, std::vector<std::string>{"01/02/2022"});
}

TEST_F(VoFechaTest, BoundFieldIsTheStartAndTakesTheDateWhenTheSourceEditsAutomatically)
{
    ConCampo(plat::ftDate, true);
    ds.Edit();
    ds.FieldByName("FEC_ALER").SetAsDateTime(plat::EncodeDate(2019, 12, 24));
    // Posting returns the dataset to browsing, so the edit state expected below can only come from
    // the click.
    ds.Post();
    calendario.respuesta = "05/03/2021";
    boton.Click();
    EXPECT_EQ(calendario.aperturas, std::vector<std::string>{"24/12/2019"});
    EXPECT_EQ(ds.State(), plat::dsEdit);
    EXPECT_EQ(ds.FieldByName("FEC_ALER").AsDateTime(), plat::EncodeDate(2021, 3, 5));
}

TEST_F(VoFechaTest, WithoutAutomaticEditingOnlyAnInsertedRecordTakesTheDate)
{
    ConCampo(plat::ftDate, false);
    calendario.respuesta = "05/03/2021";
    boton.Click();
    EXPECT_EQ(boton.Fecha, "05/03/2021");
    EXPECT_EQ(ds.State(), plat::dsBrowse);
    EXPECT_TRUE(ds.FieldByName("FEC_ALER").IsNull());
    EXPECT_EQ(calendario.aperturas, std::vector<std::string>{hoy()});  // a null field shows ""

    // A new record is already in insert state, so it can take the date without the source having
    // to start an edit.
    ds.Append();
    boton.Click();
    EXPECT_EQ(ds.FieldByName("FEC_ALER").AsDateTime(), plat::EncodeDate(2021, 3, 5));
}

TEST_F(VoFechaTest, CancelLeavesTheBoundFieldAlone)
{
    ConCampo(plat::ftDate, true);
    // Automatic editing is on, so the dataset still browsing afterwards shows that a cancel does
    // not even begin an edit.
    calendario.respuesta = kFechaDesconocida;
    boton.Click();
    EXPECT_EQ(ds.State(), plat::dsBrowse);
    EXPECT_EQ(boton.Fecha, "Unknown");
}

TEST_F(VoFechaTest, FieldThatRejectsTheTextRaisesAfterFechaAndBeforeOnClick)
{
    // An integer field cannot convert "05/03/2021". The exception leaves Click after Fecha is
    // stored and before the handler is called.
    ConCampo(plat::ftInteger, true);
    calendario.respuesta = "05/03/2021";
    EXPECT_THROW(boton.Click(), plat::Exception);
    EXPECT_EQ(boton.Fecha, "05/03/2021");
    EXPECT_TRUE(fechaAlClic.empty());
}

TEST_F(VoFechaTest, BlankProcessDateFormatBecomesDayMonthYear)
{
    // The format settings are shared by the whole process, so they are saved here and put back
    // before the test ends.
    const plat::FormatSettings antes = plat::CurrentFormatSettings();
    plat::FormatSettings blanco = antes;
    blanco.shortDateFormat = "  ";
    plat::SetDefaultFormatSettings(blanco);
    calendario.respuesta = kFechaDesconocida;
    boton.Click();
    // Read before the next line restores the old settings, or the check would see the previous
    // format and not the repaired one.
    const std::string formato = plat::CurrentFormatSettings().shortDateFormat;
    plat::SetDefaultFormatSettings(antes);
    EXPECT_EQ(formato, "dd/MM/yyyy");
}

TEST(VoFechaLook, FlatSquareButtonWithAGlyph)
{
    QtTestApp();
    TVoFecha boton;
    EXPECT_EQ(boton.size(), QSize(28, 28));
    EXPECT_TRUE(boton.autoRaise());
    EXPECT_FALSE(boton.icon().isNull());
}

// --- the calendar window ---------------------------------------------------

struct CasoInicio {
    const char* nombre;
    std::string texto;
    QDate esperada;  // invalid: today
};

class VarunoDateInicio : public ::testing::TestWithParam<CasoInicio> {};

TEST_P(VarunoDateInicio, StartingDate)
{
    const CasoInicio& c = GetParam();
    const QDate hoyQ = QDate::currentDate();
    EXPECT_EQ(TVarunoDate::FechaInicial(c.texto), c.esperada.isValid() ? c.esperada : hoyQ);
}

// A default QDate is invalid and stands for today, so 31/02/2021 must fall back instead of rolling
// over into March. The first field becomes part of the test's name and has to be unique and free
// of spaces.
INSTANTIATE_TEST_SUITE_P(Textos, VarunoDateInicio,
                         ::testing::Values(CasoInicio{"DayMonthYear", "05/03/2021", QDate(2021, 3, 5)},
                                           CasoInicio{"TwoDigitYear", "31/12/99", QDate(1999, 12, 31)},
                                           CasoInicio{"Empty", "", QDate()},
                                           CasoInicio{"Unknown", "Unknown", QDate()},
                                           CasoInicio{"NoSuchDay", "31/02/2021", QDate()},
                                           CasoInicio{"Garbage", "mañana", QDate()}),
                         [](const ::testing::TestParamInfo<CasoInicio>& fila) { return std::string(fila.param.nombre); });

// Runs GetDate on text while `act` works the shown form; returns the text.
std::string Elegir(std::string text, const std::function<void(TVarunoDate&)>& act)
{
    QtTestApp();
    TVarunoDate form;
    // GetDate does not return until the form closes, so the action is queued first and runs once
    // the form's event loop starts. The action must close the form, or the test would hang.
    QTimer::singleShot(0, &form, [&] { act(form); });
    form.GetDate(text);
    return text;
}

TEST(VarunoDate, FormCarriesItsComponentsAndLook)
{
    QtTestApp();
    TVarunoDate form;
    EXPECT_EQ(form.objectName(), "VarunoDate");
    EXPECT_EQ(form.windowTitle(), "Varuno Calendario");
    EXPECT_EQ(form.size(), QSize(220, 228));
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(Cruz(form).text(), "X");
    EXPECT_EQ(Cruz(form).size(), QSize(17, 17));
    EXPECT_EQ(Calendar(form).size(), QSize(204, 158));
    EXPECT_EQ(Aceptar(form).text(), "&Aceptar");
    EXPECT_EQ(Aceptar(form).size(), QSize(75, 25));
    EXPECT_TRUE(Aceptar(form).isDefault());
    EXPECT_EQ(Parte<QLabel>(form, "Image2").geometry(), form.rect());
}

TEST(VarunoDate, OpensOnTheStartingDateAndAcceptGivesTheChosenOne)
{
    QDate abierta;
    const std::string text = Elegir("17/08/2020", [&](TVarunoDate& f) {
        // The opening date is read before the selection changes, so both the start and the
        // accepted date can be checked.
        abierta = Calendar(f).selectedDate();
        Calendar(f).setSelectedDate(QDate(2021, 3, 5));
        Aceptar(f).click();
    });
    EXPECT_EQ(abierta, QDate(2020, 8, 17));
    EXPECT_EQ(text, "05/03/2021");
}

TEST(VarunoDate, DoubleClickOnTheCalendarAccepts)
{
    const std::string text = Elegir("", [](TVarunoDate& f) {
        Calendar(f).setSelectedDate(QDate(2022, 1, 9));
        // Selecting a date does not emit activated, which Qt sends on a double click or Enter, so
        // it is emitted here to accept.
        emit Calendar(f).activated(QDate(2022, 1, 9));
    });
    EXPECT_EQ(text, "09/01/2022");
}

TEST(VarunoDate, CrossCancels)
{
    // The starting date is not handed back on cancel; the caller receives "Unknown" in its place.
    const std::string text = Elegir("05/03/2021", [](TVarunoDate& f) { Cruz(f).click(); });
    EXPECT_EQ(text, "Unknown");
}

// The module runs in Spanish: every short day name must be read whole in
// the calendar's fixed width ("mié", "dom"), whatever the screen's font.
TEST(VarunoDate, DayHeadersFitTheirColumnsInSpanish)
{
    QtTestApp();
    // A default-constructed QLocale copies the current default. Locale and application font are
    // both process-wide, so each is restored after the loop for the tests that follow.
    const QLocale localAnterior;
    const QFont fuenteAnterior = QApplication::font();
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Colombia));
    for (const double puntos : {9.0, 10.5, 13.0}) {
        QFont fuente = fuenteAnterior;
        fuente.setPointSizeF(puntos);
        QApplication::setFont(fuente);
        // Built inside the loop, after the locale and font are set, so that each form takes its
        // day names and sizes from them.
        TVarunoDate form;
        form.show();
        // Lets the pending show and layout events run, so the column widths measured below are the
        // final ones.
        QCoreApplication::processEvents();
        QCalendarWidget& c = Calendar(form);
        EXPECT_EQ(c.horizontalHeaderFormat(), QCalendarWidget::ShortDayNames);
        auto& vista = Parte<QTableView>(c, "qt_calendar_calendarview");
        const QAbstractItemModel& modelo = *vista.model();
        for (int columna = 0; columna < modelo.columnCount(); ++columna) {
            // Row 0 of Qt's calendar model holds the day names. Text and font both come from the
            // cell, so the measure matches what is drawn.
            const QModelIndex celda = modelo.index(0, columna);
            const QString texto = modelo.data(celda, Qt::DisplayRole).toString();
            const QFontMetrics medida(modelo.data(celda, Qt::FontRole).value<QFont>());
            // The item delegate keeps three pixels of margin on each side.
            EXPECT_LE(medida.horizontalAdvance(texto) + 6, vista.columnWidth(columna))
                << texto.toStdString() << " a " << puntos << " puntos";
        }
    }
    QApplication::setFont(fuenteAnterior);
    QLocale::setDefault(localAnterior);
}

TEST(VarunoDate, NeighbouringMonthsDaysAreSilver)
{
    QtTestApp();
    TVarunoDate form;
    QCalendarWidget& c = Calendar(form);
    // Which days count as neighbours depends on the page shown: with March 2021 open, 28 February
    // and 1 April lie just outside it.
    c.setCurrentPage(2021, 3);
    EXPECT_EQ(c.dateTextFormat(QDate(2021, 2, 28)).foreground().color(), QColor(192, 192, 192));
    EXPECT_EQ(c.dateTextFormat(QDate(2021, 4, 1)).foreground().color(), QColor(192, 192, 192));
    // Tests that no foreground is set at all, since reading the colour of an unset brush would
    // still return a default one.
    EXPECT_FALSE(c.dateTextFormat(QDate(2021, 3, 15)).hasProperty(QTextFormat::ForegroundBrush));
}

}  // namespace
