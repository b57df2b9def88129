#pragma once
// The language definitions of a form or data module: the translation set
// text, the three dictionaries read from it, and the rules that apply them.
// This half is Qt-free: it translates datasets' field labels and report
// memo texts; services/qt/TVLngDefiQt applies the same rules to widgets.
//
// The dictionaries are read once, at the first translation with a
// non-blank JsonText; a JsonText set afterwards is not read again. A
// translation set that does not read raises plat::Exception (Spanish) from
// that translation and is tried again at the next one.

#include "services/TVLngTraducciones.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plat {
class TClientDataSet;
}

class TVLngDefi {
public:
    const std::string& JsonText() const { return FStJsonText; }
    void SetJsonText(std::string json) { FStJsonText = std::move(json); }
    bool Diccionarios() const { return FBoDiccionarios; }

    // The datasets of a data module: display labels from the plain texts
    // first, then from the field names.
    void Translate(const std::vector<plat::TClientDataSet*>& dataModule);
    // A report memo's text, translated when its trimmed text is a plain text
    // of the dictionary; else unchanged.
    std::string TraducirMemo(const std::string& texto);

    // ---- The rules, on given dictionaries ---------------------------------
    // The first min(items, keys) items whose key has a translation get it
    // (the plain texts pass the items themselves as keys).
    static void TraducirLista(std::vector<std::string>& items, const std::vector<std::string>& claves,
                              const TVLngDiccionario& diccionario);
    // Display labels keyed by the label itself (Texto) or by the field name
    // (Campo); other kinds translate nothing. Gives the field names that
    // were translated by name, with their translation, for bound labels.
    static std::vector<std::pair<std::string, std::string>> TraducirCampos(plat::TClientDataSet& dataSet,
                                                                           TVLngTipo tipo,
                                                                           const TVLngDiccionario& diccionario);

protected:
    // Null when JsonText is blank; reads the dictionaries the first time.
    const TVLngTraducciones* Traducciones();

private:
    std::string FStJsonText;
    TVLngTraducciones FDiccionarios;
    bool FBoDiccionarios = false;
};
