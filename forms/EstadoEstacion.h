#pragma once
// The workstation's memory and disk state as the about box shows it, read
// from /proc/meminfo and statvfs. Qt-free. Nothing raises: what cannot be
// read counts as 0.

#include <cstdint>
#include <istream>
#include <string>

struct EstadoMemoria {
    uint64_t TotalKb = 0;
    int Carga = 0;  // percent of the memory in use, 0..100
};

// MemTotal and MemAvailable of a /proc/meminfo text; without MemAvailable
// (old kernels) the free, buffer and cache memory count as available.
EstadoMemoria LeerMemInfo(std::istream& meminfo);
EstadoMemoria LeerMemoria(const std::string& ruta = "/proc/meminfo");
// Free megabytes for an unprivileged user on the file system of `ruta`.
uint64_t DiscoLibreMb(const std::string& ruta = ".");

// "16.384.000 KB", "37 %", "1.024 MB libres" with the session's separators.
std::string TextoMemoriaTotal(uint64_t totalKb);
std::string TextoCargaMemoria(int carga);
std::string TextoDiscoLibre(uint64_t libreMb);
