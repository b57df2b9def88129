// The requested instalment as typed: the session's decimal mark or the
// point, whole cents, and a Spanish refusal for anything else.

#include "calc/CuotaSolicitada.h"

#include "platform/Exception.h"

#include <gtest/gtest.h>

namespace {

TEST(CuotaSolicitadaTest, ReadsEitherDecimalMarkToTheCent)
{
    struct Caso {
        const char* texto;
        int64_t centavos;
    };
    // One digit after the mark counts as tenths, so "1500000,5" gives 150000050 cents and not
    // 150000005. The padded " 1009700 " shows that surrounding blanks are accepted.
    const Caso casos[] = {
        {"1500000", 150000000}, {"1500000,5", 150000050}, {"1500000.50", 150000050},
        {" 1009700 ", 100970000}, {"0,01", 1},
    };
    const plat::FormatSettings coma;  // es-CO: "," before the decimals
    for (const Caso& c : casos)
        EXPECT_EQ(CuotaSolicitada::LeerCentavos(c.texto, coma), c.centavos) << c.texto;
}

TEST(CuotaSolicitadaTest, RefusesWhatIsNoPositiveAmount)
{
    const char* const forma =
        "escriba las cifras sin separador de miles y hasta dos decimales (1500000 o 1500000,50)";
    struct Caso {
        const char* texto;
        std::string porque;
    };
    // "1.500" is refused because three digits follow the mark; it is read neither as 1.5 nor as
    // 1500. "0", "0,00" and "-5" are well formed and so get the reason about the value, not the
    // one about the form. The twenty nines exceed what an int64_t can hold and have their own
    // reason.
    const Caso casos[] = {
        {"", forma},           {"abc", forma},         {"1.500.000", forma},    {"1.500", forma},
        {"15,555", forma},     {"1500,", forma},       {"1e6", forma},          {"$1500", forma},
        {"0", "debe ser mayor que cero"},              {"-5", "debe ser mayor que cero"},
        {"0,00", "debe ser mayor que cero"},           {"99999999999999999999", "es demasiado grande"},
    };
    const plat::FormatSettings coma;
    for (const Caso& c : casos) {
        try {
            CuotaSolicitada::LeerCentavos(c.texto, coma);
            // Without this line, a call that returned normally would let the case pass, since the
            // message is only compared in the catch.
            ADD_FAILURE() << c.texto << " leída";
        } catch (const plat::EConvertError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("La cuota «") + c.texto + "» no es un valor válido: " + c.porque);
        }
    }
}

TEST(CuotaSolicitadaTest, TheAvailableAmountCountsInWholePesos)
{
    // As "%2.0m" prints it: half a peso rounds away from zero.
    EXPECT_EQ(CuotaSolicitada::CentavosDisponibles(1009700.4999L), 100970000);
    // The result is in cents but always ends in 00: 1009700.5 becomes 1009701 pesos, then
    // 100970100. On the negative side -20.5 becomes -21 pesos, then -2100.
    EXPECT_EQ(CuotaSolicitada::CentavosDisponibles(1009700.5L), 100970100);
    EXPECT_EQ(CuotaSolicitada::CentavosDisponibles(-20.5L), -2100);
    EXPECT_TRUE(CuotaSolicitada::Comparar(100, 100).cabe);
    // The requested amount goes first and the available one second, so diferencia is the excess,
    // 101 - 100 = 1 cent.
    EXPECT_EQ(CuotaSolicitada::Comparar(101, 100).diferencia, 1);
    // With a negative amount available not even one cent fits.
    EXPECT_FALSE(CuotaSolicitada::Comparar(1, -2100).cabe);
    EXPECT_EQ(CuotaSolicitada::TextoCentavos(150000050), "1500000.50");
    EXPECT_EQ(CuotaSolicitada::TextoCentavos(7), "0.07");
}

}  // namespace
