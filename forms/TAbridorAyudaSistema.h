#pragma once
// Help links on this workstation: host libraries through plat::THostLibrary
// (text arguments as wide strings), pages and programs through Qt. The
// program-update library, once loaded, stays loaded for this object's life;
// VLuParams.dll is loaded on each use and kept loaded; a library target is
// kept loaded after its call (it may have opened a window).
//
// Linux stand-ins: "msedge.exe" is the desktop's browser (QDesktopServices),
// "iexplore.exe" is xdg-open; a library target's entry is called as
// void F(const char16_t* texto). A program starts only as OrdenAyuda
// allows, its relative pages looked for beside the module.

#include "forms/IAbridorAyuda.h"
#include "platform/HostLibrary.h"

class TAbridorAyudaSistema : public IAbridorAyuda {
public:
    bool GuardarParametros(const std::string& texto) override;
    bool AbrirPagina(const std::string& direccion, const std::string& navegador) override;
    void ActualizarPrograma(const std::string& codigo, const std::string& argumento, const std::string& ruta) override;
    bool LlamarLibreria(const std::string& ruta, const std::string& entrada, const std::string& texto) override;
    void IniciarPrograma(const std::string& lineaComando) override;

private:
    plat::THostLibrary gHvlusrlocal{"vlusrlocal.dll"};
};
