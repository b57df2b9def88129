/*
 * Checks the XML text form of a dataset in both directions: saving, loading, refusing bad input
 * and exchanging deltas. The helpers build packets from fragments, fill a dataset with awkward
 * values and turn a raised EDatabaseError into its message, so that most tests come down to
 * comparing strings. Round trips compare stored rows by position, while the parameterised suites
 * feed one packet per case through the same assertions. A rule that runs through the file is that
 * a load either leaves the dataset open or raises and leaves it closed. The delta tests first
 * merge the change log, so that later edits are the only changes written.
 */
#include "platform/DataPacket.h"

#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "platform/StrUtils.h"
#include "platform/TClientDataSet.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace plat;

namespace {

// The fragments are spliced in without escaping, so a case can put broken markup exactly where it
// wants it. Everything but the fragments is valid, which leaves the fragment as the cause of a
// refusal.
std::string packet(std::string_view fields, std::string_view rows, std::string_view params = "<PARAMS/>")
{
    return std::string(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><DATAPACKET Version="2.0">)") +
           "<METADATA><FIELDS>" + std::string(fields) + "</FIELDS>" + std::string(params) + "</METADATA><ROWDATA>" +
           std::string(rows) + "</ROWDATA></DATAPACKET>";
}

std::string allBytes()
{
    // Holds each byte value once, including zero and bytes that are not valid UTF-8 in this order.
    // A blob must carry them unchanged.
    std::string bytes;
    // The counter is an int because an 8-bit one could never reach 256 and the loop would not end.
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    return bytes;
}

// One field of every kind the dataset has, but AutoInc (its values are the
// dataset's own to give).
void defineEveryKind(TClientDataSet& ds)
{
    // The order matters: the round trip test reads by position, with S at 0, N at 7 and BL at 13.
    // A field added in the middle shifts those numbers.
    TFieldDefs& d = ds.FieldDefs();
    d.Add("S", ftString, 40);
    d.Add("SI", ftSmallint);
    d.Add("I", ftInteger);
    d.Add("W", ftWord);
    d.Add("B", ftBoolean);
    d.Add("F", ftFloat);
    d.Add("C", ftCurrency);
    // For a BCD field the size argument is the number of decimals, so the total of 12 digits has
    // to be set separately on the returned definition.
    d.Add("N", ftBCD, 2).Precision = 12;
    d.Add("D", ftDate);
    d.Add("T", ftTime);
    d.Add("DT", ftDateTime);
    d.Add("L", ftLargeint);
    d.Add("M", ftMemo);
    d.Add("BL", ftBlob);
}

// Mixes what an attribute value must escape (quotes, & and <) with line breaks and a tab, which an
// XML reader would turn into spaces if they were written raw, and with letters beyond ASCII.
const std::string kAwkwardText = "Año \"1\" <a & b> 'c'\r\nlínea\t\\fin";

void appendEveryKind(TClientDataSet& ds)
{
    // The first of three rows gives every field a value, mostly at an edge of its type. The second
    // is all null and the third has empty strings, so that null and empty can be told apart after
    // loading.
    ds.Append();
    ds.FieldByName("S").SetAsString(kAwkwardText);
    // The next three values are limits: the smallest 16-bit signed, the largest 32-bit signed and
    // the largest 16-bit unsigned integer.
    ds.FieldByName("SI").SetAsInteger(-32768);
    ds.FieldByName("I").SetAsInteger(2147483647);
    ds.FieldByName("W").SetAsInteger(65535);
    ds.FieldByName("B").SetAsBoolean(true);
    // The sum is not the double nearest to 0.3. It prints as 0.30000000000000004, so a writer that
    // rounds to 15 digits would bring back a different value.
    ds.FieldByName("F").SetAsFloat(0.1 + 0.2);
    ds.FieldByName("C").SetAsFloat(1234.5678);
    ds.FieldByName("N").SetAsCurrency(Currency{-123456789});  // -12345.6789 rounds to the scale
    ds.FieldByName("D").SetAsDateTime(EncodeDate(1850, 7, 4));
    ds.FieldByName("T").SetAsDateTime(EncodeTime(14, 5, 9, 250));
    // This is the day before the zero day of TDateTime, so the date part is -1. For negative dates
    // the time fraction counts away from zero, which makes this moment about -1.25 and not -0.75.
    ds.FieldByName("DT").SetAsDateTime(CombineDateTime(EncodeDate(1899, 12, 29), EncodeTime(6, 0, 0, 1)));
    // One above the smallest 64-bit integer. It is far beyond what a double holds exactly, so any
    // detour through floating point would show.
    ds.FieldByName("L").SetAsLargeInt(-9223372036854775807LL);
    ds.FieldByName("M").SetAsString("memo\r\ncon ñ y <marcas>");
    ds.FieldByName("BL").SetAsString(allBytes());
    ds.Post();
    ds.Append();  // every field null
    ds.Post();
    ds.Append();
    ds.FieldByName("S").SetAsString("");
    ds.FieldByName("M").SetAsString("");
    ds.Post();
}

// Compares stored rows by index, so neither dataset's cursor moves. Names, types, sizes, nulls and
// values are covered, but not Precision or the field flags. A failed ASSERT leaves this function
// and not the calling test.
void expectSameRows(const TClientDataSet& a, const TClientDataSet& b)
{
    // Both counts must agree before the loops start, because they index b with the limits of a.
    ASSERT_EQ(a.DataFieldCount(), b.DataFieldCount());
    ASSERT_EQ(a.StoredRowCount(), b.StoredRowCount());
    for (int f = 0; f < a.DataFieldCount(); ++f) {
        SCOPED_TRACE(a.DataFields(f).FieldName());
        EXPECT_EQ(a.DataFields(f).FieldName(), b.DataFields(f).FieldName());
        EXPECT_EQ(a.DataFields(f).DataType(), b.DataFields(f).DataType());
        EXPECT_EQ(a.DataFields(f).Size(), b.DataFields(f).Size());
        for (std::size_t r = 0; r < a.StoredRowCount(); ++r) {
            SCOPED_TRACE(r);
            ASSERT_EQ(a.RowIsNull(r, f), b.RowIsNull(r, f));
            // Identical is used in place of a loose comparison, and the texts of both values are
            // printed when it fails.
            EXPECT_TRUE(a.RowValue(r, f).Identical(b.RowValue(r, f)))
                << a.RowValue(r, f).ToText() << " / " << b.RowValue(r, f).ToText();
        }
    }
}

// Catches EDatabaseError alone, so an exception of an unrelated type still escapes and fails the
// test. When nothing is raised the fixed text comes back, which no expected message matches, and
// the failure then shows that the load went through.
std::string errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const EDatabaseError& e) {
        return e.what();
    }
    return "(sin error)";
}

}  // namespace

