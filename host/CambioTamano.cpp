/*
 * Turns the host's frame size into limits a widget accepts, and reads such sizes from text,
 * refusing what does not fit.
 */
#include "host/CambioTamano.h"

#include <algorithm>

namespace host {

namespace {

int32_t acotado(int64_t valor)
{
    return static_cast<int32_t>(std::clamp<int64_t>(valor, 0, kTamanoMaximoWidget));
}

bool blanco(char16_t c)
{
    return c <= u' ';
}

}  // namespace

int32_t AltoMaximo(int32_t Alto)
{
    // Subtracting in 64 bits keeps values near INT32_MIN from overflowing before the clamp; an
    // Alto of 10 gives 0.
    return acotado(int64_t{Alto} - 18);
}

int32_t AnchoMaximo(int32_t Ancho)
{
    return acotado(int64_t{Ancho} - 2);
}

std::optional<int32_t> EnteroDecimal(std::u16string_view texto)
{
    while (!texto.empty() && blanco(texto.front()))
        texto.remove_prefix(1);
    while (!texto.empty() && blanco(texto.back()))
        texto.remove_suffix(1);
    bool negativo = false;
    if (!texto.empty() && (texto.front() == u'-' || texto.front() == u'+')) {
        negativo = texto.front() == u'-';
        texto.remove_prefix(1);
    }
    if (texto.empty())
        return std::nullopt;
    int64_t valor = 0;
    for (const char16_t c : texto) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        // Capping at 2147483649 stops long digit runs from overflowing, yet stays out of range
        // with either sign, while -2147483648 still passes.
        valor = std::min<int64_t>(valor * 10 + (c - u'0'), int64_t{INT32_MAX} + 2);  // beyond 32 bits either way
    }
    valor = negativo ? -valor : valor;
    if (valor < INT32_MIN || valor > INT32_MAX)
        return std::nullopt;
    return static_cast<int32_t>(valor);
}

}  // namespace host
