/*
 * Turns a click into a query-by-example run. The constructor registers this button with qbe_ as
 * its dialog, so Click goes through qbe_, and its dialog request lands in FboGn_LlamarQBE, which
 * builds a new dialog and destroys it on return or exception.
 */
#include "qbe/qt/TVSDBQbeButton.h"

#include "qbe/qt/ManejadorErrores.h"
#include "qbe/qt/TVQBE.h"

#include <QStyle>

#include <memory>

TVSDBQbeButton::TVSDBQbeButton(QWidget* parent) : QToolButton(parent)
{
    setFixedSize(28, 28);
    setAutoRaise(true);
    setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    setToolTip(QStringLiteral("Query By Example"));
    qbe_.SetDialogo(this);
    connect(this, &QAbstractButton::clicked, this, [this] { AtraparErrores(this, [this] { Click(); }); });
}

void TVSDBQbeButton::Click()
{
    qbe_.Click();
}

TQbeRespuesta TVSDBQbeButton::FboGn_LlamarQBE(const TQbeSolicitud& solicitud, TArCamposList& campos,
                                              TFiltrosAdicionales& filtros)
{
    const auto dialogo = std::make_unique<TVQBE>(window());
    if (mensajes_)
        dialogo->SetMensajes(mensajes_);
    // Runs after SetMensajes, so the hook can still replace the message object.
    if (AlCrearDialogo)
        AlCrearDialogo(*dialogo);
    return dialogo->FboGn_LlamarQBE(solicitud, campos, filtros);
}
