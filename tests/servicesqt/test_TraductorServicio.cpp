// The forms' translation service end to end: a translation set fetched from
// the test peer translates a form and a data module; failures raise
// Spanish messages within the timeouts.

#include "services/qt/TraductorServicio.h"

#include "platform/Exception.h"
#include "platform/TClientDataSet.h"
#include "platform/TField.h"
#include "tests/reportqt/QtTestApp.h"
#include "tests/services/peers/TraduccionPeer.h"

#include <QComboBox>
#include <QLabel>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// Covers both ways in: visible texts under "texto" and a field's name under "campo". The test
// below needs both, since one of its fields has a label and the other has none.
const char* const kIngles = R"({
  "texto": {"traducciones": [
    {"original": "Subtítulo Reporte", "traducido": "Report subtitle"},
    {"original": "Detallado", "traducido": "Detailed"},
    {"original": "Resumido", "traducido": "Summary"},
    {"original": "Valor ingresos", "traducido": "Income"}]},
  "campo": {"traducciones": [{"original": "NOM_EMPL", "traducido": "Name"}]}})";

// Each test gets its own peer and translator, so neither a stored set nor a delay carries over to
// the next one. The application comes first because the tests create widgets.
class TraductorServicioTest : public testing::Test {
protected:
    QApplication& app = QtTestApp();
    TraduccionPeer peer;
    TraductorServicio traductor;
};

TEST_F(TraductorServicioTest, AFormAndADataModuleTranslatedFromTheService)
{
    // The peer keeps sets by language and program as text; the request below passes the language
    // as the number 2 and must reach the same entry.
    peer.Poner("2", "NMQOLBA", kIngles);
    QWidget form;
    auto* subtitulo = new QLabel("Subtítulo Reporte", &form);
    auto* formato = new QComboBox(&form);
    formato->addItems({"Detallado", "Resumido"});
    // Not the first item, so losing the selection while the items are rewritten would show.
    formato->setCurrentIndex(1);
    plat::TClientDataSet cdsQolbe;
    cdsQolbe.AddField("VAL_INGR", plat::ftFloat).SetDisplayLabel("Valor ingresos");
    cdsQolbe.AddField("NOM_EMPL", plat::ftString, 80);
    cdsQolbe.CreateDataSet();

    // Must come before both Traducir calls, which work from the loaded set and are not given the
    // address.
    traductor.CargarTraducciones(peer.Url(), 2, "NMQOLBA");
    traductor.Traducir(form);
    traductor.Traducir({&cdsQolbe});

    EXPECT_EQ(subtitulo->text(), "Report subtitle");
    EXPECT_EQ(formato->itemText(0), "Detailed");
    EXPECT_EQ(formato->itemText(1), "Summary");
    EXPECT_EQ(formato->currentIndex(), 1);
    EXPECT_EQ(cdsQolbe.FieldByName("VAL_INGR").DisplayLabel(), "Income");
    EXPECT_EQ(cdsQolbe.FieldByName("NOM_EMPL").DisplayLabel(), "Name");
}

TEST_F(TraductorServicioTest, NoTranslationBeforeATranslationSet)
{
    QWidget form;
    auto* subtitulo = new QLabel("Subtítulo Reporte", &form);
    // Without a loaded set this leaves the form alone and does not raise, so a form can be
    // translated unconditionally.
    traductor.Traducir(form);
    EXPECT_EQ(subtitulo->text(), "Subtítulo Reporte");
}

TEST_F(TraductorServicioTest, AMissingTranslationSetRaises)
{
    peer.Poner("4", "NMQOLBA", "", 3);
    try {
        traductor.CargarTraducciones(peer.Url(), 4, "NMQOLBA");
        FAIL() << "no error";
    } catch (const plat::Exception& e) {
        // The message names the language and program that were asked for, 4 and NMQOLBA.
        EXPECT_STREQ(e.what(), "El servicio de traducción no tiene las traducciones del idioma 4 para el programa NMQOLBA");
    }
    // A failed load must leave no text behind that a later Traducir could apply.
    EXPECT_TRUE(traductor.LngDefi().JsonText().empty());
}

TEST_F(TraductorServicioTest, ASlowServiceRaisesWithinTheTimeout)
{
    // The delay is twice the 5 second bound checked below, so finishing under it proves that the
    // call gave up at its own 300 ms limit and did not wait for the answer.
    peer.Demorar(10s);
    traductor.TiempoRespuesta = 300ms;
    const auto inicio = std::chrono::steady_clock::now();
    EXPECT_THROW(traductor.CargarTraducciones(peer.Url(), 2, "NMQOLBA"), plat::Exception);
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, 5s);
}

TEST_F(TraductorServicioTest, ATranslationSetThatDoesNotReadRaisesAtTranslation)
{
    peer.Poner("2", "NMQOLBA", "<no es json>");
    // Loading stores the text without reading it as JSON, so this line must not raise. A caller
    // that guards only the load would miss the error, which appears at the first Traducir.
    traductor.CargarTraducciones(peer.Url(), 2, "NMQOLBA");
    QWidget form;
    EXPECT_THROW(traductor.Traducir(form), plat::Exception);
}

}  // namespace
