// The README's pictures: the report form after a selection and a run, and
// the preview of the detailed report of those contracts, page 1. Skipped
// unless VARUNO_CAPTURAS names the folder that receives them.

#include "tests/forms/FormaNmQolbaFixture.h"

#include "modulereports/NmQolbaReportes.h"
#include "report/qt/PreviewView.h"
#include "report/qt/ReportPreview.h"
#include "qbe/qt/TVQBE.h"
#include "qbe/qt/TVSDBQbeButton.h"

#include <QPixmap>
#include <QTimer>

#include "forms/IndebtednessChart.h"

#include <QTabWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

using formatest::FormaNmQolbaTest;

class Capturas : public FormaNmQolbaTest {
protected:
    static std::filesystem::path Carpeta()
    {
        const char* carpeta = std::getenv("VARUNO_CAPTURAS");
        return carpeta ? std::filesystem::path(carpeta) : std::filesystem::path();
    }

    static void Guardar(QWidget& ventana, const std::filesystem::path& archivo)
    {
        QApplication::processEvents();
        ASSERT_TRUE(ventana.grab().save(QString::fromStdString(archivo.string()), "PNG")) << archivo;
    }
};

TEST_P(Capturas, FormAfterARunAndThePreviewOfItsDetailedReport)
{
    const std::filesystem::path carpeta = Carpeta();
    if (carpeta.empty())
        GTEST_SKIP() << "VARUNO_CAPTURAS names the folder of the README's pictures";
    std::filesystem::create_directories(carpeta);

    frm->resize(1024, 700);
    frm->show();
    QApplication::processEvents();
    Seleccionar(" AND (A.COD_EMPL IN (SELECT COD_EMPL FROM BI_EMPLE WHERE COD_EMPR = 1 "
                "ORDER BY COD_EMPL LIMIT 6))");
    ASSERT_GT(dm->QryNmContr.RecordCount(), 1);
    Periodo(plat::EncodeDate(2026, 5, 1), plat::EncodeDate(2026, 6, 30));  // the demo's payroll months
    Preliminar();
    ASSERT_EQ(reporte.plantillas, std::vector<std::string>{"frxRNmQolba"}) << mensajes.Ultimo();
    dm->QryNmContr.First();
    Guardar(*frm, carpeta / "forma-reporte.png");

    rpt::ReportPreview vista(rpt::PrepararReporte(*dm, "frxRNmQolba", frm->CdsGnEmpre));
    vista.resize(1024, 768);
    vista.show();
    vista.View().SetFit(rpt::PreviewView::Fit::PageWidth);
    vista.View().GoToPage(0);
    Guardar(vista, carpeta / "vista-previa.png");
    vista.close();

    // The whole company's picture, as the Panorama tab shows it after a run.
    Seleccionar();
    frm->FGenRepData = true;
    Preliminar();
    auto* pestanas = frm->findChild<QTabWidget*>("pgCtrl");
    pestanas->setCurrentIndex(2);
    frm->Panorama().resize(1024, 900);
    Guardar(frm->Panorama(), carpeta / "panorama.png");
    pestanas->setCurrentIndex(0);

    // The selection dialog as the button opens it, over the form.
    auto* boton = frm->findChild<TVSDBQbeButton*>("DBQbe1");
    ASSERT_NE(boton, nullptr);
    boton->AlCrearDialogo = [&](TVQBE& d) {
        QTimer::singleShot(0, &d, [&] {
            Guardar(d, carpeta / "dialogo-seleccion.png");
            d.SpdBttnCancelarClick();
        });
    };
    boton->click();
}

INSTANTIATE_TEST_SUITE_P(Motores, Capturas, testing::Values(qolbatest::Motor::Sqlite), qolbatest::NombreMotor);

}  // namespace
