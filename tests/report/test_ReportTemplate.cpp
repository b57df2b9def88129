/*
 * Checks how a JSON template becomes a tree of bands and objects, and how its errors are told. A
 * table of faulty templates fixes the full text of the messages, with line and column for faults
 * of the JSON and a path such as /summary/objects/0/box for faults of the content. Extreme texts
 * must end in the same kind of error. Good templates are then read from a string and from a file,
 * comparing given settings and defaults.
 */
#include "report/ReportTemplate.h"

#include "tests/MalformedInput.h"

#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// One faulty template; name also becomes the suffix of the test's name, so it must be unique and
// made of letters, digits or underscores.
struct BadTemplate {
    const char* name;
    const char* json;
    const char* message;  // what the error must say
};

// Carries no state; it exists so that the cases below run as separate tests.
class ReportTemplateErrors : public ::testing::TestWithParam<BadTemplate> {};

TEST_P(ReportTemplateErrors, SayWhatAndWhere)
{
    try {
        rpt::ReportTemplate::Parse(GetParam().json, "malo.json");
        FAIL() << "se esperaba un error";
    } catch (const plat::Exception& e) {
        // The whole message is compared, so a change of wording, path or position in the loader
        // has to be made here too.
        EXPECT_STREQ(e.what(), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReportTemplateErrors,
    ::testing::Values(
        BadTemplate{"JsonSyntaxGivesLineAndColumn", "{\n  \"title\": \"x\",\n  \"data\": [}\n}",
                    "Error en la plantilla malo.json (línea 3, columna 12): JSON mal formado"},
        BadTemplate{"NumberOutOfRangeGivesLineAndColumn", "{\"page\":\n  {\"width\": 1e999}}",
                    "Error en la plantilla malo.json (línea 2, columna 13): número fuera de rango"},
        BadTemplate{"MisspeltProperty", R"({"pageHeader": {"heigth": 10}})",
                    "Error en la plantilla malo.json, en /pageHeader/heigth: propiedad desconocida 'heigth'"},
        BadTemplate{"ReprintOnlyForADataBandsHeader", R"({"pageHeader": {"reprintOnNewPage": true}})",
                    "Error en la plantilla malo.json, en /pageHeader/reprintOnNewPage: propiedad desconocida 'reprintOnNewPage'"},
        BadTemplate{"WrongKindOfValue", R"({"pageHeader": {"height": "10"}})",
                    "Error en la plantilla malo.json, en /pageHeader/height: se esperaba un número"},
        BadTemplate{"UnknownAlignment",
                    R"({"summary": {"objects": [{"box": [0, 0, 1, 1], "halign": "middle"}]}})",
                    "Error en la plantilla malo.json, en /summary/objects/0/halign: valor 'middle' inválido; se esperaba "
                    "uno de: left, center, right, justify"},
        BadTemplate{"ObjectWithoutBox", R"({"summary": {"objects": [{"text": "x"}]}})",
                    "Error en la plantilla malo.json, en /summary/objects/0/box: falta la posición \"box\": [x, y, ancho, alto]"},
        BadTemplate{"UnclosedExpression", R"({"summary": {"objects": [{"box": [0, 0, 1, 1], "text": "NIT: [QryGnEmpre.\"NIT\""}]}})",
                    "Error en la plantilla malo.json, en /summary/objects/0/text: Expresión sin cerrar en la posición 6: falta ']'"},
        BadTemplate{"UnknownFunction", R"({"summary": {"objects": [{"box": [0, 0, 1, 1], "text": "[Round(1)]"}]}})",
                    "Error en la plantilla malo.json, en /summary/objects/0/text: Expresión inválida [Round(1)]: se esperaba "
                    "una función conocida (Trim, Abs, COUNT) en la posición 1"},
        BadTemplate{"MissingOperand", R"({"summary": {"objects": [{"box": [0, 0, 1, 1], "text": "[<ds.\"A\"> * ]"}]}})",
                    "Error en la plantilla malo.json, en /summary/objects/0/text: Expresión inválida [<ds.\"A\"> * ]: se "
                    "esperaba un valor en la posición 12"},
        BadTemplate{"UndeclaredVariable", R"({"variables": ["gStError"], "summary": {"objects": [{"box": [0, 0, 1, 1], "text": "[gStEror]"}]}})",
                    "Error en la plantilla malo.json, en /summary/objects/0/text: variable no declarada 'gStEror'"},
        BadTemplate{"CountOfUnknownBand", R"({"summary": {"objects": [{"box": [0, 0, 1, 1], "text": "[COUNT(MasterData2, 0)]"}]}})",
                    "Error en la plantilla malo.json, en /summary/objects/0/text: COUNT de una banda de datos desconocida 'MasterData2'"},
        BadTemplate{"DuplicateName", R"({"pageHeader": {"name": "A"}, "summary": {"name": "A"}})",
                    "Error en la plantilla malo.json, en /summary/name: nombre repetido 'A'"},
        BadTemplate{"DataBandWithoutDataset", R"({"data": [{"name": "M"}]})",
                    "Error en la plantilla malo.json, en /data/0/dataset: falta el conjunto de datos de la banda"},
        BadTemplate{"BadColour", R"({"summary": {"objects": [{"box": [0, 0, 1, 1], "fill": "gris"}]}})",
                    "Error en la plantilla malo.json, en /summary/objects/0/fill: color inválido; se esperaba \"#RRGGBB\", "
                    "\"none\" o un número de color"}),
    [](const auto& row) { return std::string(row.param.name); });