// --- round trips ------------------------------------------------------------

TEST(DataPacket, EveryFieldKindRoundTrips)
{
    TClientDataSet source;
    defineEveryKind(source);
    source.CreateDataSet();
    appendEveryKind(source);

    const std::string xml = SaveDataPacket(source);
    TClientDataSet copy;
    LoadDataPacket(copy, xml);

    ASSERT_TRUE(copy.Active());
    expectSameRows(source, copy);
    // Precision is checked here because expectSameRows does not look at it. Item 7 is the BCD
    // field N.
    EXPECT_EQ(copy.FieldDefs().Items(7).Precision, 12);
    EXPECT_EQ(copy.RowString(0, 0), kAwkwardText);
    EXPECT_EQ(copy.RowString(0, 13), allBytes());
    EXPECT_TRUE(copy.RowIsNull(1, 0));
    EXPECT_FALSE(copy.RowIsNull(2, 0)) << "an empty string is not null";
    // Saving the copy must give the same text byte for byte. This also covers what the row
    // comparison leaves out, as far as the packet writes it.
    EXPECT_EQ(SaveDataPacket(copy), xml);
}

// Pins the exact output: a whole float is written without decimals, a date as eight digits, and
// WIDTH appears for the string alone. With no key and no order set, PARAMS is an empty element.
TEST(DataPacket, WriterEmitsOneLineWithDeclarationAndParams)
{
    TClientDataSet ds;
    ds.FieldDefs().Add("COD_EMPL", ftFloat);
    ds.FieldDefs().Add("NRO_CONT", ftString, 12);
    ds.FieldDefs().Add("FEC_INGR", ftDate);
    ds.CreateDataSet();
    ds.Append();
    ds.FieldByName("COD_EMPL").SetAsFloat(1001);
    ds.FieldByName("NRO_CONT").SetAsString("0001");
    ds.FieldByName("FEC_INGR").SetAsDateTime(EncodeDate(2020, 1, 1));
    ds.Post();
    EXPECT_EQ(SaveDataPacket(ds),
              R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><DATAPACKET Version="2.0"><METADATA>)"
              R"(<FIELDS><FIELD attrname="COD_EMPL" fieldtype="r8"/><FIELD attrname="NRO_CONT" fieldtype="string" )"
              R"(WIDTH="12"/><FIELD attrname="FEC_INGR" fieldtype="date"/></FIELDS><PARAMS/></METADATA><ROWDATA>)"
              R"(<ROW COD_EMPL="1001" NRO_CONT="0001" FEC_INGR="20200101"/></ROWDATA></DATAPACKET>)");
}

// Fields are listed by their position counted from 1. With A, B and C, a key on A and C gives "1
// 3", and the index "C;B" gives "3 2", in index order and not in field order.
TEST(DataPacket, ParamsCarryKeyAndOrder)
{
    TClientDataSet ds;
    ds.FieldDefs().Add("A", ftInteger);
    ds.FieldDefs().Add("B", ftInteger);
    ds.FieldDefs().Add("C", ftString, 5);
    ds.CreateDataSet();
    ds.FieldByName("A").ProviderFlags.Include(pfInKey);
    ds.FieldByName("C").ProviderFlags.Include(pfInKey);
    ds.SetIndexFieldNames("C;B");
    const std::string xml = SaveDataPacket(ds);
    EXPECT_NE(xml.find(R"(<PARAMS PRIMARY_KEY="1 3" DEFAULT_ORDER="3 2"/>)"), std::string::npos) << xml;

    TClientDataSet copy;
    LoadDataPacket(copy, xml);
    EXPECT_TRUE(copy.FieldByName("A").ProviderFlags.Contains(pfInKey));
    EXPECT_FALSE(copy.FieldByName("B").ProviderFlags.Contains(pfInKey));
    EXPECT_TRUE(copy.FieldByName("C").ProviderFlags.Contains(pfInKey));
}

