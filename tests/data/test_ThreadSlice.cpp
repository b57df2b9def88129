// The thread slice's text both ways: the keys the client writes come back
// as the same keys, the text is the one the server has always read, and
// anything but key conditions is refused before any SQL sees it.

#include "data/ThreadSlice.h"

#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using data::ContractKey;
using data::ThreadSlice;

// --- Both ways ---

const std::string kKnownText = "/*FILTROHILO_INIC*/\r\n((B.COD_EMPL=1001) and (B.NRO_CONT='0001'))\r\n"
                               "or ((B.COD_EMPL=1002) and (B.NRO_CONT='O''BRIEN'))\r\n/*FILTROHILO_FINA*/";
// The second contract holds one quote here and a doubled one in kKnownText, so the pair pins the
// escaping as well as the layout.
const std::vector<ContractKey> kKnownKeys = {{1001, "0001"}, {1002, "O'BRIEN"}};

// Encode and Decode are each compared with a fixed literal rather than with each other, so a
// matching mistake in both would still show.
TEST(ThreadSliceWire, KnownTextBothWays)
{
    EXPECT_EQ(ThreadSlice::Encode(kKnownKeys), kKnownText);
    EXPECT_EQ(ThreadSlice::Decode(kKnownText), kKnownKeys);
    // No keys give no text at all, not a pair of markers with nothing between them.
    EXPECT_EQ(ThreadSlice::Encode({}), "");
}

struct RoundTrip {
    const char* name;
    std::vector<ContractKey> keys;
    // True when Encode must still write the keys and only Decode rejects the text: for these rows
    // the limits are enforced on reading.
    bool refused;
};

TEST(ThreadSliceWire, RoundTrip)
{
    // The limits come in pairs: an employee code of 18 digits passes and one of 19 does not, a
    // contract of 12 characters passes and one of 13 does not. Twelve Ñ take 24 bytes in UTF-8, so
    // a limit counted in bytes would fail that row.
    const RoundTrip cases[] = {
        {"one key", {{1, "A"}}, false},
        {"many keys, quotes and an empty contract", {{7, "X"}, {1001, "O'BRIEN"}, {3, ""}, {2, "A'' OR ''1"}}, false},
        {"largest employee code", {{999999999999999999, "1"}}, false},
        {"contract of 12 characters", {{5, "ABCDEFGHIJ12"}}, false},
        {"contract of 12 accented characters", {{5, "ÑÑÑÑÑÑÑÑÑÑÑÑ"}}, false},
        {"employee code of 19 digits", {{1000000000000000000, "1"}}, true},
        {"negative employee code", {{-1, "1"}}, true},
        {"contract of 13 characters", {{5, "ABCDEFGHIJ123"}}, true},
        {"contract with a line end", {{5, "A\r\nB"}}, true},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.name);
        // Encode runs outside EXPECT_THROW, so an exception from it fails the test even for a
        // refused row.
        const std::string text = ThreadSlice::Encode(c.keys);
        if (c.refused)
            EXPECT_THROW(ThreadSlice::Decode(text), plat::EConvertError);
        else
            EXPECT_EQ(ThreadSlice::Decode(text), c.keys);
    }
}

TEST(ThreadSliceWire, RowsCountOnePerLine)
{
    // Row joins its terms with "and" inside one outer pair of parentheses, while (A=2) and (A=3)
    // are handed to Rows as finished rows. The "or" goes at the start of each row after the first.
    const std::string rows = ThreadSlice::Rows({ThreadSlice::Row({"(A=1)", "(B='x')"}), "(A=2)", "(A=3)"});
    EXPECT_EQ(rows, "((A=1) and (B='x'))\r\nor (A=2)\r\nor (A=3)\r\n");
    EXPECT_EQ(ThreadSlice::RowCount(rows), 3);
}

// --- The thread filter ---

struct FilterCase {
    // Becomes the last part of the test's name, so it must be unique in the list and hold only
    // letters, digits or underscores.
    const char* name;
    std::string text;
    std::vector<ContractKey> keys;
};

class ThreadFilterTest : public testing::TestWithParam<FilterCase> {};

TEST_P(ThreadFilterTest, ReadsTheKeys)
{
    // The vectors are compared in order: keys must come back as the text lists them, a repeated
    // key only once. Blank text and markers alone give an empty list, not an error.
    EXPECT_EQ(ThreadSlice::Decode(GetParam().text), GetParam().keys);
}

