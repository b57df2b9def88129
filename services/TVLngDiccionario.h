#pragma once
// One dictionary of a translation set: original texts (or label or
// field names) to their translation. Keys are the trimmed, upper-cased
// originals, so a lookup ignores case and surrounding blanks.

#include "services/TVLanguage.h"

#include <map>
#include <string>
#include <string_view>

class TVLngDiccionario {
public:
    static std::string Clave(std::string_view texto);

    // A later duplicate key replaces the earlier translation.
    void Agregar(std::string_view original, std::string_view traducido);
    // Null when the text has no translation (a blank text never has one).
    const TVLanguage* Buscar(std::string_view texto) const;
    // Replaces `texto` by its translation; false (text untouched) when none.
    bool Traducir(std::string& texto) const;

    bool Vacio() const { return entradas_.empty(); }
    std::size_t Cantidad() const { return entradas_.size(); }

private:
    std::map<std::string, TVLanguage, std::less<>> entradas_;
};
