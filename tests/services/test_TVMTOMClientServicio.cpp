// The attachment client when the service lets it down: every failure of a
// call ends, within the client's timeouts, as the operation's outcome code
// with a Spanish description of what happened.

#include "MTOMClientFixture.h"

#include <chrono>

namespace {

using Falla = services::prueba::ServicioAdjuntosPrueba::Falla;

// Each row pairs a way of failing with the start of the message it must produce. ServicioFallido
// runs both operations against every row, so a new failure needs only a new Caso in the suite
// below.
struct Caso {
    const char* nombre;
    Falla falla;  // Ninguna: the service is down
    const char* mensaje;  // after "Eror al subir el archivo. "; the address stands for %u
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name where it would
// otherwise dump the struct's bytes.
void PrintTo(const Caso& caso, std::ostream* os)
{
    *os << caso.nombre;
}

class ServicioFallido : public MTOMClientFixture, public ::testing::WithParamInterface<Caso> {
protected:
    // Builds the expected prefix at run time because the service's address is not known when the
    // rows are written. Only the first %u is replaced, and rows without one pass through
    // unchanged.
    std::string esperado() const
    {
        std::string m = GetParam().mensaje;
        if (const auto at = m.find("%u"); at != std::string::npos)
            m.replace(at, 2, servicio->Url());
        return "Eror al subir el archivo. " + m;
    }
};

TEST_P(ServicioFallido, EndsInTimeWithTheOperationsCode)
{
    const Caso& caso = GetParam();
    // Set before any call: this limit is what ends the slow row, and the 3 second bound below
    // leaves ample room above it.
    cliente->Opciones.llamada = std::chrono::milliseconds(400);
    if (caso.falla == Falla::Ninguna)
        servicio->Detener();
    else
        servicio->Fallar("", caso.falla);

    struct Operacion {
        const char* nombre;
        int codigo;
        // Held as a callable so that each operation starts inside the loop, where it is timed
        // alone and its code is read before the next call replaces it.
        std::function<bool()> ejecutar;
    };
    std::string guid;
    const std::string archivo = escribir("r.pdf", "contenido");
    const Operacion operaciones[] = {
        {"ListarArchivo", 3001, [&] { return cliente->ListarArchivo("{G}"); }},
        {"SubirArchivo", 2003, [&] { return cliente->SubirArchivo(archivo, 1, guid, "k"); }},
    };
    for (const Operacion& o : operaciones) {
        SCOPED_TRACE(o.nombre);
        const auto inicio = std::chrono::steady_clock::now();
        EXPECT_FALSE(o.ejecutar());
        EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(3));
        EXPECT_EQ(cliente->ErrorCode(), o.codigo);
        // Only the start is compared, since rows ending in ": " or "a " are followed by detail
        // that this test does not fix.
        EXPECT_TRUE(cliente->ErrorMessage().starts_with(esperado())) << cliente->ErrorMessage();
    }
    // SubirArchivo takes guid by reference, and a failed upload must leave it untouched.
    EXPECT_EQ(guid, "");
}

INSTANTIATE_TEST_SUITE_P(
    TVMTOMClient, ServicioFallido,
    ::testing::Values(
        Caso{"Caido", Falla::Ninguna, "No fue posible comunicarse con el servicio de adjuntos %u: "},
        Caso{"MasLentoQueElLimite", Falla::Lenta, "No fue posible comunicarse con el servicio de adjuntos %u: "},
        Caso{"Http500", Falla::Http500, "El servicio de adjuntos respondió HTTP 500 a "},
        Caso{"FaultSoap", Falla::FaultSoap, "Error informado por el servicio de adjuntos: Adjunto no disponible"},
        Caso{"RespuestaMalFormada", Falla::Malformada, "Respuesta SOAP mal formada del servicio de adjuntos: "},
        Caso{"SobreDesconocido", Falla::SobreDesconocido,
             "Respuesta desconocida del servicio de adjuntos: se esperaba un sobre SOAP y llegó <html>"}),
    [](const auto& fila) { return std::string(fila.param.nombre); });

}  // namespace
