// While the module is loaded, an error of a control's own handler (a date
// picker, the query-by-example dialog, a grid, the notes) ends in the main
// form's error display, as the form's own errors do; after the unload the
// controls fall back to their plain box.

#include "forms/TfrmFormaReporte.h"
#include "host/ModuloObjetos.h"
#include "platform/Exception.h"
#include "qbe/qt/ManejadorErrores.h"
#include "tests/forms/MensajesPrueba.h"
#include "tests/reportqt/QtTestApp.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs a control's failing handler; a plain box it opens is read and closed.
std::string FallarEnControl(QWidget* control)
{
    std::string caja;
    QTimer lector;  // gone with the call when no box opened
    QObject::connect(&lector, &QTimer::timeout, [&caja] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            caja = box->text().toStdString();
            box->close();
        }
    });
    lector.start(0);
    AtraparErrores(control, [] { throw plat::EConvertError("Fecha no válida"); });
    return caja;
}

TEST(ModuloErrores, AControlsErrorReachesTheMainFormsErrorDisplayUntilUnload)
{
    QtTestApp();
    MensajesPrueba mensajes;
    {
        host::ModuloObjetos objetos;
        auto& forma = dynamic_cast<TfrmFormaReporte&>(objetos.FrmNmQolba());
        forma.Mensajes = &mensajes;
        forma.LibreriaErrores = "VLuErrorAusente.dll";  // the fallback box shows the error

        EXPECT_EQ(FallarEnControl(&forma), "") << "no plain box";
        ASSERT_EQ(mensajes.cajas.size(), 1u);
        EXPECT_EQ(mensajes.cajas[0].tipo, TTipoMensaje::Error);
        EXPECT_EQ(mensajes.cajas[0].titulo, forma.TituloNotas);
        EXPECT_NE(mensajes.Ultimo().find("Fecha no válida"), std::string::npos) << mensajes.Ultimo();
    }
    EXPECT_EQ(FallarEnControl(nullptr), "Fecha no válida");
    EXPECT_EQ(mensajes.cajas.size(), 1u);
}

}  // namespace