// Rows store values as attributes, and an attribute name cannot contain a space. "VAL ACUM"
// therefore travels as VAL_ACUM with its real name in fieldname. That collides with the second
// field, and RowState with the attribute that deltas use, so the round trip has to keep all three
// values apart.
TEST(DataPacket, NamesXmlCannotHoldTravelInFieldname)
{
    TClientDataSet ds;
    ds.FieldDefs().Add("VAL ACUM", ftInteger);
    ds.FieldDefs().Add("VAL_ACUM", ftInteger);
    ds.FieldDefs().Add("RowState", ftInteger);
    ds.CreateDataSet();
    ds.Append();
    ds.FieldByName("VAL ACUM").SetAsInteger(1);
    ds.FieldByName("VAL_ACUM").SetAsInteger(2);
    ds.FieldByName("RowState").SetAsInteger(3);
    ds.Post();
    const std::string xml = SaveDataPacket(ds);
    EXPECT_NE(xml.find(R"(attrname="VAL_ACUM" fieldname="VAL ACUM")"), std::string::npos) << xml;

    TClientDataSet copy;
    LoadDataPacket(copy, xml);
    expectSameRows(ds, copy);
    // The real names must come back, not the attribute names that stood in for them.
    EXPECT_EQ(copy.DataFields(0).FieldName(), "VAL ACUM");
    EXPECT_EQ(copy.DataFields(2).FieldName(), "RowState");
}

// --- reading ------------------------------------------------------------------

TEST(DataPacket, IndentedMultiLinePacketLoads)
{
    // Line breaks and indentation between tags must be skipped, although other text in those
    // places is refused. The row leaves out OBS_ERVA, and a missing attribute reads as null.
    const std::string xml = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<DATAPACKET Version="2.0">
  <METADATA>
    <FIELDS>
      <FIELD attrname="COD_EMPL" fieldtype="r8"/>
      <FIELD attrname="NRO_CONT" fieldtype="string" WIDTH="12"/>
      <FIELD attrname="OBS_ERVA" fieldtype="string" WIDTH="512"/>
      <FIELD attrname="FEC_INGR" fieldtype="date"/>
    </FIELDS>
    <PARAMS/>
  </METADATA>
  <ROWDATA>
    <ROW COD_EMPL="1001" NRO_CONT="0001" FEC_INGR="20200101"/>
  </ROWDATA>
</DATAPACKET>
)";
    TClientDataSet ds;
    LoadDataPacket(ds, xml);
    ASSERT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.FieldByName("COD_EMPL").DataType(), ftFloat);
    EXPECT_EQ(ds.FieldByName("COD_EMPL").AsFloat(), 1001);
    EXPECT_EQ(ds.FieldByName("NRO_CONT").AsString(), "0001");
    EXPECT_EQ(ds.FieldByName("OBS_ERVA").Size(), 512);
    EXPECT_TRUE(ds.FieldByName("OBS_ERVA").IsNull());
    EXPECT_EQ(ds.FieldByName("FEC_INGR").AsDateTime(), EncodeDate(2020, 1, 1));
}

// Elements, attributes, type names and the row's field names all vary in case here. The second row
// spells Nom differently from the first, and the last two checks read the first row, where the
// cursor stands after loading.
TEST(DataPacket, NamesMatchWithoutRegardToCase)
{
    const std::string xml = R"(<datapacket version="2.0"><Metadata><fields>)"
                            R"(<field ATTRNAME="Cod" FIELDTYPE="I4"/>)"
                            R"(<Field AttrName="Nom" FieldType="STRING" width="3"/>)"
                            R"(</fields><params/></Metadata><RowData><row COD="7" nom="abc"/><Row Nom="x"/></RowData>)"
                            R"(</datapacket>)";
    TClientDataSet ds;
    LoadDataPacket(ds, xml);
    ASSERT_EQ(ds.RecordCount(), 2);
    EXPECT_EQ(ds.FieldByName("Cod").DataType(), ftInteger);
    EXPECT_EQ(ds.FieldByName("COD").AsInteger(), 7);
    EXPECT_EQ(ds.FieldByName("NOM").AsString(), "abc");
}

TEST(DataPacket, AcceptsPacketsWithoutDeclarationWithCommentsAndFieldParams)
{
    // Collects forms that are legal but differ from what the writer emits: a byte order mark,
    // comments, PARAM elements, single quotes, a separate end tag, a space before the slash and a
    // final line break. The last hex escape ends where it should because '<' is not a hex digit.
    const std::string xml = "\xEF\xBB\xBF<!-- servidor --><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                            "<FIELD attrname=\"A\" fieldtype=\"i4\"><PARAM Name=\"ORIGIN\" Value=\"T.A\" "
                            "Roundtrip=\"True\"/></FIELD></FIELDS><PARAMS LCID=\"1033\"><PARAM Name=\"X\"/></PARAMS>"
                            "</METADATA><ROWDATA><ROW A='1'></ROW><!-- fin --><ROW A=\"2\" /></ROWDATA></DATAPACKET>\n";
    TClientDataSet ds;
    LoadDataPacket(ds, xml);
    EXPECT_EQ(ds.RecordCount(), 2);
}

TEST(DataPacket, ReadsRawLineBreaksAndReferencesAsAnXmlReaderWould)
{
    // A raw line break inside an attribute value becomes a space, as XML prescribes, while one
    // written as &#10; stays a line break. That is why "a\nb" loads as "a b" but the break before
    // c survives.
    const std::string xml = packet(R"(<FIELD attrname="S" fieldtype="string" WIDTH="20"/>)",
                                   "<ROW S=\"a\nb&#10;c&#x9;&#233;&lt;\"/>");
    TClientDataSet ds;
    LoadDataPacket(ds, xml);
    EXPECT_EQ(ds.FieldByName("S").AsString(), "a b\nc\té<");
}

// The last three members are what the load should produce. For a string, size is the width in
// characters. For fixed, size is DECIMALS and precision is WIDTH, so WIDTH 15 with DECIMALS 2
// expects 2 and 15.
struct TypeCase {
    const char* name;
    const char* field;  // the FIELD attributes after attrname="X"
    TFieldType type;
    int size;
    int precision;
};

