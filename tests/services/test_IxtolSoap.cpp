/*
 * Feeds LeerMatriz hand-built SOAP answers whose arrays nest just within, just past and far past
 * kMaxDepth, and checks the value read or the error raised.
 */
#include "services/IxtolSoap.h"

#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Respuesta(const std::string& datos)
{
    return R"(<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/" xmlns:i="http://www.w3.org/2001/XMLSchema-instance"><s:Body><TranslateResponse xmlns="http://tempuri.org/"><TranslateResult>0</TranslateResult><pStError/><pDataOUT>)" +
           datos + "</pDataOUT></TranslateResponse></s:Body></s:Envelope>";
}

// Wraps one plain item in the given number of arrays: 2 gives an array holding an array holding x.
std::string Anidadas(int niveles)
{
    std::string xml;
    for (int i = 0; i < niveles; ++i)
        xml += R"(<anyType i:type="ArrayOfanyType">)";
    xml += "<anyType>x</anyType>";
    for (int i = 0; i < niveles; ++i)
        xml += "</anyType>";
    return xml;
}

TEST(IxtolSoap, NestedArraysReadUpToTheLimit)
{
    // pDataOUT is an array too, so kMaxDepth - 1 inner arrays make kMaxDepth levels, and the loop
    // below indexes once per level to reach x.
    const plat::Variant dentro = services::ixtol::LeerMatriz(Respuesta(Anidadas(services::ixtol::kMaxDepth - 1)), "Translate").pDataOUT;
    plat::Variant v = dentro;
    for (int i = 0; i < services::ixtol::kMaxDepth; ++i)
        v = v[0];
    EXPECT_EQ(v.ToText(), "x");
}

// Each level of an answer nests once more on the stack: a hostile service
// must get our error, not overflow it.
TEST(IxtolSoap, DeeperNestingIsRefused)
{
    // The first depth is one level past the limit, counting pDataOUT.
    for (const int niveles : {services::ixtol::kMaxDepth, 200'000}) {
        try {
            services::ixtol::LeerMatriz(Respuesta(Anidadas(niveles)), "Translate");
            ADD_FAILURE() << niveles << " niveles aceptados";
        } catch (const plat::Exception& e) {
            EXPECT_STREQ(e.what(), "La respuesta del servicio de traducción anida matrices en más de 64 niveles");
        }
    }
}

}  // namespace
