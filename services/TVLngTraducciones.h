#pragma once
// A translation set as the translation service sends it: a JSON
// object whose members "texto", "etiqueta" and "campo" (each optional) hold
// an array "traducciones" of {"original", "traducido"} objects.
//
// Leer raises plat::Exception with a Spanish message when the text is not
// JSON or a member has the wrong shape; nothing is kept from a bad text.

#include "services/TVLngDiccionario.h"

#include <string_view>

enum class TVLngTipo { Texto, Etiqueta, Campo };

struct TVLngTraducciones {
    TVLngDiccionario Texto;     // plain texts: captions, hints, items, memos, display labels
    TVLngDiccionario Etiqueta;  // label names of registered controls
    TVLngDiccionario Campo;     // field names

    static TVLngTraducciones Leer(std::string_view json);

    const TVLngDiccionario& De(TVLngTipo tipo) const;
};