// GoogleTest finds this by argument lookup and prints the case name in place of the raw bytes of
// the struct.
void PrintTo(const TypeCase& c, std::ostream* os)
{
    *os << c.name;
}

class PacketTypes : public testing::TestWithParam<TypeCase> {};

TEST_P(PacketTypes, MapToFieldKinds)
{
    const TypeCase& c = GetParam();
    TClientDataSet ds;
    // The packet has no rows, so the result depends on the field declaration alone.
    LoadDataPacket(ds, packet(std::string("<FIELD attrname=\"X\" ") + c.field + "/>", ""));
    EXPECT_EQ(ds.DataFields(0).DataType(), c.type);
    EXPECT_EQ(ds.DataFields(0).Size(), c.size);
    EXPECT_EQ(ds.FieldDefs().Items(0).Precision, c.precision);
}

// Types without a field kind of their own go to a wider one that holds their whole range: ui1 and
// i1 into Smallint, ui4 into Largeint. A wide string gives its width in bytes, so 24 becomes 12
// characters. The names become part of the test names, so they must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    DataPacket, PacketTypes,
    testing::Values(TypeCase{"String", R"(fieldtype="string" WIDTH="12")", ftString, 12, 0},
                    TypeCase{"WideStringCountsTwoBytesPerCharacter", R"(fieldtype="string.uni" WIDTH="24")",
                             ftString, 12, 0},
                    TypeCase{"StringSubtypeIgnored", R"(fieldtype="string" SUBTYPE="FixedChar" WIDTH="2")",
                             ftString, 2, 0},
                    TypeCase{"I2", R"(fieldtype="i2")", ftSmallint, 0, 0},
                    TypeCase{"I4", R"(fieldtype="i4")", ftInteger, 0, 0},
                    TypeCase{"Autoinc", R"(fieldtype="i4" SUBTYPE="Autoinc")", ftAutoInc, 0, 0},
                    TypeCase{"I8", R"(fieldtype="i8")", ftLargeint, 0, 0},
                    TypeCase{"Ui2", R"(fieldtype="ui2")", ftWord, 0, 0},
                    TypeCase{"Ui1IntoSmallint", R"(fieldtype="ui1")", ftSmallint, 0, 0},
                    TypeCase{"I1IntoSmallint", R"(fieldtype="i1")", ftSmallint, 0, 0},
                    TypeCase{"Ui4IntoLargeint", R"(fieldtype="ui4")", ftLargeint, 0, 0},
                    TypeCase{"Boolean", R"(fieldtype="boolean")", ftBoolean, 0, 0},
                    TypeCase{"Float", R"(fieldtype="r8")", ftFloat, 0, 0},
                    TypeCase{"Money", R"(fieldtype="r8" SUBTYPE="Money")", ftCurrency, 0, 0},
                    TypeCase{"Fixed", R"(fieldtype="fixed" WIDTH="15" DECIMALS="2")", ftBCD, 2, 15},
                    TypeCase{"Date", R"(fieldtype="date")", ftDate, 0, 0},
                    TypeCase{"Time", R"(fieldtype="time")", ftTime, 0, 0},
                    TypeCase{"DateTime", R"(fieldtype="dateTime")", ftDateTime, 0, 0},
                    TypeCase{"Memo", R"(fieldtype="bin.hex" SUBTYPE="Text")", ftMemo, 0, 0},
                    TypeCase{"WideMemo", R"(fieldtype="bin.hex" SUBTYPE="WideText")", ftMemo, 0, 0},
                    TypeCase{"Blob", R"(fieldtype="bin.hex" SUBTYPE="Binary")", ftBlob, 0, 0},
                    TypeCase{"BinHexWithoutSubtype", R"(fieldtype="bin.hex")", ftBlob, 0, 0}),
    [](const testing::TestParamInfo<TypeCase>& row) { return std::string(row.param.name); });

TEST(DataPacket, FieldFlagsBecomeFieldDefinitions)
{
    TClientDataSet ds;
    LoadDataPacket(ds, packet(R"(<FIELD attrname="A" fieldtype="i4" required="true" readonly="true" hidden="true"/>)"
                              R"(<FIELD attrname="B" fieldtype="i4"/>)",
                              ""));
    EXPECT_TRUE(ds.FieldDefs().Items(0).Required);
    EXPECT_TRUE(ds.FieldDefs().Items(0).ReadOnly);
    EXPECT_TRUE(ds.FieldDefs().Items(0).Hidden);
    EXPECT_FALSE(ds.FieldDefs().Items(1).Required);
}

// The fields here came from the first packet, so the second load drops them along with the rows.
// Fields added with AddField behave differently and stay, as the next group of tests shows.
TEST(DataPacket, LoadingReplacesRowsAndFieldsOfAnOpenDataSet)
{
    TClientDataSet ds;
    LoadDataPacket(ds, packet(R"(<FIELD attrname="A" fieldtype="i4"/>)", R"(<ROW A="1"/><ROW A="2"/>)"));
    LoadDataPacket(ds, packet(R"(<FIELD attrname="B" fieldtype="string" WIDTH="2"/>)", R"(<ROW B="x"/>)"));
    EXPECT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.FieldCount(), 1);
    EXPECT_EQ(ds.FieldByName("B").AsString(), "x");
}

// --- persistent fields ----------------------------------------------------------

class DataPacketPersistentFields : public testing::Test {
protected:
    void SetUp() override
    {
        // AddField creates the fields themselves and not mere definitions, so a later load must
        // fit the packet to them. The dataset is left closed, as the load opens it.
        ds.AddField("COD", ftInteger);
        ds.AddField("NOM", ftString, 10);
        ds.AddField("FEC", ftDateTime);
        ds.AddField("CALC", ftInteger, 0, fkCalculated);
    }
    TClientDataSet ds;
};

