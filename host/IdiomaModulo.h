#pragma once
// The module speaks Spanish (Colombia) whatever the host's language: dates,
// month and day names through the default locale, and Qt's own texts
// (standard buttons, the print and file dialogs) through Qt's Spanish
// translations. Installed at load, removed at unload, so a host's own
// settings come back when the module goes.

#include <QLocale>
#include <QTranslator>

#include <memory>
#include <vector>

namespace host {

class IdiomaModulo {
public:
    IdiomaModulo();
    ~IdiomaModulo();
    IdiomaModulo(const IdiomaModulo&) = delete;
    IdiomaModulo& operator=(const IdiomaModulo&) = delete;

    // The locale the module runs in.
    static QLocale Local();

private:
    QLocale anterior_;
    std::vector<std::unique_ptr<QTranslator>> traductores_;
};

}  // namespace host
