#pragma once

// The data module's templates on screen and paper: prepares the template
// over the module's datasets, then prints it on the default printer ('B',
// 'R') or shows it in the preview window, modal over the parent, whose
// Herramientas menu also opens the company's picture of the same rows in a
// preview of its own (print, PDF). A test can
// take the prepared report instead of showing it (Mostrar).

#include "calc/IReporteFRX.h"
#include "report/PreparedReport.h"

#include <functional>

class QWidget;

namespace plat {
class TClientDataSet;
}

namespace rpt {

class ReporteFRXQt : public IReporteFRX {
public:
    explicit ReporteFRXQt(QWidget* parent) : parent_(parent) {}

    void Reportar(TDtmNmQolba& pDtm, const std::string& pStPlantilla, char16_t pChAccion, bool pBoDiseno) override;

    // The company whose name, NIT and logo head the pages: the report form's
    // own company dataset (it carries the logo); the module's when null.
    plat::TClientDataSet* Empresa = nullptr;  // not owned

    // What shows or prints a prepared report; the preview and the default
    // printer unless replaced.
    std::function<void(PreparedReport, bool imprimir)> Mostrar;

    // When set, the preview of the detailed report (a contract per page)
    // offers "Certificado de capacidad" for the page shown; the window is
    // the preview, for the dialogs the action opens.
    std::function<void(const PreparedReport&, int pagina, QWidget* ventana)> Certificado;

private:
    QWidget* parent_;
};

}  // namespace rpt