// Packet fields are matched by name whatever their order or case. EXTRA has no counterpart and
// adds no field, so the count stays at 4, and NOM is missing from the packet and reads as null.
// The types i2 and date fit into Integer and DateTime without loss.
TEST_F(DataPacketPersistentFields, MatchByNameSkipExtrasAndWidenLosslessly)
{
    const std::string xml = packet(R"(<FIELD attrname="EXTRA" fieldtype="r8"/><FIELD attrname="fec" fieldtype="date"/>)"
                                   R"(<FIELD attrname="cod" fieldtype="i2"/><FIELD attrname="CALC" fieldtype="i4"/>)",
                                   R"(<ROW EXTRA="1.5" fec="20240131" cod="-5" CALC="9"/>)");
    LoadDataPacket(ds, xml);
    ASSERT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.FieldCount(), 4);
    EXPECT_EQ(ds.FieldByName("COD").AsInteger(), -5);
    EXPECT_TRUE(ds.FieldByName("NOM").IsNull());
    EXPECT_EQ(ds.FieldByName("FEC").AsDateTime(), EncodeDate(2024, 1, 31));
}

TEST_F(DataPacketPersistentFields, RefuseTypesThatWouldLoseValues)
{
    // Each pair could lose something, such as the fraction of an r8 or the upper range of an i8 in
    // an Integer. The packets have no rows, so the declared types alone must cause the refusal.
    // The same dataset serves every round because a refused load keeps its fields.
    const char* lossy[] = {R"(<FIELD attrname="COD" fieldtype="r8"/>)", R"(<FIELD attrname="COD" fieldtype="i8"/>)",
                           R"(<FIELD attrname="COD" fieldtype="string" WIDTH="5"/>)",
                           R"(<FIELD attrname="FEC" fieldtype="string" WIDTH="8"/>)",
                           R"(<FIELD attrname="NOM" fieldtype="bin.hex" SUBTYPE="Binary"/>)"};
    for (const char* field : lossy) {
        SCOPED_TRACE(field);
        const std::string message = errorOf([&] { LoadDataPacket(ds, packet(field, "")); });
        EXPECT_NE(message.find("no se puede cargar en el campo de tipo"), std::string::npos) << message;
        EXPECT_FALSE(ds.Active());
    }
    EXPECT_EQ(errorOf([&] { LoadDataPacket(ds, packet(R"(<FIELD attrname="COD" fieldtype="r8"/>)", "")); }),
              "El campo 'COD' del paquete (r8) no se puede cargar en el campo de tipo Integer");
}

// The packet declares 40 characters and the field holds 10. The value has 15, so it is refused,
// and the message names the field's own limit and not the packet's.
TEST_F(DataPacketPersistentFields, WidthIsTheDataSetFieldsOne)
{
    const std::string xml =
        packet(R"(<FIELD attrname="NOM" fieldtype="string" WIDTH="40"/>)", R"(<ROW NOM="demasiado largo"/>)");
    EXPECT_EQ(errorOf([&] { LoadDataPacket(ds, xml); }),
              "Valor 'demasiado largo' no válido para el campo 'NOM' (más de 10 caracteres)");
}

// --- refusals -------------------------------------------------------------------

struct RefusalCase {
    const char* name;
    // An owning string, since most cases build their packet at run time and a pointer into a
    // temporary would dangle.
    std::string xml;
    const char* message;  // a part of the message
};

void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

class Refusals : public testing::TestWithParam<RefusalCase> {};

// Starts from an open dataset with a row, so a refused load has something to disturb. Afterwards
// the dataset must be closed and its single definition must still be PREVIA, which shows that the
// fields of the failed packet were not taken over.
TEST_P(Refusals, RaiseAndLeaveTheDataSetEmptyAndClosed)
{
    const RefusalCase& c = GetParam();
    TClientDataSet ds;
    ds.FieldDefs().Add("PREVIA", ftInteger);
    ds.CreateDataSet();
    ds.Append();
    ds.FieldByName("PREVIA").SetAsInteger(1);
    ds.Post();

    const std::string message = errorOf([&] { LoadDataPacket(ds, c.xml); });
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
    EXPECT_FALSE(ds.Active());
    ASSERT_EQ(ds.FieldDefs().Count(), 1);
    EXPECT_EQ(ds.FieldDefs().Items(0).Name, "PREVIA");
}

// An i2 field has a top value of 32767, so the range case can use 32768, the first number too
// large.
const std::string kIntField = R"(<FIELD attrname="A" fieldtype="i2"/>)";
const std::string kStrField = R"(<FIELD attrname="S" fieldtype="string" WIDTH="3"/>)";
// Names run from F0 upwards and so never repeat. A duplicate would be refused for that reason
// before the field limit could be tested.
std::string manyFields(int count)
{
    std::string fields;
    for (int i = 0; i < count; ++i)
        fields += "<FIELD attrname=\"F" + std::to_string(i) + "\" fieldtype=\"i4\"/>";
    return fields;
}

// Built from the two constants above, which must stay before it because globals of one file are
// initialised in order. The truncation cases cut this text at places they search for, so it must
// keep the value abc and end its last row with a self-closing tag.
const std::string kGood = packet(kIntField + kStrField, R"(<ROW A="1" S="abc"/><ROW A="2"/>)");

