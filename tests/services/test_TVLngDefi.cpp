// Translation sets: reading the three dictionaries, the lookup rules
// and translating a data module's field labels.

#include "services/TVLngDefi.h"

#include "tests/MalformedInput.h"

#include "platform/Exception.h"
#include "platform/TClientDataSet.h"
#include "platform/TField.h"

#include <gtest/gtest.h>

namespace {

// Holds the cases the lookup rules turn on: blanks around both texts, mixed case, and two
// originals that differ only in the case of their first letter.
const char* const kSoloTexto = R"({"texto": {"traducciones": [
    {"original": "  nombre del EMPLEADO ", "traducido": "  Employee name  "},
    {"original": "Código", "traducido": "Code"},
    {"original": "código", "traducido": "Code, last wins"},
    {"original": "Título", "traducido": "Title"}]}})";

// One entry per dictionary, each with a different original, so a hit tells which dictionary gave
// it.
const char* const kTresDiccionarios = R"({
    "texto": {"traducciones": [{"original": "Salario", "traducido": "Salary"}]},
    "etiqueta": {"traducciones": [{"original": "lblTitulo", "traducido": "Report title"}]},
    "campo": {"traducciones": [{"original": "cod_empl", "traducido": "Employee"}]}})";

TEST(TVLngTraducciones, KeysIgnoreCaseAndBlanksAndTranslationsAreTrimmed)
{
    const TVLngTraducciones e = TVLngTraducciones::Leer(kSoloTexto);
    ASSERT_NE(e.Texto.Buscar("NOMBRE DEL empleado"), nullptr);
    EXPECT_EQ(e.Texto.Buscar("NOMBRE DEL empleado")->TRA_DUCC, "Employee name");
    EXPECT_EQ(e.Texto.Buscar("  título\t")->TRA_DUCC, "Title");  // accented letters fold too
    // "Código" and "código" fold to the same key, and the later entry replaces the earlier one.
    EXPECT_EQ(e.Texto.Buscar("CÓDIGO")->TRA_DUCC, "Code, last wins");
    EXPECT_EQ(e.Texto.Buscar("Apellido"), nullptr);
    // A key that is blank after trimming finds nothing, just like an unknown one.
    EXPECT_EQ(e.Texto.Buscar("   "), nullptr);
    EXPECT_TRUE(e.Etiqueta.Vacio());
    EXPECT_TRUE(e.Campo.Vacio());
}

TEST(TVLngTraducciones, ReadsEachMemberIntoItsDictionary)
{
    const TVLngTraducciones e = TVLngTraducciones::Leer(kTresDiccionarios);
    EXPECT_EQ(e.De(TVLngTipo::Texto).Buscar("salario")->TRA_DUCC, "Salary");
    EXPECT_EQ(e.De(TVLngTipo::Etiqueta).Buscar("LBLTITULO")->TRA_DUCC, "Report title");
    EXPECT_EQ(e.De(TVLngTipo::Campo).Buscar("COD_EMPL")->TRA_DUCC, "Employee");
    // A lookup stays within its dictionary: this key exists in Campo, yet Texto does not find it.
    EXPECT_EQ(e.Texto.Buscar("cod_empl"), nullptr);
}

TEST(TVLngTraducciones, MissingMembersAndListsLeaveEmptyDictionaries)
{
    // Covers an absent member, a member without its list, a null member and an empty list. None of
    // them is an error, unlike members of the wrong type.
    for (const char* json : {"{}", R"({"texto": {}})", R"({"campo": null, "texto": {"traducciones": []}})"}) {
        SCOPED_TRACE(json);
        const TVLngTraducciones e = TVLngTraducciones::Leer(json);
        EXPECT_TRUE(e.Texto.Vacio() && e.Etiqueta.Vacio() && e.Campo.Vacio());
    }
}

// One malformed set per row. The name becomes the suffix of the test's name, and the message holds
// only the part that differs between rows, as the common prefix is checked separately.
struct MalFormada {
    const char* nombre;
    const char* json;
    const char* mensaje;  // part of the message
};

// Found by GoogleTest through the argument's type, so a failing row shows its JSON instead of the
// raw bytes of the struct.
void PrintTo(const MalFormada& caso, std::ostream* os) { *os << caso.json; }

class TVLngTraduccionesMal : public testing::TestWithParam<MalFormada> {};

