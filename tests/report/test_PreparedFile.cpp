/*
 * Saves prepared reports to a temporary folder, loads them back and checks that nothing changed,
 * then checks the errors for files that are damaged or absent. The overloads of Same build on each
 * other, from rectangles and text lines up to the whole report, and compare exactly, without a
 * tolerance. A number rounded on its way through the file therefore fails the round trip. The
 * error tests compare the whole message, so its wording is part of what is held fixed.
 */
#include "report/ReportExports.h"

#include "platform/Exception.h"
#include "tests/platform/fixtures/TempFolder.h"
#include "tests/report/ExportFixtures.h"

#include <gtest/gtest.h>

#include <tuple>
#include <variant>

namespace {

// ---- field-by-field equality, so that a field the file drops shows -------

bool Same(const rpt::Rect& a, const rpt::Rect& b)
{
    return std::tie(a.x, a.y, a.width, a.height) == std::tie(b.x, b.y, b.width, b.height);
}

bool Same(const rpt::Frame& a, const rpt::Frame& b)
{
    return std::tie(a.left, a.top, a.right, a.bottom, a.width, a.color) ==
           std::tie(b.left, b.top, b.right, b.bottom, b.width, b.color);
}

bool Same(const rpt::TextLine& a, const rpt::TextLine& b)
{
    // The span counts are compared before the loop, which then can index both vectors with the
    // same i.
    if (std::tie(a.x, a.baseline, a.width, a.text) != std::tie(b.x, b.baseline, b.width, b.text) ||
        a.spans.size() != b.spans.size())
        return false;
    for (std::size_t i = 0; i < a.spans.size(); ++i)
        if (std::tie(a.spans[i].x, a.spans[i].text, a.spans[i].bold) !=
            std::tie(b.spans[i].x, b.spans[i].text, b.spans[i].bold))
            return false;
    return true;
}

bool Same(const rpt::TextObject& a, const rpt::TextObject& b)
{
    // The laid-out lines are compared as well as the text they came from, so a file that kept just
    // the text would not pass.
    if (!Same(a.box, b.box) || !(a.font == b.font) || a.halign != b.halign || a.valign != b.valign ||
        a.fill != b.fill || !Same(a.frame, b.frame) || a.text != b.text || a.name != b.name ||
        a.lines.size() != b.lines.size())
        return false;
    for (std::size_t i = 0; i < a.lines.size(); ++i)
        if (!Same(a.lines[i], b.lines[i]))
            return false;
    return true;
}

bool Same(const rpt::PictureObject& a, const rpt::PictureObject& b)
{
    return Same(a.box, b.box) &&
           std::tie(a.pixelWidth, a.pixelHeight, a.rgb, a.name) == std::tie(b.pixelWidth, b.pixelHeight, b.rgb, b.name);
}

bool Same(const rpt::LineObject& a, const rpt::LineObject& b)
{
    return std::tie(a.x1, a.y1, a.x2, a.y2, a.width, a.color) == std::tie(b.x1, b.y1, b.x2, b.y2, b.width, b.color);
}

bool Same(const rpt::RectObject& a, const rpt::RectObject& b)
{
    return Same(a.box, b.box) && a.fill == b.fill && Same(a.frame, b.frame);
}

bool Same(const rpt::PageObject& a, const rpt::PageObject& b)
{
    // The index check comes first: once both hold the same alternative, std::get on b cannot
    // throw. An alternative added to PageObject needs its own overload above this one, because
    // otherwise x would convert back to PageObject and this function would call itself.
    return a.index() == b.index() && std::visit(
                                         [&b](const auto& x) {
                                             return Same(x, std::get<std::decay_t<decltype(x)>>(b));
                                         },
                                         a);
}

bool Same(const rpt::PreparedReport& a, const rpt::PreparedReport& b)
{
    if (a.title != b.title || a.pages.size() != b.pages.size() || a.outline.size() != b.outline.size())
        return false;
    for (std::size_t i = 0; i < a.outline.size(); ++i)
        if (std::tie(a.outline[i].title, a.outline[i].page, a.outline[i].y, a.outline[i].level) !=
            std::tie(b.outline[i].title, b.outline[i].page, b.outline[i].y, b.outline[i].level))
            return false;
    for (std::size_t p = 0; p < a.pages.size(); ++p) {
        const rpt::Page &x = a.pages[p], &y = b.pages[p];
        if (x.width != y.width || x.height != y.height || x.objects.size() != y.objects.size())
            return false;
        for (std::size_t o = 0; o < x.objects.size(); ++o)
            if (!Same(x.objects[o], y.objects[o]))
                return false;
    }
    return true;
}

// ---- tests --------------------------------------------------------------------

// The sample has every kind of object; its values are not the defaults, so
// a field lost on the way comes back different. The third page's logo has
// other pixels than the first two, which share theirs in the file.
TEST(PreparedFile, RoundTripGivesTheSameReport)
{
    TempFolder folder;
    rpt::PreparedReport report = exportfx::Sample();
    // The sample has two pages, so this copy of the first becomes pages[2] and can be changed
    // without touching the others.
    report.pages.push_back(report.pages[0]);
    report.pages[2].width = 279.4;
    report.pages[2].height = 215.9;
    // Relies on the order of objects in the sample's first page, a picture and then a text;
    // std::get throws if another kind stands there.
    auto& logo = std::get<rpt::PictureObject>(report.pages[2].objects[0]);
    logo = exportfx::Picture("Otro", {1, 2, 3, 4}, 3, 5);
    std::vector<std::uint8_t> changed = logo.rgb;
    changed[7] = 0;
    logo.rgb = std::move(changed);
    std::get<rpt::TextObject>(report.pages[2].objects[1]).valign = rpt::VAlign::Bottom;
    std::get<rpt::TextObject>(report.pages[2].objects[1]).halign = rpt::HAlign::Justify;
    std::get<rpt::TextObject>(report.pages[2].objects[1]).font.family = "Mono";

    rpt::SavePrepared(report, folder / "r.prep");
    EXPECT_TRUE(Same(rpt::LoadPrepared(folder / "r.prep"), report));
}

TEST(PreparedFile, EmptyReportRoundTrips)
{
    TempFolder folder;
    // With no pages and no outline the loops in Same do not run, so the title and the two counts
    // decide.
    rpt::SavePrepared(rpt::PreparedReport{}, folder / "r.prep");
    EXPECT_TRUE(Same(rpt::LoadPrepared(folder / "r.prep"), rpt::PreparedReport{}));
}

// Whatever is not a whole file of ours is refused as a whole.
TEST(PreparedFile, ForeignOrDamagedFilesAreRefused)
{
    TempFolder folder;
    rpt::SavePrepared(exportfx::Sample(), folder / "bueno.prep");
    const std::string good = TempFolder::Read(folder / "bueno.prep");
    // Cases built on this carry the right first line, so what is wrong with them lies in the JSON
    // after it.
    const std::string head = "VARUNO REPORTE PREPARADO 1\n";
    // Changes the first occurrence in a copy of the good file. If the text is not found, replace
    // gets npos and throws, so a change in the written format stops the test instead of passing
    // off an undamaged file as a damaged one.
    const auto replaced = [&good](const std::string& from, const std::string& to) {
        std::string s = good;
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    struct Case {
        const char* name;
        std::string contents;
    };
    // The page cases count on a newline at the end of the file. In "a\nb\nc\n", of size 6, the
    // search backwards from 4 finds the newline at 3, so one case keeps "a\nb\n" and the other
    // appends "c\n" again: whole lines, but one page too few or too many. In the last case the
    // rest of the title goes to a key "x", which keeps the JSON well formed and leaves the type of
    // the title as the error.
    const Case cases[] = {
        {"vacío", ""},
        {"otro formato", "%PDF-1.3\n"},
        {"otra versión", replaced("PREPARADO 1", "PREPARADO 2")},
        {"cortado a la mitad", good.substr(0, good.size() / 2)},
        {"sin su última página", good.substr(0, good.rfind('\n', good.size() - 2) + 1)},
        {"una página de más", good + good.substr(good.rfind('\n', good.size() - 2) + 1)},
        {"JSON roto", head + "{\"title\": \n"},
        {"falta una clave", head + R"({"title":"x","outline":[]})" + "\n"},
        {"clase de objeto desconocida", replaced("\"kind\":\"rect\"", "\"kind\":\"circulo\"")},
        {"alineación desconocida", replaced("\"halign\":\"center\"", "\"halign\":\"medio\"")},
        {"píxeles que no llenan la imagen", replaced("\"pixelWidth\":4", "\"pixelWidth\":5")},
        {"base64 inválido", replaced("\"rgb\":\"", "\"rgb\":\"*")},
        {"copia de una imagen que no existe", replaced("\"like\":0", "\"like\":7")},
        {"número donde va texto", replaced("\"title\":\"Reporte", "\"title\":5,\"x\":\"")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = folder.Write("malo.prep", c.contents);
        try {
            rpt::LoadPrepared(file);
            // Unlike FAIL, this does not leave the test, so the remaining cases still run.
            ADD_FAILURE() << "sin error";
        } catch (const plat::EInOutError& e) {
            // The same message is expected for each kind of damage. An exception of another type,
            // such as one from parsing the JSON, is not caught here and fails the test.
            EXPECT_EQ(std::string(e.what()), "El archivo " + file + " no es un reporte preparado");
        }
    }
}

TEST(PreparedFile, MissingFileNamesIt)
{
    TempFolder folder;
    try {
        rpt::LoadPrepared(folder / "nada.prep");
        FAIL() << "sin error";
    } catch (const plat::EInOutError& e) {
        // The division binds tighter than the sums, so the path is built first and then joined to
        // the message.
        EXPECT_EQ(std::string(e.what()), "No se puede leer el archivo " + folder / "nada.prep" + ": no existe");
    }
}

}  // namespace