INSTANTIATE_TEST_SUITE_P(
    DataPacket, Refusals,
    testing::Values(
        RefusalCase{"UnknownType", packet(R"(<FIELD attrname="A" fieldtype="r16"/>)", ""),
                    "tipo de campo 'r16' desconocido en el campo 'A'"},
        RefusalCase{"MissingAttrname", packet(R"(<FIELD fieldtype="i4"/>)", ""), "falta el atributo attrname"},
        RefusalCase{"MissingFieldtype", packet(R"(<FIELD attrname="A"/>)", ""),
                    "falta el atributo fieldtype del campo 'A'"},
        RefusalCase{"StringWithoutWidth", packet(R"(<FIELD attrname="S" fieldtype="string"/>)", ""),
                    "falta el ancho (WIDTH) del campo 'S'"},
        RefusalCase{"DuplicateField", packet(kIntField + kIntField, ""), "nombre de campo duplicado 'A'"},
        RefusalCase{"BadDate",
                    packet(R"(<FIELD attrname="FEC_INGR" fieldtype="date"/>)", R"(<ROW FEC_INGR="2024133"/>)"),
                    "Valor '2024133' no válido para el campo 'FEC_INGR' (fecha)"},
        RefusalCase{"SmallintOutOfRange", packet(kIntField, R"(<ROW A="32768"/>)"),
                    "Valor '32768' no válido para el campo 'A' (fuera de rango)"},
        RefusalCase{"Ui1OutOfRange", packet(R"(<FIELD attrname="A" fieldtype="ui1"/>)", R"(<ROW A="-1"/>)"),
                    "(fuera de rango)"},
        RefusalCase{"StringTooWide", packet(kStrField, R"(<ROW S="abcd"/>)"),
                    "Valor 'abcd' no válido para el campo 'S' (más de 3 caracteres)"},
        RefusalCase{"BcdTooManyDigits",
                    packet(R"(<FIELD attrname="N" fieldtype="fixed" WIDTH="4" DECIMALS="2"/>)", R"(<ROW N="123.4"/>)"),
                    "Valor '123.4' no válido para el campo 'N'"},
        RefusalCase{"BadBase64", packet(R"(<FIELD attrname="M" fieldtype="bin.hex" SUBTYPE="Text"/>)",
                                        R"(<ROW M="@@@"/>)"),
                    "(base64)"},
        RefusalCase{"BadEscape", packet(kStrField, R"(<ROW S="&bogus;"/>)"),
                    "Valor '&bogus;' no válido para el campo 'S' (texto)"},
        RefusalCase{"UnknownRowAttribute", packet(kIntField, R"(<ROW A="1" B="2"/>)"),
                    "atributo 'B' desconocido en la fila 1"},
        RefusalCase{"RepeatedRowAttribute", packet(kIntField, R"(<ROW A="1" a="2"/>)"),
                    "atributo 'a' repetido en la fila 1"},
        RefusalCase{"Truncated", kGood.substr(0, kGood.find("</ROWDATA>")), "el paquete termina antes de tiempo"},
        RefusalCase{"TruncatedInsideTag", kGood.substr(0, kGood.find("/></ROWDATA>")), "etiqueta 'ROW' sin cerrar"},
        RefusalCase{"TruncatedInsideValue", kGood.substr(0, kGood.find("abc") + 1), "valor sin cerrar"},
        RefusalCase{"NestedFieldType", packet(R"(<FIELD attrname="DET" fieldtype="nested"/>)", ""),
                    "los conjuntos de datos anidados no se admiten (campo 'DET')"},
        RefusalCase{"NestedFields",
                    packet(R"(<FIELD attrname="DET" fieldtype="i4"><FIELDS><FIELD attrname="X" fieldtype="i4"/>)"
                           R"(</FIELDS></FIELD>)",
                           ""),
                    "los conjuntos de datos anidados no se admiten"},
        RefusalCase{"NestedRows", packet(kIntField, R"(<ROW A="1"><DET><ROW X="1"/></DET></ROW>)"),
                    "los conjuntos de datos anidados no se admiten (fila 1)"},
        RefusalCase{"NotXml", "hola", "texto inesperado fuera de las etiquetas"},
        RefusalCase{"Empty", "", "el paquete termina antes de tiempo"},
        RefusalCase{"OtherDocument", R"(<?xml version="1.0"?><html/>)", "se esperaba <DATAPACKET>"},
        RefusalCase{"Doctype", R"(<!DOCTYPE x [<!ENTITY a "b">]><DATAPACKET/>)", "DOCTYPE"},
        RefusalCase{"TextAfterTheEnd", kGood + "<ROW/>", "contenido tras el final del paquete"},
        RefusalCase{"TextInsideRowData", packet(kIntField, "hola"), "texto inesperado"},
        RefusalCase{"MarkupInsideValue", packet(kStrField, R"(<ROW S="a<b"/>)"), "'<' dentro del valor de 'S'"},
        RefusalCase{"UnquotedValue", packet(kIntField, R"(<ROW A=1/>)"), "se esperaban comillas"},
        RefusalCase{"TooManyFields", packet(manyFields(4097), ""), "el paquete tiene más de 4096 campos"},
        RefusalCase{"BadPrimaryKey", packet(kIntField, "", R"(<PARAMS PRIMARY_KEY="2"/>)"),
                    "PRIMARY_KEY '2' nombra un campo que no existe"}),
    [](const testing::TestParamInfo<RefusalCase>& row) { return std::string(row.param.name); });

// Lines and columns count from 1 and point at the '<' of the offending tag. Two spaces come before
// it on the third line, hence column 3.
TEST(DataPacket, ErrorsTellLineAndColumn)
{
    const std::string xml = "<DATAPACKET>\n<METADATA>\n  <FIELDZ/>";
    EXPECT_EQ(errorOf([&] {
                  TClientDataSet ds;
                  LoadDataPacket(ds, xml);
              }),
              "Paquete de datos no válido (línea 3, columna 3): se esperaba <FIELDS> y se encontró <FIELDZ>");
}

