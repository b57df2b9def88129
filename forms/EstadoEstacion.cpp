/*
 * Reads memory and disk figures from the system and formats them as text. The readers return plain
 * numbers, with 0 standing for a failed read, and the Texto functions take those numbers, so
 * reading and formatting can be used apart.
 */
#include "forms/EstadoEstacion.h"

#include "platform/Format.h"
#include "platform/NumberFormat.h"
#include "platform/Variant.h"

#include <sys/statvfs.h>

#include <fstream>
#include <map>
#include <sstream>

EstadoMemoria LeerMemInfo(std::istream& meminfo)
{
    std::map<std::string, uint64_t> valores;
    std::string linea;
    while (std::getline(meminfo, linea)) {
        std::istringstream campos(linea);
        std::string nombre;
        uint64_t kb = 0;
        // The key keeps its colon, as the lookups below expect. A line without a number after its
        // name is skipped.
        if (campos >> nombre >> kb)
            valores[nombre] = kb;
    }
    EstadoMemoria estado;
    estado.TotalKb = valores["MemTotal:"];
    const uint64_t disponible = valores.count("MemAvailable:") != 0
                                    ? valores["MemAvailable:"]
                                    : valores["MemFree:"] + valores["Buffers:"] + valores["Cached:"];
    // The second test keeps the unsigned subtraction from wrapping round. With 16000000 in total
    // and 10000000 available, the load is 37, truncated from 37.5.
    if (estado.TotalKb > 0 && disponible <= estado.TotalKb)
        estado.Carga = static_cast<int>((estado.TotalKb - disponible) * 100 / estado.TotalKb);
    return estado;
}

EstadoMemoria LeerMemoria(const std::string& ruta)
{
    // A file that does not open yields no lines, so both figures stay 0.
    std::ifstream archivo(ruta);
    return LeerMemInfo(archivo);
}

uint64_t DiscoLibreMb(const std::string& ruta)
{
    struct statvfs sistema {};
    if (::statvfs(ruta.c_str(), &sistema) != 0)
        return 0;
    // Free blocks are counted in units of f_frsize; widening first keeps the product in 64 bits.
    return static_cast<uint64_t>(sistema.f_bavail) * sistema.f_frsize / (1024 * 1024);
}

std::string TextoMemoriaTotal(uint64_t totalKb)
{
    return plat::FormatFloat("#,##0", static_cast<long double>(totalKb)) + " KB";
}

std::string TextoCargaMemoria(int carga) { return plat::Format("%d %%", {plat::Variant(carga)}); }

std::string TextoDiscoLibre(uint64_t libreMb)
{
    return plat::FormatFloat("#,#", static_cast<long double>(libreMb)) + " MB libres";
}
