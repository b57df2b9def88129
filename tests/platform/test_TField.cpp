/*
 * Checks how a dataset's fields convert, limit, format and refuse values. The fixture builds a
 * dataset with one field of each kind under test and leaves it on a freshly appended row, so a
 * test can assign at once and nothing is posted. Values go in through one setter and are read back
 * through several getters, which shows the conversion between kinds as well as the storage.
 * Expected texts use the session's Spanish conventions: a comma for decimals, a point for
 * thousands, day before month. The last test builds its own dataset, as it looks only at field
 * properties.
 */
#include "platform/Exception.h"
#include "platform/FormatSettings.h"
#include "platform/TClientDataSet.h"

#include <gtest/gtest.h>

#include <string>

using namespace plat;

namespace {

// The dataset is built anew for each test, so handlers, masks and flags set on a field in one test
// don't reach the next.
class Fields : public ::testing::Test {
protected:
    void SetUp() override
    {
        ds.AddField("S", ftString, 5);
        ds.AddField("I", ftSmallint);
        ds.AddField("L", ftLargeint);
        ds.AddField("F", ftFloat);
        ds.AddField("C", ftCurrency);
        ds.AddField("B", ftBCD).SetPrecision(18);
        ds.AddField("D", ftDate);
        ds.AddField("T", ftDateTime);
        ds.AddField("X", ftBoolean);
        ds.AddField("M", ftMemo);
        ds.CreateDataSet();
        // Fields take values only while a row is being edited; the appended row also starts with
        // its fields null, which the null test relies on.
        ds.Append();
    }
    TField& f(const char* name) { return ds.FieldByName(name); }
    TClientDataSet ds;
};

// The width counts characters, so a UTF-8 text may hold more bytes than its size: "ÁÉÍÓÚÑ" is 6
// letters in 12 bytes, and the 5 letters kept take 10 bytes. A cut made by bytes could split a
// letter in two.
TEST_F(Fields, StringIsCutToSizeInCharactersNotBytes)
{
    const struct {
        const char* name;
        const char* given;
        const char* stored;
    } cases[] = {
        {"ascii longer than size", "ABCDEFG", "ABCDE"},
        {"accents count once", "ÁÉÍÓÚÑ", "ÁÉÍÓÚ"},
        {"exact size kept", "ÑÑÑÑÑ", "ÑÑÑÑÑ"},
        {"trailing blanks kept", "ab  ", "ab  "},
        {"empty is not null", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty text stored in a string field is a value, not null; in a number field it clears
        // the field instead.
        f("S").SetAsString(c.given);
        EXPECT_EQ(f("S").AsString(), c.stored);
        EXPECT_FALSE(f("S").IsNull());
    }
    f("M").SetAsString(std::string(5000, 'm'));  // memos have no width
    EXPECT_EQ(f("M").AsString().size(), 5000u);
}

// A null reads as zero, false or empty text through the typed getters without raising, so only
// IsNull and AsVariant tell it from a real zero.
TEST_F(Fields, NullFieldsReadAsZeroValues)
{
    for (const char* name : {"S", "I", "F", "C", "B", "D", "X"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(f(name).IsNull());
        EXPECT_EQ(f(name).AsString(), "");
        EXPECT_EQ(f(name).AsInteger(), 0);
        EXPECT_EQ(f(name).AsFloat(), 0.0);
        EXPECT_FALSE(f(name).AsBoolean());
        EXPECT_TRUE(f(name).AsVariant().IsNull());
        EXPECT_EQ(f(name).DisplayText(), "");
    }
}

TEST_F(Fields, TextConvertsWithTheSessionsDecimalMark)
{
    f("F").SetAsString("1234,5");
    EXPECT_DOUBLE_EQ(f("F").AsFloat(), 1234.5);
    EXPECT_EQ(f("F").AsString(), "1234,5");
    f("I").SetAsString(" 42 ");
    EXPECT_EQ(f("I").AsInteger(), 42);
    // The variant carries the field's own type, whatever kind of value was assigned: here a text
    // became a SmallInt.
    EXPECT_EQ(f("I").AsVariant().Type(), VarType::SmallInt);
    f("I").SetAsString("");  // blank clears a number
    EXPECT_TRUE(f("I").IsNull());
    // In ten-thousandths this is 123456.5, an exact half: rounding to even would give 123456, so
    // the expected 123457 tells the two rules apart.
    f("B").SetAsString("12,34565");
    EXPECT_EQ(f("B").AsCurrency().scaled, 123457);  // four decimals, half away from zero
    f("D").SetAsString("31/12/2024");
    EXPECT_EQ(f("D").AsString(), "31/12/2024");
    f("X").SetAsString("true");
    EXPECT_TRUE(f("X").AsBoolean());
    f("S").SetAsInteger(123);
    EXPECT_EQ(f("S").AsString(), "123");
    EXPECT_EQ(f("S").AsInteger(), 123);
}

// The whole message is compared, since it has to quote the value and name the field. The lambdas
// capture nothing, so they convert to the plain function pointers of the table and get the dataset
// as an argument.
TEST_F(Fields, BadValuesRaiseNamingTheField)
{
    const struct {
        const char* name;
        void (*assign)(TClientDataSet&);
        const char* message;
    } cases[] = {
        {"text into an integer", [](TClientDataSet& d) { d.FieldByName("I").SetAsString("12a"); },
         "'12a' no es un valor entero válido para el campo 'I'"},
        {"text into a float", [](TClientDataSet& d) { d.FieldByName("F").SetAsString("1.5"); },
         "'1.5' no es un valor de punto flotante válido para el campo 'F'"},
        {"smallint overflow", [](TClientDataSet& d) { d.FieldByName("I").SetAsInteger(32768); },
         "32768 no es un valor válido para el campo 'I'. El rango permitido es de -32768 a 32767"},
        {"float rounds then overflows", [](TClientDataSet& d) { d.FieldByName("I").SetAsFloat(32767.5); },
         "32767,5 no es un valor válido para el campo 'I'. El rango permitido es de -32768 a 32767"},
        {"boolean text", [](TClientDataSet& d) { d.FieldByName("X").SetAsString("quizá"); },
         "'quizá' no es un valor booleano válido para el campo 'X'"},
        {"boolean into a number", [](TClientDataSet& d) { d.FieldByName("F").SetAsBoolean(true); },
         "No se puede acceder al campo 'F' como tipo Boolean"},
    };
    // The cases share one row, which works because each assignment is expected to raise.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.assign(ds);
            ADD_FAILURE() << "no exception";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // A bad date stands apart from the table because it is expected as EConvertError.
    EXPECT_THROW(f("D").SetAsString("32/01/2024"), EConvertError);
}

// An exact half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4, where rounding away from
// zero would give 3 for the first.
TEST_F(Fields, FloatsToIntegersRoundHalfToEven)
{
    f("I").SetAsFloat(2.5);
    EXPECT_EQ(f("I").AsInteger(), 2);
    f("I").SetAsFloat(3.5);
    EXPECT_EQ(f("I").AsInteger(), 4);
    // INT64_MAX has no exact double, so it comes back unchanged only if the value never passes
    // through floating point.
    f("L").SetAsLargeInt(INT64_MAX);
    EXPECT_EQ(f("L").AsLargeInt(), INT64_MAX);
}

// The whole part of a date value is the day and the fraction the time: 45000.75 is 18:00 of day
// 45000. The date field keeps 45000, the date-time field both parts.
TEST_F(Fields, DateFieldDropsTheTimeOfDay)
{
    f("D").SetAsDateTime(45000.75);
    EXPECT_EQ(f("D").AsDateTime(), 45000.0);
    f("T").SetAsDateTime(45000.75);
    EXPECT_EQ(f("T").AsDateTime(), 45000.75);
    EXPECT_EQ(f("T").AsVariant().Type(), VarType::Date);
}

TEST_F(Fields, DisplayTextUsesHandlerThenFormatThenPlainText)
{
    f("F").SetAsFloat(1234.567);
    EXPECT_EQ(f("F").DisplayText(), "1234,567");
    // In a mask the comma asks for grouping and the point marks the decimals, whatever the session
    // uses; the result then shows the session's marks, so 1234.567 reads "1.234,57".
    f("F").DisplayFormat = "#,##0.00";
    EXPECT_EQ(f("F").DisplayText(), "1.234,57");
    EXPECT_EQ(f("F").Text(), "1.234,57");  // the display mask stands in for the edit mask
    f("F").EditFormat = "0.0";
    EXPECT_EQ(f("F").Text(), "1234,6");
    f("F").SetAsFloat(-2);
    // The part after the semicolon serves negative numbers and supplies their sign itself, so -2
    // shows as "(2,00)" with no minus.
    f("F").DisplayFormat = "##0.00;(##0.00)";
    EXPECT_EQ(f("F").DisplayText(), "(2,00)");
    f("D").SetAsDateTime(45000);
    f("D").DisplayFormat = "yyyy-mm-dd";
    EXPECT_EQ(f("D").DisplayText(), "2023-03-15");
    // No mask is set here: a currency field falls back on the session's money format, unlike the
    // plain float above.
    f("C").SetAsFloat(1500);
    EXPECT_EQ(f("C").DisplayText(), "$ 1.500,00");
    f("S").SetAsString("T");
    // The handler replaces the text altogether. DisplayText calls it with displayText true and
    // Text with false, so the user sees a description while editing still works on the stored "T".
    f("S").OnGetText = [](TField& field, std::string& text, bool displayText) {
        text = displayText && field.AsString() == "T" ? "Tradicional" : field.AsString();
    };
    EXPECT_EQ(f("S").DisplayText(), "Tradicional");
    EXPECT_EQ(f("S").Text(), "T");
}

// OnValidate runs when the new value can already be read from the field, so the handler tests -1
// and not 5. If it throws, the earlier value is put back and OnChange isn't called, which is why
// the count stays at 1.
TEST_F(Fields, ValidateCanRefuseAndChangeFollows)
{
    int changes = 0;
    f("I").OnValidate = [](TField& field) {
        if (field.AsInteger() < 0)
            throw EDatabaseError("negativo");
    };
    f("I").OnChange = [&changes](TField&) { ++changes; };
    f("I").SetAsInteger(5);
    EXPECT_THROW(f("I").SetAsInteger(-1), EDatabaseError);
    EXPECT_EQ(f("I").AsInteger(), 5);  // the old value is back
    EXPECT_EQ(changes, 1);
    // SetText hands the typed text to this handler, which must store something itself; the length
    // of "abc" gives 3.
    f("I").OnSetText = [](TField& field, const std::string& text) { field.SetAsInteger(int(text.size())); };
    f("I").SetText("abc");
    EXPECT_EQ(f("I").AsInteger(), 3);
}

TEST_F(Fields, ReadOnlyFieldRefusesAssignment)
{
    f("S").ReadOnly = true;
    EXPECT_THROW(f("S").SetAsString("x"), EDatabaseError);
    EXPECT_TRUE(f("S").IsNull());
}

// The variant's kind picks the conversion: an integer widens to 7.0, a boolean becomes the text
// "True", and Null clears the field even after it held a value.
TEST_F(Fields, VariantAssignmentFollowsTheValuesKind)
{
    f("F").SetAsVariant(Variant(int32_t{7}));
    EXPECT_EQ(f("F").AsFloat(), 7.0);
    f("S").SetAsVariant(Variant(true));
    EXPECT_EQ(f("S").AsString(), "True");
    f("S").SetAsVariant(Variant::Null());
    EXPECT_TRUE(f("S").IsNull());
    f("T").SetAsVariant(Variant::FromDate(45000.5));
    EXPECT_EQ(f("T").AsDateTime(), 45000.5);
}

// The properties are readable before CreateDataSet is called. The first reference is still used
// after the second AddField, so adding a field must not move those already there.
TEST(FieldProperties, DefaultsFollowTheFieldsKind)
{
    TClientDataSet ds;
    TField& name = ds.AddField("NOM_EMPL", ftString, 25);
    TField& value = ds.AddField("SUE_BASI", ftFloat);
    // Without a label of its own a field shows its name.
    EXPECT_EQ(name.DisplayLabel(), "NOM_EMPL");
    name.SetDisplayLabel("Nombre");
    EXPECT_EQ(name.DisplayLabel(), "Nombre");
    EXPECT_EQ(name.DisplayWidth(), 25);
    EXPECT_EQ(name.Alignment(), taLeftJustify);
    EXPECT_EQ(value.Alignment(), taRightJustify);
    EXPECT_TRUE(name.Visible);
    EXPECT_FALSE(value.ProviderFlags.Contains(pfInKey));
    value.ProviderFlags.Include(pfInKey);
    EXPECT_TRUE(value.ProviderFlags.Contains(pfInKey));
    // Positions count from zero, so the second field added has index 1.
    EXPECT_EQ(value.Index(), 1);
    EXPECT_EQ(value.DataIndex(), 1);
}

}  // namespace