TEST_P(TVLngTraduccionesMal, RaisesSpanishMessage)
{
    // FAIL() returns from the test instead of throwing, so the handler below sees only what Leer
    // raised.
    try {
        TVLngTraducciones::Leer(GetParam().json);
        FAIL() << "no error";
    } catch (const plat::Exception& e) {
        const std::string texto = e.what();
        EXPECT_NE(texto.find("Las traducciones del idioma no son válidas: "), std::string::npos) << texto;
        EXPECT_NE(texto.find(GetParam().mensaje), std::string::npos) << texto;
    }
}

// Byte positions count from 1. The first text is 10 bytes long and ends where a value is due, so
// the error is at byte 11; an empty text fails at byte 1. In the third row, byte 42 is the minus
// sign of -1e400, which is too large for a double.
INSTANTIATE_TEST_SUITE_P(
    Formas, TVLngTraduccionesMal,
    testing::Values(MalFormada{"NoJson", R"({"texto": )", "JSON mal formado (byte 11)"},
                    MalFormada{"Vacia", "", "JSON mal formado (byte 1)"},
                    MalFormada{"NumeroFueraDeRango", R"({"campo": {"traducciones": [{"original": -1e400}]}})",
                               "número fuera de rango (byte 42)"},
                    MalFormada{"ListaEnLaRaiz", "[1, 2]", "se esperaba un objeto JSON"},
                    MalFormada{"MiembroNoObjeto", R"({"texto": "hola"})", "\"texto\" debe ser un objeto"},
                    MalFormada{"TraduccionesNoLista", R"({"campo": {"traducciones": {}}})",
                               "\"campo\".\"traducciones\" debe ser una lista"},
                    MalFormada{"ElementoNoObjeto", R"({"etiqueta": {"traducciones": ["x"]}})",
                               "\"etiqueta\".\"traducciones\"[0] debe ser un objeto"},
                    MalFormada{"OriginalNumero", R"({"texto": {"traducciones": [{"original": 3}]}})",
                               "\"original\" debe ser un texto"}),
    [](const testing::TestParamInfo<MalFormada>& fila) { return fila.param.nombre; });

// Answers of the translation service that once escaped as the JSON
// library's own exception.
TEST(TVLngTraduccionesMal, NumbersOutOfRangeGiveTheSpanishMessage)
{
    // ADD_FAILURE does not leave the test, so the second input is tried even if the first is
    // accepted.
    for (const std::string& texto : {testfx::MalformedInput("services", "translations_number_1e999.json"),
                                     testfx::MalformedInput("services", "translations_number_out_of_range_2.json")}) {
        try {
            TVLngTraducciones::Leer(texto);
            ADD_FAILURE() << "no error: " << texto.substr(0, 40);
        } catch (const plat::Exception& e) {
            EXPECT_TRUE(std::string(e.what()).starts_with("Las traducciones del idioma no son válidas: ")) << e.what();
        }
    }
}

TEST(TVLngDefi, ListKeepsUntranslatedItemsAndStopsAtTheShorterList)
{
    const TVLngTraducciones e = TVLngTraducciones::Leer(kSoloTexto);
    std::vector<std::string> items{"Código", "Otro", "Título", "Código"};
    // Each key translates the item at its own position, whatever that item says. "otro" has no
    // entry and "TITULO " lacks the accent, so items 1 and 2 stay; "título" turns the last
    // "Código" into "Title".
    TVLngDefi::TraducirLista(items, {"código", "otro", "TITULO ", "título"}, e.Texto);
    EXPECT_EQ(items, (std::vector<std::string>{"Code, last wins", "Otro", "Título", "Title"}));

    std::vector<std::string> cortos{"a", "b", "c"};
    // With one key for three items, only the first is looked up and the other two keep their text.
    TVLngDefi::TraducirLista(cortos, {"Código"}, e.Texto);
    EXPECT_EQ(cortos, (std::vector<std::string>{"Code, last wins", "b", "c"}));
}

// The three fields cover the ways a label can be found: COD_EMPL is given no label and can match
// by field name, SAL_BASI matches by its label, and NOM_EMPL matches nothing in kTresDiccionarios.
class TVLngDefiCampos : public testing::Test {
protected:
    void SetUp() override
    {
        ds.AddField("COD_EMPL", plat::ftInteger);
        ds.AddField("SAL_BASI", plat::ftFloat).SetDisplayLabel("Salario");
        ds.AddField("NOM_EMPL", plat::ftString, 40).SetDisplayLabel("Nombre");
        ds.CreateDataSet();
    }
    std::string etiqueta(const char* campo) const { return ds.FieldByName(campo).DisplayLabel(); }
    plat::TClientDataSet ds;
};

