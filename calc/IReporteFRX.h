#pragma once

// What shows or prints the data module's report templates. The data module
// is Qt-free and knows only this; the report form plugs in the engine's
// preview and printer.

#include <string>

class TDtmNmQolba;

class IReporteFRX {
public:
    virtual ~IReporteFRX() = default;
    // pStPlantilla: "frxRNmQolba" (detailed) or "frxRNmQolbe" (summary).
    // pChAccion: 'B' or 'R' prints, anything else previews. Failures raise.
    virtual void Reportar(TDtmNmQolba& pDtm, const std::string& pStPlantilla, char16_t pChAccion,
                          bool pBoDiseno) = 0;
};
