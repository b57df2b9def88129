#pragma once

// The general library's error report on screen: prepared over the log's
// rows and shown in the preview window, modal over the parent.

#include "lib/IRptErrores.h"

class QWidget;

namespace rpt {

class RptErroresQt : public IRptErrores {
public:
    explicit RptErroresQt(QWidget* parent) : parent_(parent) {}

    void Mostrar(TDtmGnLibre& pLibreria, plat::TClientDataSet& pEmpresa) override;

private:
    QWidget* parent_;
};

}  // namespace rpt
