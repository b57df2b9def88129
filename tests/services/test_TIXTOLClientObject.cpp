// The translation service's client against the test peer on loopback:
// the translation set call, the array calls, faults and a service that is
// down or slow (every wait bounded).

#include "services/TIXTOLClientObject.h"

#include "tests/services/peers/TraduccionPeer.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// The peer is already listening when the constructor body runs, so its address can be handed to
// the client there. Each test gets a new peer, with no calls counted and no faults set.
class TIXTOLClientObjectTest : public testing::Test {
protected:
    TIXTOLClientObjectTest() { cliente.URL = peer.Url(); }
    TraduccionPeer peer;
    TIXTOLClientObject cliente;
    plat::Variant salida;
    // Starts with a text no call produces, so a later comparison with "" proves that the client
    // cleared it.
    std::string error = "sin tocar";
};

TEST_F(TIXTOLClientObjectTest, EspecificacionSendsLanguageAndProgramAsTextAndReturnsTheJson)
{
    // The quotes, the ñ and "<&>" must survive XML escaping on the way out of the peer and
    // decoding in the client.
    peer.Poner("2", "NMQOLBA", R"({"texto": {"traducciones": [{"original": "Año <&>", "traducido": "Year"}]}})");
    ASSERT_EQ(cliente.Especificacion(plat::VarArrayOf({int16_t{2}, "NMQOLBA"}), salida, error), 0) << error;
    EXPECT_EQ(error, "");
    ASSERT_EQ(salida.HighBound(), 0);
    EXPECT_EQ(salida[0].AsString(),
              R"({"texto": {"traducciones": [{"original": "Año <&>", "traducido": "Year"}]}})");
    EXPECT_EQ(peer.UltimaAccion(), "\"http://tempuri.org/IVWsIxtol/GetEspecificactionByLenguage\"");
    EXPECT_NE(peer.UltimaPeticion().find("<LangId>2</LangId><ProgramId>NMQOLBA</ProgramId>"), std::string::npos)
        << peer.UltimaPeticion();
}

TEST_F(TIXTOLClientObjectTest, ANonZeroExitCodeGivesOneWithoutErrorOrTranslationSet)
{
    // The service's exit code 7 is not passed on: the call returns 1, and the output still has its
    // single slot, left Empty.
    peer.Poner("3", "NMQOLBA", "{}", 7);
    EXPECT_EQ(cliente.Especificacion(plat::VarArrayOf({3, "NMQOLBA"}), salida, error), 1);
    EXPECT_EQ(error, "");
    ASSERT_EQ(salida.HighBound(), 0);
    EXPECT_TRUE(salida[0].IsEmpty());
}

TEST_F(TIXTOLClientObjectTest, ArrayCallsSendAnyTypeItemsAndReadTheServiceAnswer)
{
    // The peer echoes the items, so Identical compares types as well as values after a full trip
    // through the client's writer and reader, including the Null and the nested array.
    const plat::Variant entrada = plat::VarArrayOf(
        {"Hola", int16_t{5}, 70000, true, 2.5, plat::Variant::Null(), plat::VarArrayOf({"a", 1})});
    for (const bool diccionario : {true, false}) {
        SCOPED_TRACE(diccionario ? "Diccionario" : "Traducir");
        const int32_t r = diccionario ? cliente.Diccionario(entrada, salida, error)
                                      : cliente.Traducir(entrada, salida, error);
        ASSERT_EQ(r, 0) << error;
        EXPECT_EQ(error, "");
        EXPECT_TRUE(salida.Identical(entrada)) << peer.UltimaPeticion();
        EXPECT_EQ(peer.UltimaAccion(), diccionario ? "\"http://tempuri.org/IVWsIxtol/Diccionario\""
                                                   : "\"http://tempuri.org/IVWsIxtol/Translate\"");
    }
}

TEST_F(TIXTOLClientObjectTest, AFaultComesBackAsOneWithItsMessage)
{
    peer.Fallar("Programa desconocido");
    EXPECT_EQ(cliente.Especificacion(plat::VarArrayOf({1, "X"}), salida, error), 1);
    EXPECT_EQ(error, "El servicio de traducción informó un error: Programa desconocido");
    // The same fault is checked through an array call, which leaves the output itself Empty rather
    // than an array with an Empty slot.
    EXPECT_EQ(cliente.Traducir(plat::VarArrayOf({1}), salida, error), 1);
    EXPECT_EQ(error, "El servicio de traducción informó un error: Programa desconocido");
    EXPECT_TRUE(salida.IsEmpty());
}

TEST_F(TIXTOLClientObjectTest, ASlowServiceEndsAtTheTimeout)
{
    // The 5 s bound lies between the client's 300 ms limit and the peer's 10 s delay: a client
    // that waited for the answer would fail, while a slow machine has room. Destroying the peer
    // cuts the delay short.
    peer.Demorar(10s);
    cliente.TiempoRespuesta = 300ms;
    const auto inicio = std::chrono::steady_clock::now();
    EXPECT_EQ(cliente.Especificacion(plat::VarArrayOf({1, "X"}), salida, error), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, 5s);
    EXPECT_EQ(error, "El servicio de traducción no respondió a tiempo (" + peer.Url() + ")");
}

TEST(TIXTOLClientObject, AServiceThatIsDownGivesOneAndASpanishMessage)
{
    std::string url;
    {
        // Leaving this scope stops the peer, so the address stays well formed but its listener is
        // gone.
        TraduccionPeer detenido;
        url = detenido.Url();
    }
    TIXTOLClientObject cliente;
    cliente.URL = url;
    plat::Variant salida;
    std::string error;
    EXPECT_EQ(cliente.Diccionario(plat::VarArrayOf({1}), salida, error), 1);
    // rfind from position 0 is a prefix test; the detail after the address is left unchecked.
    EXPECT_EQ(error.rfind("No fue posible comunicarse con el servicio de traducción en " + url + ": ", 0), 0u)
        << error;
}

TEST_F(TIXTOLClientObjectTest, AnInputWithoutProgramIsALocalFailure)
{
    // The array has a language but no second item for the program. The zero call count below shows
    // that the client gave up before sending anything.
    EXPECT_EQ(cliente.Especificacion(plat::VarArrayOf({1}), salida, error), 1);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(peer.Llamadas(), 0);
}

}  // namespace
