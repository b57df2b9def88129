#include "host/IdiomaModulo.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace host {

namespace {

// Qt's catalogues for what its widgets and dialogs write.
const char* const kCatalogos[] = {"qtbase"};

}  // namespace

IdiomaModulo::IdiomaModulo() : anterior_(QLocale())
{
    QLocale::setDefault(Local());
    const QString carpeta = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char* catalogo : kCatalogos) {
        auto traductor = std::make_unique<QTranslator>();
        // Without the translations package Qt keeps its English texts.
        if (traductor->load(Local(), QString::fromLatin1(catalogo), "_", carpeta) &&
            QCoreApplication::installTranslator(traductor.get()))
            traductores_.push_back(std::move(traductor));
    }
}

IdiomaModulo::~IdiomaModulo()
{
    for (const auto& traductor : traductores_)
        QCoreApplication::removeTranslator(traductor.get());
    QLocale::setDefault(anterior_);
}

QLocale IdiomaModulo::Local()
{
    return QLocale(QLocale::Spanish, QLocale::Colombia);
}

}  // namespace host
