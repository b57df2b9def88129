/*
 * Gives each test a live form whose outside effects are recorded: message boxes go to mensajes and
 * report requests to reporte. A test chooses the population with Seleccionar, types the dates with
 * Periodo and starts the run with Preliminar, then reads the recorders and dm.
 */
#pragma once
// The indebtedness form on a seeded in-process server, logged in as DEMO
// of company 1, shown offscreen, its message boxes answered by a recorder.

#include "forms/TFrmNmQolba.h"

#include "calc/IReporteFRX.h"
#include "calc/TDtmNmQolba.h"
#include "lib/TDtmGnLibre.h"
#include "qbe/TVSDBQbe.h"
#include "tests/calc/NmQolbaServerFixture.h"
#include "tests/forms/MensajesPrueba.h"
#include "tests/reportqt/QtTestApp.h"

#include "platform/DateFormat.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <memory>
#include <string>
#include <vector>

namespace formatest {

struct ReportePrueba : IReporteFRX {
    std::vector<std::string> plantillas;
    std::vector<char16_t> acciones;
    // -1 until the first request, which tells "never asked" from a report over 0 rows.
    int filas = -1;
    void Reportar(TDtmNmQolba& dm, const std::string& plantilla, char16_t accion, bool) override
    {
        plantillas.push_back(plantilla);
        acciones.push_back(accion);
        filas = dm.cdsQolbe.Active() ? dm.cdsQolbe.RecordCount() : 0;
    }
};

class FormaNmQolbaTest : public qolbatest::NmQolbaServerTest {
protected:
    void SetUp() override
    {
        QtTestApp();
        NmQolbaServerTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be tested here.
        if (IsSkipped() || HasFatalFailure())
            return;
        sesion = SesionDemo();
        dm = std::make_unique<TDtmNmQolba>(gnLibre);
        frm = std::make_unique<TFrmNmQolba>(*dm, gnLibre, nullptr, sesion, registry);
        frm->Mensajes = &mensajes;
        frm->SolicitarTerminacion = [] {};
        frm->LibreriaErrores = "VLuErrorAusente.dll";  // the fallback box shows the error
        dm->Reporte = &reporte;
        // Runs after the recorders are in place, so that an error in FormCreate reaches mensajes
        // and the assert below shows it.
        frm->Proteger([this] { frm->FormCreate(); });
        ASSERT_TRUE(mensajes.cajas.empty()) << mensajes.Ultimo();
    }

    void TearDown() override
    {
        // The form was built on *dm, so it goes first, and both go before the server.
        frm.reset();
        dm.reset();
        NmQolbaServerTest::TearDown();
    }

    // The population as the selection button leaves it.
    void Seleccionar(const std::string& fragmento = "")
    {
        frm->DBQbe1().Kquery(fragmento);
        // Makes the next output generate its rows instead of reusing the last ones.
        frm->FGenRepData = true;
    }

    void Periodo(plat::TDateTime inicio, plat::TDateTime fin)
    {
        findChild<QLineEdit>("EdtFecInic")->setText(QString::fromStdString(inicio == 0 ? "" : plat::DateToStr(inicio)));
        findChild<QLineEdit>("EdtFecFina")->setText(QString::fromStdString(fin == 0 ? "" : plat::DateToStr(fin)));
    }

    // Presses the preview button; errors land in the recorder.
    void Preliminar() { findChild<QPushButton>("BitBtnPrelimin")->click(); }

    template <class T>
    T* findChild(const char* nombre)
    {
        return frm->findChild<T*>(nombre);
    }

    // Declared first and so destroyed last, after the members below.
    RestaurarFormato restaurar;
    lib::VariablesSesion sesion;
    MensajesPrueba mensajes;
    ReportePrueba reporte;
    TDtmGnLibre gnLibre;
    std::unique_ptr<TDtmNmQolba> dm;
    std::unique_ptr<TFrmNmQolba> frm;
};

}  // namespace formatest
