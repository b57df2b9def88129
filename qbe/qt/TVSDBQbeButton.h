#pragma once
// The query-by-example button: a flat 28 x 28 button around TVSDBQbe. Every
// click creates a TVQBE owned by the button's window (the hosting form, whose
// class name names the saved-query folder), hands it the criteria and the
// additional filters through FboGn_LlamarQBE, and frees it afterwards.
//
// The hosting form sets the dataset and properties on Qbe(). A click of the
// user hands any error (the dataset's open failing, a refused value) to
// AtraparErrores; Click() itself raises.

#include "qbe/IQbeDialog.h"
#include "qbe/TVSDBQbe.h"

#include <QToolButton>

#include <functional>

class QbeMensajes;
class TVQBE;

class TVSDBQbeButton : public QToolButton, private IQbeDialog {
    Q_OBJECT

public:
    explicit TVSDBQbeButton(QWidget* parent = nullptr);

    TVSDBQbe& Qbe() { return qbe_; }

    // The user's entry: criteria, dialog, and on acceptance the rewritten
    // and reopened dataset.
    void Click();

    // Not owned; the dialog's message boxes by default.
    void SetMensajes(QbeMensajes* mensajes) { mensajes_ = mensajes; }
    // Runs on every new dialog before it is shown (tests drive it from here).
    std::function<void(TVQBE&)> AlCrearDialogo;

private:
    TQbeRespuesta FboGn_LlamarQBE(const TQbeSolicitud& solicitud, TArCamposList& campos,
                                  TFiltrosAdicionales& filtros) override;

    TVSDBQbe qbe_;
    QbeMensajes* mensajes_ = nullptr;
};