TEST(DataPacket, DamagedPacketsLoadOrRaiseButNeverCrash)
{
    TClientDataSet source;
    defineEveryKind(source);
    source.CreateDataSet();
    appendEveryKind(source);
    const std::string good = SaveDataPacket(source);

    // Both outcomes are allowed as long as the state matches: open after success, closed after
    // EDatabaseError. Any other exception passes through and fails the test.
    auto attempt = [](const std::string& xml) {
        TClientDataSet ds;
        try {
            LoadDataPacket(ds, xml);
            EXPECT_TRUE(ds.Active());
        } catch (const EDatabaseError&) {
            EXPECT_FALSE(ds.Active());
        }
    };
    // Cuts the packet at every seventh byte, from the empty text on, to reach the inside of many
    // tags and values while keeping the run short.
    for (std::size_t n = 0; n < good.size(); n += 7)
        attempt(good.substr(0, n));
    // The fixed seed repeats the same damage on each run with a given standard library, so a
    // failure can be reproduced.
    std::mt19937 random(20240131);
    // The upper bound is inclusive, hence the minus one.
    std::uniform_int_distribution<std::size_t> position(0, good.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int i = 0; i < 3000; ++i) {
        std::string damaged = good;
        // Changes one, two or three bytes in turn, as i % 3 goes 0, 1, 2. A position may be drawn
        // twice or a byte replaced by itself, so some packets end up less damaged than the count
        // says.
        for (int flips = 1 + i % 3; flips > 0; --flips)
            damaged[position(random)] = static_cast<char>(byte(random));
        attempt(damaged);
    }
}

// --- deltas -------------------------------------------------------------------------

class DataPacketDeltas : public testing::Test {
protected:
    void SetUp() override
    {
        ds.FieldDefs().Add("COD", ftInteger);
        ds.FieldDefs().Add("NOM", ftString, 10);
        ds.FieldDefs().Add("VAL", ftFloat);
        ds.CreateDataSet();
        for (int i = 1; i <= 3; ++i) {
            ds.Append();
            ds.FieldByName("COD").SetAsInteger(i);
            ds.FieldByName("NOM").SetAsString("n" + std::to_string(i));
            ds.FieldByName("VAL").SetAsFloat(i * 1.5);
            ds.Post();
        }
        // Makes the three appended rows the baseline. Without this they would still be logged as
        // inserts and would turn up in every delta below.
        ds.MergeChangeLog();
        // Gives the delta its PRIMARY_KEY="1", as COD is the first field.
        ds.FieldByName("COD").ProviderFlags.Include(pfInKey);
    }
    TClientDataSet ds;
};

// Makes one change of each kind and follows it through the text and back. The three changes need
// four rows, because a modification is written as the original row followed by the changed one.
TEST_F(DataPacketDeltas, InsertModifyAndDeleteGiveRowStatesAndChangeLog)
{
    ds.First();  // COD 1: NOM changed, VAL to null
    ds.Edit();
    ds.FieldByName("NOM").SetAsString("nuevo");
    ds.FieldByName("VAL").Clear();
    ds.Post();
    ds.Next();  // COD 2: deleted
    ds.Delete();
    ds.Append();
    ds.FieldByName("COD").SetAsInteger(4);
    ds.Post();

    const std::string xml = SaveDeltaPacket(ds);
    // The change log is a list of triples: row number, the row it builds on or 0, and state. "2 1
    // 8" says that row 2 modifies row 1, "3 0 2" that row 3 was deleted and "4 0 4" that row 4 was
    // inserted.
    EXPECT_NE(xml.find(R"(<PARAMS DATASET_DELTA="1" PRIMARY_KEY="1" CHANGE_LOG="2 1 8 3 0 2 4 0 4"/>)"),
              std::string::npos)
        << xml;
    // A modified row carries just its differences. COD is left out as unchanged, while VAL went to
    // null and is listed in NullFields by its position, 3. Without that list the two cases would
    // look the same.
    EXPECT_NE(xml.find(R"(<ROW RowState="8" NOM="nuevo" NullFields="3"/>)"), std::string::npos) << xml;

    const DeltaPacket delta = ReadDeltaPacket(xml);
    ASSERT_EQ(delta.fields.Count(), 3);
    // Positions count from 1 in the text but from 0 in the structure, so key field 1 is read as 0.
    // The change log keeps its numbers as written.
    EXPECT_EQ(delta.primaryKey, std::vector<int>{0});
    EXPECT_EQ(delta.changeLog, (std::vector<int>{2, 1, 8, 3, 0, 2, 4, 0, 4}));
    ASSERT_EQ(delta.rows.size(), 4u);
    const RowState states[] = {RowState::Original, RowState::Modified, RowState::Deleted, RowState::Inserted};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(delta.rows[i].state, states[i]) << i;

    // The original row holds the full values from before the edit, including the 1.5 that was
    // cleared.
    const std::vector<Variant>& original = delta.rows[0].values;
    EXPECT_TRUE(original[0].Identical(Variant(int32_t{1})));
    EXPECT_TRUE(original[1].Identical(Variant("n1")));
    EXPECT_TRUE(original[2].Identical(Variant(1.5)));
    // An Empty variant means that the field was not changed, and a Null one that it was changed to
    // null. Code that applies a delta has to keep the two apart.
    const std::vector<Variant>& modified = delta.rows[1].values;
    EXPECT_TRUE(modified[0].IsEmpty()) << "unchanged";
    EXPECT_TRUE(modified[1].Identical(Variant("nuevo")));
    EXPECT_TRUE(modified[2].IsNull()) << "changed to null";
    const std::vector<Variant>& inserted = delta.rows[3].values;
    EXPECT_TRUE(inserted[0].Identical(Variant(int32_t{4})));
    // NOM was never set on the new row. In an insert there is nothing to leave unchanged, so it
    // reads as null and not as Empty.
    EXPECT_TRUE(inserted[1].IsNull());
}

