#pragma once
// A control registered with the language definitions under a label name:
// the label dictionary translates its caption or hint by that name, and
// its list items by the keys in Strings. The item does not own the control
// and forgets it when the control is destroyed.

#include <QObject>
#include <QPointer>

#include <string>
#include <vector>

class TVLngGdControlItem {
public:
    bool Activo = true;
    std::string Etiqueta;              // the label name
    std::vector<std::string> Strings;  // keys of the control's list items

    QObject* Control() const { return control_; }
    // A blank Etiqueta takes the control's name.
    void SetControl(QObject* control);
    // "Control <index>", the control's name, or "<label> (<control's name>)".
    std::string DisplayName(int index) const;

private:
    QPointer<QObject> control_;
};
