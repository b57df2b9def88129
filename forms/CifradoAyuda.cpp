/*
 * Turns a text into a string of digits and back. Both directions use the same index mapping, so
 * decoding writes each byte to the position encoding read it from. Encoding takes whatever bytes
 * it gets, while decoding checks length, digits and range and raises at the first mismatch.
 */
#include "forms/CifradoAyuda.h"

#include "platform/Exception.h"

#include <cstddef>
#include <vector>

namespace CifradoAyuda {

namespace {

// Position in the text of the i-th byte written: 0, n-1, 1, n-2, ...
std::size_t Origen(std::size_t i, std::size_t n) { return i % 2 == 0 ? i / 2 : n - 1 - i / 2; }

}  // namespace

std::string CodificarParametro(std::string_view texto)
{
    std::string digitos;
    digitos.reserve(texto.size() * 3);
    for (std::size_t i = 0; i < texto.size(); ++i) {
        // The unsigned cast keeps bytes above 127 positive, so the sum stays within 100..355 and
        // fills exactly three digits. "abc" is read as a, c, b and gives 197199198.
        const int codigo = static_cast<unsigned char>(texto[Origen(i, texto.size())]) + kDesplazamiento;
        digitos += static_cast<char>('0' + codigo / 100);
        digitos += static_cast<char>('0' + codigo / 10 % 10);
        digitos += static_cast<char>('0' + codigo % 10);
    }
    return digitos;
}

std::string DecodificarParametro(std::string_view digitos)
{
    const auto invalido = [&] { return plat::Exception("Parámetro de ayuda no válido: " + std::string(digitos)); };
    if (digitos.size() % 3 != 0)
        throw invalido();
    const std::size_t n = digitos.size() / 3;
    std::string texto(n, '\0');
    for (std::size_t i = 0; i < n; ++i) {
        int codigo = 0;
        for (char c : digitos.substr(i * 3, 3)) {
            if (c < '0' || c > '9')
                throw invalido();
            codigo = codigo * 10 + (c - '0');
        }
        codigo -= kDesplazamiento;
        // Three digits can spell 0..999, but only 100..355 stand for a byte: 099 gives -1 and 356
        // gives 256, both refused.
        if (codigo < 0 || codigo > 255)
            throw invalido();
        texto[Origen(i, n)] = static_cast<char>(codigo);
    }
    return texto;
}

}  // namespace CifradoAyuda