// Texts that once escaped as the JSON library's exception or overflowed
// the stack of the loader or of the memo parser.
TEST(ReportTemplateTest, HostileTextsEndInTheTemplatesError)
{
    // Builds 20,000 data bands, one inside the details of the other. The index gives them
    // different names, so a repeated name can't be what stops the loader before the depth does.
    std::string deep = R"({"data": [)";
    for (int i = 0; i < 20'000; ++i)
        deep += R"({"name": "D)" + std::to_string(i) + R"(", "dataset": "x", "details": [)";
    // Closes the details list and the band of one level per turn.
    for (int i = 0; i < 20'000; ++i)
        deep += "]}";
    // The last pair closes the data list and the root object, leaving JSON that is well formed and
    // merely deep.
    deep += "]}";
    // The last text puts the deep expression inside a template, so the memo parser's error has to
    // be turned into the template's own, with the file name in front.
    for (const std::string& text : {testfx::MalformedInput("report", "template_number_1e999.json"),
                                    testfx::MalformedInput("report", "template_number_out_of_range_2.json"), deep,
                                    R"({"summary": {"objects": [{"box": [0, 0, 1, 1], "text": "[)" +
                                        testfx::MalformedInput("report", "memo_expression_5000_parens.txt") + R"(]"}]}})"}) {
        try {
            rpt::ReportTemplate::Parse(text, "malo.json");
            ADD_FAILURE() << "se aceptó " << text.substr(0, 40);
        } catch (const plat::Exception& e) {
            // The texts fail in different ways, so only the part common to template errors is
            // compared.
            EXPECT_TRUE(std::string(e.what()).starts_with("Error en la plantilla malo.json")) << e.what();
        }
    }
}

TEST(ReportTemplateTest, ReadsBandsObjectsAndTheirSettings)
{
    // Nests one level of each kind: data band M, its detail D, the footer F of D, and in it the
    // object Odd, which carries nearly all the settings under test.
    const rpt::ReportTemplate t = rpt::ReportTemplate::Parse(R"({
      "title": "T", "page": {"margins": [5, 6, 7, 8]}, "variables": ["gStError"],
      "data": [{"name": "M", "dataset": "QryNmContr", "newPagePerRow": true, "height": 4,
        "details": [{"name": "D", "dataset": "cdsDetProto", "printIfEmpty": true,
          "footer": [{"name": "F", "objects": [
            {"name": "Odd", "box": [1, 2, 3, 4], "fill": 15329769, "frame": {"all": true, "width": 0.5},
             "font": {"family": "Serif", "size": 13, "bold": true}, "halign": "right", "valign": "bottom",
             "text": "[gStError]", "richText": true, "format": "%2.2n"}]}]}]}]})",
                                                             "bien.json");
    EXPECT_EQ(t.title, "T");
    // The page gives margins alone, so the width keeps its default of 215.9 mm, Letter paper.
    EXPECT_DOUBLE_EQ(t.page.width, 215.9);
    // Margins are listed as left, top, right, bottom: the second value, 6, is the top one and the
    // fourth, 8, the bottom one.
    EXPECT_DOUBLE_EQ(t.page.marginTop, 6);
    EXPECT_DOUBLE_EQ(t.page.marginBottom, 8);
    ASSERT_EQ(t.data.size(), 1u);
    EXPECT_TRUE(t.data[0].newPagePerRow);
    // Not set in the template, so this checks that the default is true.
    EXPECT_TRUE(t.data[0].printIfDetailEmpty);
    // at() throws when the list is empty, so a lost level fails the test here instead of reading
    // past the end.
    const rpt::DataBand& d = t.data[0].details.at(0);
    EXPECT_EQ(d.dataset, "cdsDetProto");
    EXPECT_TRUE(d.printIfEmpty);
    const rpt::ReportObject& o = d.footer.at(0).objects.at(0);
    // 15329769 is 0xE9E9E9; its three bytes are equal, so the value is the same in either colour
    // order.
    EXPECT_EQ(o.fill, 0xE9E9E9u);  // the designer's blue-first number
    // "all" is shorthand in the template and arrives as four separate sides.
    EXPECT_TRUE(o.frame.left && o.frame.top && o.frame.right && o.frame.bottom);
    EXPECT_DOUBLE_EQ(o.frame.width, 0.5);
    EXPECT_EQ(o.font.family, "Serif");
    EXPECT_TRUE(o.font.bold);
    EXPECT_EQ(o.halign, rpt::HAlign::Right);
    EXPECT_EQ(o.valign, rpt::VAlign::Bottom);
    EXPECT_TRUE(o.richText);
    EXPECT_EQ(o.format, "%2.2n");
    // Names are registered from any depth: Odd is an object inside a footer, D a detail band.
    EXPECT_EQ(t.ids.count("Odd"), 1u);
    EXPECT_EQ(t.ids.count("D"), 1u);
}

TEST(ReportTemplateTest, LoadsFromAFileAndNamesAMissingOne)
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "rpt_template_test.json";
    // The stream is a temporary, destroyed at the end of the statement, so the text is flushed and
    // the file closed before Load opens it.
    std::ofstream(path) << R"({"title": "Desde archivo"})";
    EXPECT_EQ(rpt::ReportTemplate::Load(path.string()).title, "Desde archivo");
    std::filesystem::remove(path);
    // The file was there a moment ago, so its absence is the only difference from the load that
    // worked.
    EXPECT_THROW(rpt::ReportTemplate::Load(path.string()), plat::EInOutError);
}

}  // namespace