// An ordinary load gives RowState no effect: the deleted row appears as a normal record, and the
// two untouched rows are absent because a delta holds changes alone.
TEST_F(DataPacketDeltas, DeltaLoadsAsPlainRows)
{
    ds.First();
    ds.Delete();
    TClientDataSet copy;
    LoadDataPacket(copy, SaveDeltaPacket(ds));
    EXPECT_EQ(copy.RecordCount(), 1);
    EXPECT_EQ(copy.FieldByName("COD").AsInteger(), 1);
}

TEST(DataPacket, DeltaRowsNeedAValidRowState)
{
    const std::string field = R"(<FIELD attrname="A" fieldtype="i4"/>)";
    EXPECT_NE(errorOf([&] { ReadDeltaPacket(packet(field, R"(<ROW A="1"/>)")); }).find("falta RowState en la fila 1"),
              std::string::npos);
    EXPECT_NE(errorOf([&] { ReadDeltaPacket(packet(field, R"(<ROW RowState="3"/>)")); })
                  .find("RowState '3' no válido en la fila 1"),
              std::string::npos);
    // 68 is 64 + 4, and 4 is the value of an insert. The extra 64 is accepted and does not change
    // the state that is read, whereas 3 above is refused.
    const DeltaPacket detail = ReadDeltaPacket(packet(field, R"(<ROW RowState="68" A="5"/>)"));
    ASSERT_EQ(detail.rows.size(), 1u);
    EXPECT_EQ(detail.rows[0].state, RowState::Inserted);
}

// Field names are looked up by a hash of their case-folded text: thousands
// of long names that share all but their last characters read at once.
TEST(DataPacket, ManyLongFieldNamesAreReadAsPacketAndDelta)
{
    // The largest count the reader accepts, as the refusal case with 4097 fields shows.
    const int count = 4096;
    // The 996 letters plus the four digits from 1000 to 5095 give names of exactly 1000
    // characters.
    const std::string prefix(996, 'C');
    // RowState 4 lets one packet serve both readers. The delta reader requires it, and the plain
    // load must not take it for an unknown field.
    std::string fields, row = R"(<ROW RowState="4")";
    for (int i = 0; i < count; ++i) {
        const std::string name = prefix + std::to_string(1000 + i);
        fields += R"(<FIELD attrname=")" + name + R"(" fieldtype="i4"/>)";
        row += " " + name + "=\"" + std::to_string(i) + "\"";
    }
    const std::string xml = packet(fields, row + "/>");

    TClientDataSet ds;
    LoadDataPacket(ds, xml);
    ASSERT_EQ(ds.FieldCount(), count);
    // The suffix 5095 belongs to index 4095, which is also the value stored there. Looking it up
    // in lower case shows that the hash ignores case for long names too.
    EXPECT_EQ(ds.FieldByName(AnsiLowerCase(prefix + "5095")).AsInteger(), 4095);
    const DeltaPacket delta = ReadDeltaPacket(xml);
    ASSERT_EQ(delta.fields.Count(), count);
    EXPECT_EQ(delta.fields.IndexOf(prefix + "1007"), 7);
    EXPECT_EQ(delta.rows.at(0).values.at(4095).AsInteger(), 4095);
}

// The hash folds case as the name comparison does, letters beyond ASCII too.
TEST(DataPacket, NamesThatDifferOnlyInCaseAreOneField)
{
    // Definitions and fields are tested separately, as each collection refuses duplicates on its
    // own. The message quotes the name as it was passed in, not the one already present.
    TFieldDefs defs;
    defs.Add("Año", ftInteger);
    EXPECT_EQ(defs.IndexOf("AÑO"), 0);
    EXPECT_EQ(errorOf([&] { defs.Add("aÑo", ftInteger); }), "Nombre de campo duplicado 'aÑo'");
    TClientDataSet ds;
    ds.AddField("Año", ftInteger);
    EXPECT_EQ(ds.FindField("AÑO"), &ds.Fields(0));
    EXPECT_EQ(errorOf([&] { ds.AddField("AÑO", ftFloat); }), "Nombre de campo duplicado 'AÑO'");
}

TEST(DataPacket, SavingAClosedDataSetIsRefused)
{
    TClientDataSet ds;
    // The definition alone does not open the dataset. CreateDataSet is left out on purpose, so the
    // save meets a closed one.
    ds.FieldDefs().Add("A", ftInteger);
    EXPECT_NE(errorOf([&] { SaveDataPacket(ds); }).find("cerrado"), std::string::npos);
}

TEST(DataPacket, DatesBeyondYear9999AreRefusedWhenWriting)
{
    TClientDataSet ds;
    ds.FieldDefs().Add("FEC", ftDate);
    ds.CreateDataSet();
    ds.Append();
    // A TDateTime counts days, so adding 1 gives the first day of the year 10000. The field and
    // Post accept it, and the refusal comes on saving, where the year has to fit into four digits.
    ds.FieldByName("FEC").SetAsDateTime(EncodeDate(9999, 12, 31) + 1);
    ds.Post();
    EXPECT_EQ(errorOf([&] { SaveDataPacket(ds); }),
              "La fecha del campo 'FEC' está fuera del rango de los años 1 a 9999");
}
