/*
 * Takes a missing label from the control's object name and composes an entry's display text.
 */
#include "services/qt/TVLngGdControlItem.h"

#include "platform/StrUtils.h"

void TVLngGdControlItem::SetControl(QObject* control)
{
    control_ = control;
    if (control != nullptr && plat::Trim(Etiqueta).empty())
        Etiqueta = control->objectName().toStdString();
}

std::string TVLngGdControlItem::DisplayName(int index) const
{
    // A destroyed control reads as null, so label "TOTAL" then shows as "TOTAL ()".
    const std::string nombre = control_ ? control_->objectName().toStdString() : std::string();
    if (!Etiqueta.empty())
        return Etiqueta + " (" + nombre + ")";
    if (!nombre.empty())
        return nombre;
    return "Control " + std::to_string(index);
}
