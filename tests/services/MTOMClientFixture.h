/*
 * Each test gets a fresh temporary folder, a service storing under its servicio subfolder and a
 * client pointed at that service's address. SetUp builds them in that order, as each needs the one
 * before, and TearDown stops the service before deleting the folder. Tests write their input with
 * escribir, send it through cliente and check the outcome with leer or archivosEn.
 */
#pragma once
// A test attachment service on loopback with its own folder, and a client
// of it with the file report's identity and short timeouts.

#include "peers/ServicioAdjuntosPrueba.h"
#include "services/TVMTOMClient.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class MTOMClientFixture : public ::testing::Test {
protected:
    using Falla = services::prueba::ServicioAdjuntosPrueba::Falla;

    void SetUp() override
    {
        // mkdtemp writes the unique name over the six X characters, so it needs this writable
        // string.
        std::string plantilla = (std::filesystem::temp_directory_path() / "varuno-adjuntos-XXXXXX").string();
        ASSERT_NE(mkdtemp(plantilla.data()), nullptr);
        carpeta = plantilla;
        servicio = std::make_unique<services::prueba::ServicioAdjuntosPrueba>(carpeta / "servicio");
        servicio->Iniciar();
        cliente = nuevoCliente(servicio->Url());
    }

    void TearDown() override
    {
        // Stopping the service joins its thread, so nothing writes here during the removal.
        servicio.reset();
        std::error_code ignored;
        std::filesystem::remove_all(carpeta, ignored);
    }

    static std::unique_ptr<services::TVMTOMClient> nuevoCliente(const std::string& url)
    {
        auto c = std::make_unique<services::TVMTOMClient>(url);
        c->CodEmpr = 1;
        c->CodProg = "VPeRepss";
        c->CodTabl = "PE_REPSS";
        // 1500 ms is shorter than the 5000 ms a Lenta fault waits by default, so a slow answer
        // outlasts it.
        c->Opciones.conexion = std::chrono::milliseconds(1000);
        c->Opciones.llamada = std::chrono::milliseconds(1500);
        return c;
    }

    std::string escribir(const std::string& nombre, const std::string& bytes) const
    {
        const std::string ruta = (carpeta / nombre).string();
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its path is used.
        std::ofstream(ruta, std::ios::binary) << bytes;
        return ruta;
    }

    static std::string leer(const std::string& ruta)
    {
        std::ifstream in(ruta, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    // Uploads a small report and answers its identifier.
    std::string subirReporte(const std::string& bytes = "%PDF-1.4 reporte")
    {
        std::string guid;
        // EXPECT, because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(cliente->SubirArchivo(escribir("reporte.pdf", bytes), 3, guid, "1|123|1")) << cliente->ErrorMessage();
        return guid;
    }

    std::size_t archivosEn(const std::filesystem::path& folder) const
    {
        std::size_t n = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
            ++n;
        return n;
    }

    std::filesystem::path carpeta;
    std::unique_ptr<services::prueba::ServicioAdjuntosPrueba> servicio;
    std::unique_ptr<services::TVMTOMClient> cliente;
};
