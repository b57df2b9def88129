// varuno-host: the suite's host stand-in. Loads libCNmQolba.so (beside this
// program, or $VARUNO_MODULE), hands it a session and embeds its window.
// Without session options it opens the embedded demo company. Failures
// show their Spanish message (on standard error with --quit-after-load)
// and end with status 1.

#include "host/anfitrion/ModuloDinamico.h"
#include "host/anfitrion/SesionAnfitrion.h"
#include "host/anfitrion/VentanaAnfitrion.h"
#include "platform/Exception.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDate>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <exception>
#include <memory>

namespace {

// Ties an option to the session field it fills. definirOpciones and leerSesion both walk the same
// table, so a new text option needs just one more row.
struct Opcion {
    const char* nombre;
    const char* descripcion;
    // A pointer to member, applied to whichever session is being filled.
    std::string host::SesionAnfitrion::*campo;
};

// The session's options, in the module's argument order.
const Opcion kOpciones[] = {
    {"protocol", "Protocolo de transporte (DCOM: el servidor clásico)", &host::SesionAnfitrion::protocolo},
    {"alias", "Alias de la conexión", &host::SesionAnfitrion::alias},
    {"server", "Equipo del servidor de aplicaciones (vacío: el servidor integrado)",
     &host::SesionAnfitrion::servidor},
    {"user", "Código del usuario", &host::SesionAnfitrion::usuario},
    {"company", "Empresa y permisos (código, tipo de usuario, permisos)", &host::SesionAnfitrion::empresa},
    {"criteria", "Palabras de parámetro", &host::SesionAnfitrion::criterios},
    {"version", "Versión y fecha del cliente (\"versión;fecha\")", &host::SesionAnfitrion::versionFecha},
    {"password-file", "Archivo cuya primera línea es la clave del usuario", &host::SesionAnfitrion::archivoClave},
};

// Layers the session: built-in defaults, then the settings file, then the command line, each
// overwriting the one before. With Usuario=ANA in the file and --user LUZ, the session ends with
// LUZ.
host::SesionAnfitrion leerSesion(const QCommandLineParser& parser)
{
    host::SesionAnfitrion sesion;
    sesion.versionFecha = std::string(VARUNO_VERSION) + ";" + QDate::currentDate().toString("dd/MM/yyyy").toStdString();
    // Stays true only without --settings and without any option from the table; --screenshot and
    // --quit-after-load do not change it.
    bool demo = true;
    if (parser.isSet("settings")) {
        host::LeerArchivoSesion(parser.value("settings").toStdString(), sesion);
        demo = false;
    }
    for (const Opcion& o : kOpciones)
        if (parser.isSet(o.nombre)) {
            // Guarded by isSet, since value() of an option not given is empty and would wipe the
            // default or the file's value.
            sesion.*o.campo = parser.value(o.nombre).toStdString();
            demo = false;
        }
    // Comes after both layers because either can set archivoClave. The demo password is used only
    // for an untouched demo session; another session without a password raises an error.
    if (auto clave = host::ClaveIndicada(sesion.archivoClave))
        sesion.clave = *clave;
    else if (demo)
        sesion.clave = host::ClaveDemo();
    else
        throw plat::Exception("Falta la clave del usuario: use VARUNO_PASSWORD o --password-file");
    return sesion;
}

void definirOpciones(QCommandLineParser& parser)
{
    parser.setApplicationDescription("Anfitrión del módulo Reporte Nivel de Endeudamiento");
    parser.addHelpOption();
    // Each table option takes a value; "valor" is just the placeholder shown in the help text.
    for (const Opcion& o : kOpciones)
        parser.addOption({o.nombre, QString::fromUtf8(o.descripcion), "valor"});
    parser.addOption({"settings", "Archivo de sesión (sección [Sesion])", "archivo"});
    parser.addOption({"quit-after-load", "Cierra la ventana en cuanto el módulo está cargado (pruebas)"});
    parser.addOption({"screenshot", "Guarda una imagen PNG de la ventana a los pocos segundos y termina", "archivo"});
}

}  // namespace

int main(int argc, char** argv)
{
    // Options first, with no display needed: --help and a wrong option
    // answer before the platform plugin is loaded.
    QCommandLineParser parser;
    definirOpciones(parser);
    QStringList argumentos;
    for (int i = 0; i < argc; ++i)
        argumentos << QString::fromLocal8Bit(argv[i]);
    // parse() only reports the result, whereas process() would act on errors and --help by itself
    // and end the program, so both cases are handled here.
    if (!parser.parse(argumentos)) {
        std::fprintf(stderr, "varuno-host: %s\n", parser.errorText().toLocal8Bit().constData());
        return 1;
    }
    if (parser.isSet("help")) {
        // With no application object yet, Qt writes a placeholder for the program's name, replaced
        // here by the real one.
        std::fputs(parser.helpText().replace("<executable_name>", "varuno-host").toLocal8Bit().constData(), stdout);
        return 0;
    }
    // Created outside the try block, so it still exists when the catch below opens a message box.
    QApplication app(argc, argv);
    QApplication::setApplicationName("varuno-host");
    const bool salirAlCargar = parser.isSet("quit-after-load");
    const QString captura = parser.value("screenshot");

    try {
        const host::SesionAnfitrion sesion = leerSesion(parser);
        const QString ruta = qEnvironmentVariable("VARUNO_MODULE", QApplication::applicationDirPath() + "/libCNmQolba.so");
        // Declared before the window, which keeps a reference to it: destruction runs in reverse,
        // so on an exception the window lets go of the form before the module is unloaded.
        host::ModuloDinamico modulo(ruta.toStdString());
        host::VentanaAnfitrion ventana(modulo);
        const uintptr_t id = modulo.Cargar(sesion);
        // Embedded before the window is shown, so the window first appears with the form already
        // in its frame.
        ventana.Incrustar(id);
        ventana.show();
        if (salirAlCargar) {
            std::printf("Módulo cargado, ventana %llu\n", static_cast<unsigned long long>(id));
            // Fires only once exec() is running, so the window closes through its normal close
            // event, which unloads the module.
            QTimer::singleShot(0, &ventana, &QWidget::close);
        }
        if (!captura.isEmpty()) {
            // The form logs in and fills its lists when first shown: give it time.
            QTimer::singleShot(3000, &ventana, [&ventana, captura] {
                // From the screen: a foreign module's window is one the widget cannot paint.
                if (!ventana.screen()->grabWindow(qEnvironmentVariableIsSet("VARUNO_CAPTURA_PANTALLA") ? 0 : ventana.winId()).save(captura, "PNG"))
                    std::fprintf(stderr, "varuno-host: no se pudo guardar %s\n", captura.toLocal8Bit().constData());
                // Runs whether or not the image was saved, so a failed save still ends the
                // program, with just the message on standard error.
                ventana.close();
            });
        }
        const int estado = QApplication::exec();
        // Does nothing when closing the window already unloaded the module; it covers an event
        // loop that ended some other way, while the window still exists.
        modulo.Descargar();
        return estado;
    } catch (const std::exception& e) {
        // With --quit-after-load the run may be unattended, and a message box would wait for an
        // answer.
        if (salirAlCargar)
            std::fprintf(stderr, "varuno-host: %s\n", e.what());
        else
            QMessageBox::critical(nullptr, "Varuno", QString::fromUtf8(e.what()));
        return 1;
    }
}
