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
std::string FailInControl(QWidget* control)
{
    std::string shown;
    QTimer reader;  // gone with the call when no box opened
    QObject::connect(&reader, &QTimer::timeout, [&shown] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text().toStdString();
            box->close();
        }
    });
    reader.start(0);
    AtraparErrores(control, [] { throw plat::EConvertError("Fecha no válida"); });
    return shown;
}

TEST(ModuloErrores, AControlsErrorReachesTheMainFormsErrorDisplayUntilUnload)
{
    QtTestApp();
    MensajesPrueba messages;
    {
        host::ModuloObjetos objects;
        auto& form = dynamic_cast<TfrmFormaReporte&>(objects.FrmNmQolba());
        form.Mensajes = &messages;
        form.LibreriaErrores = "VLuErrorAusente.dll";  // the fallback box shows the error

        EXPECT_EQ(FailInControl(&form), "") << "no plain box";
        ASSERT_EQ(messages.cajas.size(), 1u);
        EXPECT_EQ(messages.cajas[0].tipo, TTipoMensaje::Error);
        EXPECT_EQ(messages.cajas[0].titulo, form.TituloNotas);
        EXPECT_NE(messages.Ultimo().find("Fecha no válida"), std::string::npos) << messages.Ultimo();
    }
    EXPECT_EQ(FailInControl(nullptr), "Fecha no válida");
    EXPECT_EQ(messages.cajas.size(), 1u);
}

}  // namespace