TEST_F(TVLngDefiCampos, DataModuleLabelsFromPlainTextsThenFieldNames)
{
    TVLngDefi lng;
    lng.SetJsonText(kTresDiccionarios);
    // A null entry in the list of data sets is accepted and skipped.
    lng.Translate({&ds, nullptr});
    EXPECT_EQ(etiqueta("SAL_BASI"), "Salary");
    EXPECT_EQ(etiqueta("COD_EMPL"), "Employee");
    EXPECT_EQ(etiqueta("NOM_EMPL"), "Nombre");
}

TEST_F(TVLngDefiCampos, FieldNamesAreReportedForBoundLabelsOnlyByTheFieldDictionary)
{
    const TVLngTraducciones e = TVLngTraducciones::Leer(kTresDiccionarios);
    // Texto does have an entry for the label "Salario", but a pass with that kind still returns no
    // pairs. Only the Campo pass reports, for callers that need to know which field names were
    // translated.
    EXPECT_TRUE(TVLngDefi::TraducirCampos(ds, TVLngTipo::Texto, e.Texto).empty());
    EXPECT_TRUE(TVLngDefi::TraducirCampos(ds, TVLngTipo::Etiqueta, e.Etiqueta).empty());
    const auto porNombre = TVLngDefi::TraducirCampos(ds, TVLngTipo::Campo, e.Campo);
    ASSERT_EQ(porNombre.size(), 1u);
    // The name comes back as the data set declares it, COD_EMPL, not as the dictionary spells it,
    // cod_empl.
    EXPECT_EQ(porNombre[0], (std::pair<std::string, std::string>{"COD_EMPL", "Employee"}));
}

TEST_F(TVLngDefiCampos, BlankJsonDoesNothingAndALaterJsonIsIgnored)
{
    TVLngDefi lng;
    lng.SetJsonText("  ");
    // Blank text loads nothing and raises nothing, and it leaves the object open to a later set.
    lng.Translate({&ds});
    EXPECT_FALSE(lng.Diccionarios());
    EXPECT_EQ(etiqueta("SAL_BASI"), "Salario");

    lng.SetJsonText(R"({"texto": {"traducciones": [{"original": "Nombre", "traducido": "Name"}]}})");
    lng.Translate({&ds});
    EXPECT_TRUE(lng.Diccionarios());
    EXPECT_EQ(etiqueta("NOM_EMPL"), "Name");

    // Once a set has been read it stays in use: this one does translate "Salario", yet neither the
    // label nor the memo changes.
    lng.SetJsonText(kTresDiccionarios);
    lng.Translate({&ds});
    EXPECT_EQ(etiqueta("SAL_BASI"), "Salario");
    EXPECT_EQ(lng.TraducirMemo("Salario"), "Salario");
}

TEST_F(TVLngDefiCampos, ABadTranslationSetRaisesAndIsReadAgainNextTime)
{
    TVLngDefi lng;
    // Setting the text does not parse it; the error comes from Translate. Since the failed read
    // leaves no dictionaries loaded, the next text is read as if it were the first.
    lng.SetJsonText("{roto");
    EXPECT_THROW(lng.Translate({&ds}), plat::Exception);
    EXPECT_FALSE(lng.Diccionarios());
    lng.SetJsonText(kTresDiccionarios);
    lng.Translate({&ds});
    EXPECT_EQ(etiqueta("SAL_BASI"), "Salary");
}

TEST(TVLngDefi, ReportMemosTranslateByTheirTrimmedText)
{
    TVLngDefi lng;
    EXPECT_EQ(lng.TraducirMemo("Título"), "Título");  // no translation set yet
    lng.SetJsonText(kSoloTexto);
    // The blanks and the line break serve only the lookup and are not put back around the
    // translation.
    EXPECT_EQ(lng.TraducirMemo("  TÍTULO\n"), "Title");
    // The whole memo is the key, so a known word followed by other text is left as it is.
    EXPECT_EQ(lng.TraducirMemo("Título: [NOM_EMPR]"), "Título: [NOM_EMPR]");
}

}  // namespace
