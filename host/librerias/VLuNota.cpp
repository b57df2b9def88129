// libVLuNota.so: "prints" the notes of a record as a PDF in the user's
// documents folder ($VARUNO_DOCUMENTOS_DIR or the desktop's documents
// folder), named "Notas <form> <date and time>.pdf", with the record's
// identification (form, field, topic, user, alias). The connection stays
// unused: it belongs to the module, whose own notes window reads the notes.
// Without a QGuiApplication nothing is printed; failures go to standard
// error.

#include "platform/LibreriasAnfitrion.h"

#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QStandardPaths>
#include <QString>
#include <QTextCursor>
#include <QTextDocument>

#include <cstdio>
#include <exception>
#include <type_traits>
#include <utility>

#define VLU_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

QString texto(const char16_t* valor)
{
    return valor ? QString::fromUtf16(valor) : QString();
}

QString carpetaDocumentos()
{
    const QString propia = qEnvironmentVariable("VARUNO_DOCUMENTOS_DIR");
    return propia.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) : propia;
}

QString nombreArchivo(const QString& forma)
{
    QString limpio = forma.isEmpty() ? QStringLiteral("Forma") : forma;
    limpio.replace('/', '_');
    return QStringLiteral("Notas %1 %2.pdf").arg(limpio, QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss"));
}

void escribirPdf(const QString& ruta, const QList<std::pair<QString, QString>>& renglones)
{
    QTextDocument documento;
    QTextCursor cursor(&documento);
    QTextCharFormat titulo;
    titulo.setFontWeight(QFont::Bold);
    titulo.setFontPointSize(14);
    cursor.insertText(QStringLiteral("Notas"), titulo);
    for (const auto& [etiqueta, valor] : renglones) {
        cursor.insertBlock();
        cursor.insertText(etiqueta + QStringLiteral(": ") + valor, QTextCharFormat());
    }
    QPdfWriter pdf(ruta);
    pdf.setTitle(QStringLiteral("Notas"));
    documento.print(&pdf);
}

}  // namespace

VLU_EXPORT void PImprimirNota(uintptr_t, void*, const char16_t* usuario, const char16_t* forma,
                              const char16_t* campo, const char16_t* tema, const char16_t* alias,
                              const char16_t*) noexcept
{
    try {
        if (!QGuiApplication::instance()) {
            std::fputs("VLuNota: sin aplicación gráfica, las notas no se imprimen\n", stderr);
            return;
        }
        const QString carpeta = carpetaDocumentos();
        if (carpeta.isEmpty() || !QDir().mkpath(carpeta)) {
            std::fprintf(stderr, "VLuNota: no se pudo crear la carpeta de documentos '%s'\n",
                         carpeta.toUtf8().constData());
            return;
        }
        const QString ruta = QDir(carpeta).filePath(nombreArchivo(texto(forma)));
        escribirPdf(ruta, {{"Forma", texto(forma)},
                           {"Campo", texto(campo)},
                           {"Tema", texto(tema)},
                           {"Usuario", texto(usuario)},
                           {"Alias", texto(alias)},
                           {"Fecha", QDateTime::currentDateTime().toString("dd/MM/yyyy HH:mm")}});
        std::fprintf(stderr, "VLuNota: notas impresas en %s\n", ruta.toUtf8().constData());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "VLuNota: %s\n", e.what());
    }
}

static_assert(std::is_convertible_v<decltype(&PImprimirNota), host::TPImprimirNota>);
