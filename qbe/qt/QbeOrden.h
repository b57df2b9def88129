#pragma once
// The dialog's ordering list: entries "field reference - ASC" or
// "field reference - DESC", in priority order. Not remembered between
// openings; a saved query brings it back.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class QbeOrden {
public:
    const std::vector<std::string>& Entradas() const { return entradas_; }
    void Limpiar() { entradas_.clear(); }
    void Anexar(std::string entrada) { entradas_.push_back(std::move(entrada)); }

    // Adds the reference with its direction unless an entry whose first
    // eight characters equal the reference exists (so a short reference is
    // taken once; a longer one, with a table prefix, again). True when added.
    bool Agregar(std::string_view referencia, bool descendente);
    // The entry keeps its reference and takes the new direction.
    void CambiarDireccion(std::size_t indice, bool descendente);
    // Swap with the neighbour above / below; the entry's new index (the same
    // at the ends).
    std::size_t Subir(std::size_t indice);
    std::size_t Bajar(std::size_t indice);
    void Borrar(std::size_t indice);

private:
    std::vector<std::string> entradas_;
};

// The entry without its " - ASC" or " - DESC" tail.
std::string QbeReferenciaDeOrden(std::string_view entrada);
