// The JSON rows as the library itself would write them, byte for byte:
// every kind of value, the numbers and texts whose spelling is easy to get
// wrong, and the keys' order.

#include "cli/JsonRowWriter.h"

#include "platform/Exception.h"
#include "platform/TClientDataSet.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

namespace {

using plat::Variant;

// The writer the command had: an object per row, dumped.
std::string LibraryRows(plat::TClientDataSet& ds)
{
    // An empty dataset skips the loop and gives "[" plus "\n]", so the result is "[\n]".
    std::string out = "[";
    bool first = true;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        nlohmann::json row = nlohmann::json::object();
        // Fields are visited in their declared order, but a plain nlohmann object keeps its keys
        // sorted, so the dumped row comes out in key order.
        for (int i = 0; i < ds.FieldCount(); ++i) {
            const plat::TField& f = ds.Fields(i);
            nlohmann::json& v = row[f.FieldName()];
            // Null is tested before the type, so a null field of whatever type becomes a JSON null
            // and no typed read takes place.
            if (f.IsNull())
                v = nullptr;
            else if (f.DataType() == plat::ftDate) {
                // A date goes out as text with zero-padded parts: 31 December 1999 gives
                // "1999-12-31".
                const plat::DateParts p = plat::DecodeDate(f.AsDateTime());
                char text[32];
                std::snprintf(text, sizeof text, "%04d-%02d-%02d", p.year, p.month, p.day);
                v = text;
            } else if (f.DataType() == plat::ftInteger || f.DataType() == plat::ftSmallint)
                v = f.AsLargeInt();
            else if (f.DataType() == plat::ftFloat || f.DataType() == plat::ftCurrency)
                v = f.AsFloat();
            else if (f.DataType() == plat::ftBoolean)
                v = f.AsBoolean();
            else
                v = f.AsString();
        }
        // The separator goes in front of the row, so no comma trails the last one. dump() without
        // arguments is compact and leaves non-ASCII characters as they are.
        out += (first ? "\n " : ",\n ") + row.dump();
        first = false;
    }
    return out + "\n]";
}

std::string WriterRows(plat::TClientDataSet& ds)
{
    // The inner scope ends the writer before the stream is read, so whatever its destructor may
    // still do is already in the text.
    std::ostringstream out;
    {
        cli::JsonRowWriter writer(out);
        writer.WriteRows(ds);
    }
    return out.str();
}

class JsonRows : public testing::Test {
protected:
    void SetUp() override
    {
        // Declared out of key order: the keys still come sorted.
        ds.AddField("VAL_INGR", plat::ftFloat);
        ds.AddField("NOM_EMPL", plat::ftString, 60);
        ds.AddField("COD_EMPL", plat::ftInteger);
        ds.AddField("FEC_INGR", plat::ftDate);
        ds.AddField("IND_SIND", plat::ftBoolean);
        ds.AddField("COD_EMPR", plat::ftSmallint);
        ds.AddField("VAL_MONE", plat::ftCurrency);
        ds.AddField("Ab", plat::ftInteger);
        ds.CreateDataSet();
    }
    // COD_EMPR and Ab are not set here, so they stay null in each row added.
    void Add(double value, const std::string& name)
    {
        ds.Append();
        ds.FieldByName("VAL_INGR").SetAsFloat(value);
        ds.FieldByName("NOM_EMPL").SetAsString(name);
        // Starts near the bottom of the 32-bit range, -2147483647 for a count of 0, and grows with
        // the count, so the sum cannot overflow.
        ds.FieldByName("COD_EMPL").SetAsInteger(-2147483647 + ds.RecordCount());
        ds.FieldByName("FEC_INGR").SetAsDateTime(plat::EncodeDate(1999, 12, 31));
        ds.FieldByName("IND_SIND").SetAsBoolean(ds.RecordCount() % 2 == 0);
        ds.FieldByName("VAL_MONE").SetAsVariant(Variant(1234.5678));
        ds.Post();
    }

    plat::TClientDataSet ds;
};

