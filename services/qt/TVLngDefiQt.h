#pragma once
// The language definitions applied to a Qt form: every object under the
// form, in creation order (depth first), is a component. Captions are the
// texts of labels, buttons, group boxes, actions, menus and tab pages;
// hints are tool tips; lists are combo box and list widget items (or a
// QStringList property "Items", else "Titulos"), keeping the current
// index. Field display labels come from TDataSource datasets and from the
// data controls' data sources, each dataset once per dictionary; labels
// whose buddy is bound to a field take that field's translation by name.
// The label dictionary translates only registered controls (Controles):
// never field labels, since a label name says nothing about a field.
//
// Does not own the form. Raises as TVLngDefi does when the translation set
// does not read; list failures are ignored.

#include "services/TVLngDefi.h"
#include "services/qt/TVLngGdControlList.h"

#include <set>

class QObject;

class TVLngDefiQt : public TVLngDefi {
public:
    TVLngGdControlList Controles;

    using TVLngDefi::Translate;
    void Translate(QObject& form);

private:
    void traducirComponente(QObject& form, QObject& componente, TVLngTipo tipo, const TVLngDiccionario& diccionario,
                            std::set<plat::TClientDataSet*>& hechos) const;
};
