// A provider answer is bounded in rows and bytes while it is read: past a
// limit the read fails with a message naming the option, and the
// connection goes on answering.

#include "test_ProviderSupport.h"

#include "server/providers/ProviderRecords.h"

using namespace servertest;

namespace {

class RecordsBoundTest : public ProviderTest {
protected:
    server::RecordsAnswer fetch(const server::RecordsLimits& limits)
    {
        return server::FetchRecords(
            *db, "SELECT COD_EMPL, NOM_EMPL, APE_EMPL FROM BI_EMPLE ORDER BY COD_EMPL",
            [](const std::vector<std::string>&) { return std::vector<plat::Variant>{}; }, -1, {}, limits);
    }
};

TEST_P(RecordsBoundTest, AnswerPastItsLimitIsRefusedAndTheConnectionGoesOn)
{
    const server::RecordsAnswer all = fetch({});
    ASSERT_GT(all.rows, 3);
    const struct {
        const char* name;
        server::RecordsLimits limits;
        std::string message;  // "" when the answer passes
    } cases[] = {
        {"RowsAtTheLimit", {all.rows, 0}, ""},
        {"OneRowPast", {all.rows - 1, 0},
         "La respuesta excede el límite de " + std::to_string(all.rows - 1) +
             " filas (opción --max-rows del servidor de aplicaciones): restrinja la consulta"},
        {"BytesOfThePacket", {0, all.packet.size()}, ""},
        {"BytesOfAFewRows", {0, 400},
         "La respuesta excede el límite de 400 bytes (opción --max-answer-bytes del servidor de aplicaciones): "
         "restrinja la consulta"},
        // The estimate while reading passes; the built packet does not.
        {"PacketJustPast", {0, all.packet.size() - 1}, "límite de " + std::to_string(all.packet.size() - 1) + " bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string error = DatabaseErrorOf([&] { fetch(c.limits); });
        if (c.message.empty())
            EXPECT_EQ(error, "");
        else
            EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(fetch({}).packet, all.packet);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, RecordsBoundTest, testing::ValuesIn(AllBackends()), BackendName);

}  // namespace
