#pragma once
// One help link: the label and where its click goes. Owned by the list of
// its TVInfoAyuda; the label is the form's, watched through a QPointer.

#include <QLabel>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <string>

class TInfoAyudaControls {
public:
    // A web address (contains "HTTP"), a library path (with Parametros) or a
    // command line (program path followed by its arguments).
    static std::unique_ptr<TInfoAyudaControls> crear(QLabel* pOBjectoLabel, std::string pPath,
                                                     std::string pParametros, uintptr_t pHandleTareas)
    {
        auto entrada = std::make_unique<TInfoAyudaControls>();
        entrada->ObjetoLabel = pOBjectoLabel;
        entrada->Path = std::move(pPath);
        entrada->Parametros = std::move(pParametros);
        entrada->HandleTareas = pHandleTareas;
        return entrada;
    }

    QPointer<QLabel> ObjetoLabel;
    std::string Path;
    std::string Parametros;
    uintptr_t HandleTareas = 0;  // kept for the caller; the click does not use it
};
