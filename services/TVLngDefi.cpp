/*
 * Applies a translation set to the display labels of datasets and to memo texts. Both entry points
 * get the dictionaries from Traducciones, which reads the JSON text on first need and keeps the
 * result, and a null from it leaves the texts as they are. The static rules work on a dictionary
 * passed in and touch no state of the object.
 */
#include "services/TVLngDefi.h"

#include "platform/StrUtils.h"
#include "platform/TClientDataSet.h"
#include "platform/TField.h"

#include <algorithm>

void TVLngDefi::Translate(const std::vector<plat::TClientDataSet*>& dataModule)
{
    const TVLngTraducciones* traducciones = Traducciones();
    if (traducciones == nullptr)
        return;
    // The order matters: the second pass overwrites the first, so a field whose label and name
    // both have a translation ends with the one for its name.
    for (const TVLngTipo tipo : {TVLngTipo::Texto, TVLngTipo::Campo}) {
        const TVLngDiccionario& diccionario = traducciones->De(tipo);
        if (diccionario.Vacio())
            continue;
        for (plat::TClientDataSet* dataSet : dataModule)
            if (dataSet != nullptr)
                TraducirCampos(*dataSet, tipo, diccionario);
    }
}

std::string TVLngDefi::TraducirMemo(const std::string& texto)
{
    std::string resultado = texto;
    if (const TVLngTraducciones* traducciones = Traducciones())
        traducciones->Texto.Traducir(resultado);
    return resultado;
}

void TVLngDefi::TraducirLista(std::vector<std::string>& items, const std::vector<std::string>& claves,
                              const TVLngDiccionario& diccionario)
{
    // The lists may differ in length: with 5 items and 3 keys the last 2 items stay as they are.
    const std::size_t cuantos = std::min(items.size(), claves.size());
    for (std::size_t i = 0; i < cuantos; ++i)
        if (const TVLanguage* hallado = diccionario.Buscar(claves[i]))
            items[i] = hallado->TRA_DUCC;
}

std::vector<std::pair<std::string, std::string>> TVLngDefi::TraducirCampos(plat::TClientDataSet& dataSet,
                                                                           TVLngTipo tipo,
                                                                           const TVLngDiccionario& diccionario)
{
    std::vector<std::pair<std::string, std::string>> porNombre;
    if (tipo == TVLngTipo::Etiqueta)
        return porNombre;
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        plat::TField& campo = dataSet.Fields(i);
        // The label is read before it is replaced below, so in the Texto pass the key is the text
        // the field shows now.
        const std::string& clave = tipo == TVLngTipo::Texto ? campo.DisplayLabel() : campo.FieldName();
        const TVLanguage* hallado = diccionario.Buscar(clave);
        if (hallado == nullptr)
            continue;
        const std::string traducido = hallado->TRA_DUCC;
        campo.SetDisplayLabel(traducido);
        if (tipo == TVLngTipo::Campo)
            porNombre.emplace_back(campo.FieldName(), traducido);
    }
    return porNombre;
}

const TVLngTraducciones* TVLngDefi::Traducciones()
{
    if (plat::Trim(FStJsonText).empty())
        return nullptr;
    if (!FBoDiccionarios) {
        FDiccionarios = TVLngTraducciones::Leer(FStJsonText);
        // Set after Leer has returned: when it raises, the flag stays false and the next call
        // reads the text again.
        FBoDiccionarios = true;
    }
    return &FDiccionarios;
}
