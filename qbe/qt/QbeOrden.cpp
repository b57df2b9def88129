/*
 * Edits the ordering list as plain text entries, whose position is their priority. The direction
 * exists only as the tail of the text, so changing it means cutting the tail off and building the
 * entry anew.
 */
#include "qbe/qt/QbeOrden.h"

#include <algorithm>
#include <utility>

namespace {

constexpr std::string_view kAsc = " - ASC";
constexpr std::string_view kDesc = " - DESC";

std::string entrada(std::string_view referencia, bool descendente)
{
    return std::string(referencia) + std::string(descendente ? kDesc : kAsc);
}

}  // namespace

bool QbeOrden::Agregar(std::string_view referencia, bool descendente)
{
    const bool existe = std::any_of(entradas_.begin(), entradas_.end(), [referencia](const std::string& e) {
        // "COD_EMPR - ASC" is cut to "COD_EMPR" and blocks a second "COD_EMPR"; the ten characters
        // of "E.COD_EMPR" can never equal an eight-character cut.
        return std::string_view(e).substr(0, 8) == referencia;
    });
    if (existe)
        return false;
    entradas_.push_back(entrada(referencia, descendente));
    return true;
}

void QbeOrden::CambiarDireccion(std::size_t indice, bool descendente)
{
    if (indice < entradas_.size())
        entradas_[indice] = entrada(QbeReferenciaDeOrden(entradas_[indice]), descendente);
}

std::size_t QbeOrden::Subir(std::size_t indice)
{
    if (indice == 0 || indice >= entradas_.size())
        return indice;
    std::swap(entradas_[indice], entradas_[indice - 1]);
    return indice - 1;
}

std::size_t QbeOrden::Bajar(std::size_t indice)
{
    // Written as a sum because size() - 1 would wrap around on an empty list.
    if (indice + 1 >= entradas_.size())
        return indice;
    std::swap(entradas_[indice], entradas_[indice + 1]);
    return indice + 1;
}

void QbeOrden::Borrar(std::size_t indice)
{
    if (indice < entradas_.size())
        entradas_.erase(entradas_.begin() + static_cast<std::ptrdiff_t>(indice));
}

std::string QbeReferenciaDeOrden(std::string_view e)
{
    if (e.ends_with(kDesc))
        return std::string(e.substr(0, e.size() - kDesc.size()));
    if (e.ends_with(kAsc))
        return std::string(e.substr(0, e.size() - kAsc.size()));
    // An entry without a known tail is taken whole as the reference.
    return std::string(e);
}