TEST_F(JsonRows, EveryValueSpelledAsTheLibrarySpellsIt)
{
    // Includes negative zero, the smallest subnormal, the largest finite double and 0.1 + 0.2,
    // which needs 17 digits. NaN and infinity have no JSON number, and the library dumps them as
    // null.
    const double numbers[] = {0.0,       -0.0,      0.08,    1e-5,     0.1 + 0.2, 100.0, 1234.5,  123456789012345680.0,
                              1e15,      1e16,      1e21,    1e-7,     5e-324,    1.7976931348623157e308,
                              -0.000123, 2.5e-300,  1.0 / 3, 299792458, std::nan(""), std::numeric_limits<double>::infinity()};
    // Control characters below 0x20 must be escaped, while 0x7f and the slash in "</script>" need
    // not be. The last character of the accented text takes four bytes in UTF-8.
    const char* const texts[] = {"", "plano", "comillas \" y \\ barra", "\b\f\n\r\t", "\x01\x1f\x7f", "ñandú € 𝄞",
                                 "</script>"};
    // Twenty numbers over seven texts: the index wraps, so row 7 takes the first text again and
    // each text is used at least twice.
    int i = 0;
    for (const double n : numbers)
        Add(n, texts[i++ % std::size(texts)]);
    ds.Append();  // every field null
    ds.Post();
    EXPECT_EQ(WriterRows(ds), LibraryRows(ds));
}

// Without the currency field every value can be read as stored: the rows
// go in blocks formatted side by side, still in the index's order.
TEST_F(JsonRows, RowsFormattedInBlocksKeepTheirOrder)
{
    plat::TClientDataSet plain;
    plain.AddField("COD_EMPL", plat::ftInteger);
    plain.AddField("NOM_EMPL", plat::ftString, 60);
    plain.AddField("FEC_INGR", plat::ftDate);
    plain.AddField("VAL_INGR", plat::ftFloat);
    plain.AddField("IND_SIND", plat::ftBoolean);
    plain.SetIndexFieldNames("VAL_INGR");
    plain.CreateDataSet();
    // Three full blocks and a short one of 5 rows, so both block edges and an incomplete last
    // block are covered.
    const std::size_t rows = 3 * cli::JsonRowWriter::kBlockRows + 5;
    for (std::size_t i = 0; i < rows; ++i) {
        plain.Append();
        plain.FieldByName("COD_EMPL").SetAsInteger(static_cast<int>(i));
        // Rows 0, 7, 14 and so on keep a null name; the others alternate between a quote with
        // accents and a tab, both of which need care when escaped.
        if (i % 7 != 0)
            plain.FieldByName("NOM_EMPL").SetAsString(i % 2 ? "ñandú \"" + std::to_string(i) : "x\ty");
        plain.FieldByName("FEC_INGR").SetAsDateTime(40000 + static_cast<double>(i));
        // Scatters the index key away from insertion order: rows 0, 1 and 2 get 0, 919/3 and
        // 838/3. The remainders repeat after 1000 rows, so a larger set also has equal keys.
        // Thirds mostly need many digits.
        plain.FieldByName("VAL_INGR").SetAsFloat(static_cast<double>((i * 7919) % 1000) / 3.0);
        plain.FieldByName("IND_SIND").SetAsBoolean(i % 3 == 0);
        plain.Post();
    }
    // Adds up the counts the writer reports; the total must equal the rows however they were
    // split.
    std::size_t heard = 0;
    std::ostringstream out;
    {
        cli::JsonRowWriter writer(out);
        writer.WriteRows(plain, [&heard](std::size_t n) { heard += n; });
    }
    EXPECT_EQ(out.str(), LibraryRows(plain));
    EXPECT_EQ(heard, rows);

    plain.Append();
    // 0xC3 opens a two-byte sequence and "(" cannot continue it, so this one row must make the
    // whole write throw.
    plain.FieldByName("NOM_EMPL").SetAsString("\xc3(");
    plain.Post();
    EXPECT_THROW(WriterRows(plain), plat::Exception);
}

TEST_F(JsonRows, AnEmptyOrClosedDatasetIsAnEmptyList)
{
    EXPECT_EQ(WriterRows(ds), "[\n]");
    // Never created, unlike the fixture's dataset, which is open but has no rows.
    plat::TClientDataSet closed;
    EXPECT_EQ(WriterRows(closed), "[\n]");
}

TEST_F(JsonRows, ATextThatIsNotUtf8IsRefusedInSpanish)
{
    // In turn: a byte UTF-8 never uses, a sequence cut short, an encoded surrogate, and an
    // overlong form of "/".
    for (const char* bad : {"\xff", "a\xc3", "\xed\xa0\x80", "\xc0\xaf"}) {
        // Leaves one row per case, so the previous bad text cannot be the one that raises the
        // error.
        ds.EmptyDataSet();
        Add(1, bad);
        try {
            WriterRows(ds);
            // Records the failure without leaving the test, so the remaining texts are still
            // tried.
            ADD_FAILURE() << "sin excepción";
        } catch (const plat::Exception& e) {
            EXPECT_STREQ(e.what(), "El campo NOM_EMPL tiene un texto que no es UTF-8 válido");
        }
    }
}

}  // namespace
