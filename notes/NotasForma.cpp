/*
 * Passes the form's two note requests to a TVNotas that is set up once in the constructor, where
 * the connection is kept as a non-owning pointer.
 */
#include "notes/NotasForma.h"

NotasForma::NotasForma(data::SDCOMConnection* servidor, std::string usuario, std::string forma,
                       std::string tituloForma)
    : boton_(std::make_unique<TVNotas>())
{
    boton_->SetServidor(servidor);
    boton_->Usuario = std::move(usuario);
    boton_->Forma = std::move(forma);
    boton_->TituloForma = std::move(tituloForma);
}

bool NotasForma::TieneNotas() { return boton_->ExistenNotas(); }

void NotasForma::Mostrar() { boton_->Click(); }
