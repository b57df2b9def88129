#pragma once
// The translation service as the client forms reach it. TraductorServicio
// implements it and the module's objects install it; with none installed
// the forms keep their own texts. Implementations may raise; the forms
// swallow every failure.

#include <cstdint>
#include <optional>
#include <string>

class QObject;

class IFormaTraductor {
public:
    virtual ~IFormaTraductor() = default;
    // Fetches the translation set of the program from the service at `url`.
    virtual void CargarTraducciones(const std::string& url, int16_t codLang, const std::string& codProg) = 0;
    // Translates a form or a data module with the translation set fetched last.
    virtual void Traducir(QObject& objeto) = 0;
    // A report caption in the user's language; nothing when it has none.
    virtual std::optional<std::string> TraducirTexto(const std::string& texto)
    {
        (void)texto;
        return std::nullopt;
    }
};
