#pragma once
// A process-state display's label over a Qt label. It does not own the
// label, which must outlive it. Never raises.

#include "lib/IEstProcEtiqueta.h"

#include <QLabel>
#include <QString>

#include <string>

class TEstProcEtiquetaQt : public IEstProcEtiqueta {
public:
    explicit TEstProcEtiquetaQt(QLabel& etiqueta) : FEtiqueta(etiqueta) {}
    void SetCaption(const std::string& texto) override { FEtiqueta.setText(QString::fromStdString(texto)); }

private:
    QLabel& FEtiqueta;
};