INSTANTIATE_TEST_SUITE_P(
    Filters, ThreadFilterTest,
    testing::Values(
        FilterCase{"OneKey", "((B.COD_EMPL=1001) and (B.NRO_CONT='0001'))", {{1001, "0001"}}},
        FilterCase{"WrappedManyKeys",
                   "/*FILTROHILO_INIC*/\r\n((B.COD_EMPL=1001) and (B.NRO_CONT='0001'))\r\n"
                   "or ((B.COD_EMPL=1002) and (B.NRO_CONT='0001'))\r\nor ((B.COD_EMPL=7) and (B.NRO_CONT='X'))\r\n"
                   "/*FILTROHILO_FINA*/",
                   {{1001, "0001"}, {1002, "0001"}, {7, "X"}}},
        FilterCase{"TwelveCharacterContract", "((B.COD_EMPL=5) and (B.NRO_CONT='ABCDEFGHIJ12'))",
                   {{5, "ABCDEFGHIJ12"}}},
        FilterCase{"QuoteInside", "((B.COD_EMPL=5) and (B.NRO_CONT='O''BRIEN'))", {{5, "O'BRIEN"}}},
        FilterCase{"SqlInsideQuotesIsText", "((B.COD_EMPL=5) and (B.NRO_CONT='A'' OR ''1'))", {{5, "A' OR '1"}}},
        FilterCase{"TermsSwappedNoAliasAnyCase", " ( ( nro_cont = 'A' )  AND ( Cod_Empl = 9 ) ) OR ((X.COD_EMPL=1) and (X.NRO_CONT=''))",
                   {{9, "A"}, {1, ""}}},
        FilterCase{"DuplicateOnce", "((B.COD_EMPL=1) and (B.NRO_CONT='A')) or ((B.COD_EMPL=1) and (B.NRO_CONT='A'))",
                   {{1, "A"}}},
        FilterCase{"Blank", " \r\n", {}},
        FilterCase{"MarkersOnly", "/*FILTROHILO_INIC*/\r\n/*FILTROHILO_FINA*/", {}}),
    [](const testing::TestParamInfo<FilterCase>& row) { return std::string(row.param.name); });

TEST(ThreadFilterRefusal, AnythingButKeyConditionsIsRefused)
{
    // Both numbers of 19 digits in these tests would fit in an int64_t, so it is the digit limit
    // that refuses them and not an overflow. In the last row "order" merely begins with the
    // letters of the joining word "or".
    const std::pair<const char*, std::string> cases[] = {
        {"always true", "1=1"},
        {"or true appended", "((B.COD_EMPL=1) and (B.NRO_CONT='A')) or 1=1"},
        {"or inside a term", "((B.COD_EMPL=1 OR 1=1) and (B.NRO_CONT='A'))"},
        {"statement after", "((B.COD_EMPL=1) and (B.NRO_CONT='A')); DROP TABLE NM_CONTR"},
        {"comment", "((B.COD_EMPL=1) and (B.NRO_CONT='A')) -- x"},
        {"subselect", "((B.COD_EMPL=(SELECT 1)) and (B.NRO_CONT='A'))"},
        {"other column", "((B.COD_EMPR=1) and (B.NRO_CONT='A'))"},
        {"same column twice", "((B.NRO_CONT='B') and (B.NRO_CONT='A'))"},
        {"employee only", "(B.COD_EMPL=1)"},
        {"unterminated quote", "((B.COD_EMPL=1) and (B.NRO_CONT='A))"},
        {"quote closed early", "((B.COD_EMPL=1) and (B.NRO_CONT='A' OR '1'='1'))"},
        {"contract of 13 characters", "((B.COD_EMPL=1) and (B.NRO_CONT='ABCDEFGHIJ123'))"},
        {"employee as text", "((B.COD_EMPL='1') and (B.NRO_CONT='A'))"},
        {"negative employee", "((B.COD_EMPL=-1) and (B.NRO_CONT='A'))"},
        {"employee of 19 digits", "((B.COD_EMPL=1234567890123456789) and (B.NRO_CONT='A'))"},
        {"missing or", "((B.COD_EMPL=1) and (B.NRO_CONT='A')) ((B.COD_EMPL=2) and (B.NRO_CONT='A'))"},
        {"trailing or", "((B.COD_EMPL=1) and (B.NRO_CONT='A')) or"},
        {"extra parenthesis", "((B.COD_EMPL=1) and (B.NRO_CONT='A')))"},
        {"control character", std::string("((B.COD_EMPL=1) and (B.NRO_CONT='A\nB'))")},
        {"word glued to or", "((B.COD_EMPL=1) and (B.NRO_CONT='A')) order by 1"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        // A try block instead of EXPECT_THROW, because the message is checked as well as the type.
        try {
            ThreadSlice::Decode(text);
            // ADD_FAILURE lets the loop go on to the remaining texts, where FAIL would leave the
            // test at the first one accepted.
            ADD_FAILURE() << "accepted";
        } catch (const plat::EConvertError& e) {
            // rfind with position 0 can only match at the start, so this asks for the prefix and
            // leaves the rest of the message free.
            EXPECT_EQ(std::string(e.what()).rfind("Filtro del hilo inválido: ", 0), 0u) << e.what();
        }
    }
}

}  // namespace
